// These test the roster window as the user sizes it: its first size and layout, the room a
// larger window gives the list, the smallest it gets, the screen it must fit, and its size,
// place and column widths read back by the next start of the program.
#include "RosterWindowDriver.h"

#include "platform/Profile.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QScreen>

#include <cstdlib>
#include <map>

namespace {

const int kControls[] = {IDOK,           IDCANCEL,        IDC_COMBO_KEY,     IDC_COMBO_VALUE,     IDC_LIST_STUDENTS,
                         IDC_BUTTON_ADD, IDC_BUTTON_EDIT, IDC_BUTTON_DELETE, IDC_BUTTON_SIMULATE, IDC_BUTTON_DELETE_ALL};
const int kRightButtons[] = {IDC_BUTTON_ADD, IDC_BUTTON_EDIT, IDC_BUTTON_DELETE, IDC_BUTTON_SIMULATE, IDC_BUTTON_DELETE_ALL};

std::vector<StudentRecord> Students(int n)
{
    std::vector<StudentRecord> roster;
    for (int i = 0; i < n; ++i)
        roster.push_back(Student("Student " + std::to_string(n - i), 20 + i % 7, "Rome", "Italy", 3.0));
    return roster;
}

// This sets the application's font for as long as it lives.
class AppFont {
public:
    AppFont(const QString& family, int points) : m_previous(QApplication::font())
    {
        if (family.isEmpty())
            return;
        QFont f(family);
        f.setPointSize(points);
        QApplication::setFont(f);
    }
    ~AppFont() { QApplication::setFont(m_previous); }

private:
    QFont m_previous;
};

// Returns every widget of the window that stands on its own: the controls and the labels.
std::vector<QWidget*> Parts(RosterDlg& dlg)
{
    std::vector<QWidget*> parts;
    for (int id : kControls)
        parts.push_back(dlg.ControlWidget(id));
    for (QLabel* label : dlg.GetSafeHwnd()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        parts.push_back(label);
    return parts;
}

// Names two parts that meet, or one that leaves the window; it is empty when none does.
QString Crowded(RosterDlg& dlg)
{
    const QRect window = dlg.GetSafeHwnd()->rect();
    const std::vector<QWidget*> parts = Parts(dlg);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!window.contains(parts[i]->geometry()))
            return parts[i]->objectName() + QStringLiteral(" leaves the window");
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            if (parts[i]->geometry().intersects(parts[j]->geometry()))
                return parts[i]->objectName() + QStringLiteral(" meets ") + parts[j]->objectName();
    }
    return {};
}

// Resizes the window as the window manager does when the user drags its frame.
void Resize(RosterDlg& dlg, QSize size)
{
    dlg.GetSafeHwnd()->resize(size);
    QCoreApplication::processEvents();
}

// These tell how far each control stands from each edge of the window.
struct Distances {
    int left, top, right, bottom;
};
Distances DistancesOf(QWidget* control)
{
    const QRect r = control->geometry();
    const QSize w = control->window()->size();
    return {r.left(), r.top(), w.width() - r.right(), w.height() - r.bottom()};
}

// Returns how far the middle of OK and Cancel stands from the middle of the list.
int Offcentre(RosterDlg& dlg)
{
    const QRect list = dlg.ControlWidget(IDC_LIST_STUDENTS)->geometry();
    return (dlg.ControlWidget(IDOK)->geometry().left() + dlg.ControlWidget(IDCANCEL)->geometry().right()) / 2 - list.center().x();
}

// Does what the first start of the program does in a process of its own: the user enlarges the
// window (or maximises it), moves it, widens the Name column, sorts by Age and closes.
int FirstStart(int argc, char** argv)
{
    QApplication app(argc, argv);
    qputenv("XDG_CONFIG_HOME", qgetenv("QUILLMERE_SETTINGS_HOME"));
    const GlobalRoster roster(Students(5));
    RosterDlg dlg;
    RunModal(dlg, [&] {
        QWidget* w = dlg.GetSafeHwnd();
        w->resize(700, 450);
        w->move(40, 30);
        if (qEnvironmentVariableIsSet("QUILLMERE_MAXIMISE"))
            w->showMaximized();
        QCoreApplication::processEvents();
        dlg.View()->header()->resizeSection(1, 150);
        dlg.SendMessage(WM_SYSCOMMAND, IDM_SORT_FIRST + 0x10 * 2, 0);
        QTest::mouseClick(dlg.Button(IDCANCEL), Qt::LeftButton);
    });
    return 0;
}

}  // namespace

class WindowSizeTest : public QObject {
    Q_OBJECT

private slots:
    // The window at its first start stands, to the pixel, as it stood before it could be resized.
    void firstSizeIsTheFixedWindowsSize_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QList<QRect>>("controls");  // The controls follow the order of kControls.
        QTest::newRow("DejaVu Sans 8 pt") << QStringLiteral("DejaVu Sans") << 8 << QSize(569, 297)
                                          << QList<QRect>{{123, 260, 88, 26}, {289, 260, 88, 26}, {70, 11, 137, 24},
                                                          {299, 11, 161, 24}, {12, 54, 452, 197}, {469, 81, 88, 26},
                                                          {469, 114, 88, 26}, {469, 151, 88, 26}, {469, 221, 88, 26},
                                                          {467, 185, 88, 26}};
        QTest::newRow("the desktop's font") << QString() << 0 << QSize(569, 320)
                                            << QList<QRect>{{123, 280, 88, 28}, {289, 280, 88, 28}, {70, 12, 137, 24},
                                                            {299, 12, 161, 24}, {12, 58, 452, 212}, {469, 88, 88, 28},
                                                            {469, 123, 88, 28}, {469, 163, 88, 28}, {469, 238, 88, 28},
                                                            {467, 200, 88, 28}};
    }
    void firstSizeIsTheFixedWindowsSize()
    {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(QSize, window);
        QFETCH(QList<QRect>, controls);
        const AppFont font(family, points);
        const GlobalRoster roster(Students(20));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QCOMPARE(dlg.GetSafeHwnd()->size(), window);
        for (std::size_t i = 0; i < std::size(kControls); ++i)
            QCOMPARE(dlg.ControlWidget(kControls[i])->geometry(), controls[static_cast<qsizetype>(i)]);
        const int widths[] = {50, 80, 50, 70, 60, 50};
        for (int col = 0; col < 6; ++col)
            QCOMPARE(dlg.View()->header()->sectionSize(col), widths[col]);
    }

    void largerWindowGivesTheListTheRoom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200 x 800") << QSize(1200, 800);
        QTest::newRow("wider only") << QSize(900, 320);
        QTest::newRow("taller only") << QSize(569, 700);
    }
    void largerWindowGivesTheListTheRoom()
    {
        QFETCH(QSize, size);
        const GlobalRoster roster(Students(300));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        const QSize first = dlg.GetSafeHwnd()->size();
        std::map<int, Distances> before;
        for (int id : kControls)
            before[id] = DistancesOf(dlg.ControlWidget(id));
        const int rowsBefore = dlg.View()->viewport()->height();
        const int offcentre = Offcentre(dlg);

        Resize(dlg, size);
        QCOMPARE(dlg.GetSafeHwnd()->size(), size);
        const QSize growth = size - first;
        // The list keeps its distance to every edge.
        const Distances list = DistancesOf(dlg.ControlWidget(IDC_LIST_STUDENTS));
        const Distances listBefore = before[IDC_LIST_STUDENTS];
        QCOMPARE(list.left, listBefore.left);
        QCOMPARE(list.top, listBefore.top);
        QCOMPARE(list.right, listBefore.right);
        QCOMPARE(list.bottom, listBefore.bottom);
        QVERIFY(dlg.View()->viewport()->height() >= rowsBefore + growth.height() - 1);
        // The buttons beside it keep to the right edge and the top.
        for (int id : kRightButtons) {
            QCOMPARE(DistancesOf(dlg.ControlWidget(id)).right, before[id].right);
            QCOMPARE(DistancesOf(dlg.ControlWidget(id)).top, before[id].top);
        }
        // OK and Cancel keep to the bottom, under the middle of the list.
        for (int id : {IDOK, IDCANCEL}) {
            QCOMPARE(DistancesOf(dlg.ControlWidget(id)).bottom, before[id].bottom);
            QCOMPARE(dlg.ControlWidget(id)->width(), 88);
        }
        QVERIFY(std::abs(Offcentre(dlg) - offcentre) <= 1);
        // Key and Value keep to the top left.
        for (int id : {IDC_COMBO_KEY, IDC_COMBO_VALUE}) {
            QCOMPARE(DistancesOf(dlg.ControlWidget(id)).left, before[id].left);
            QCOMPARE(DistancesOf(dlg.ControlWidget(id)).top, before[id].top);
        }
        QCOMPARE(Crowded(dlg), QString());
    }

    void smallestWindowKeepsEveryControlInReach()
    {
        const GlobalRoster roster(Students(300));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        const QSize first = dlg.GetSafeHwnd()->size();
        Resize(dlg, QSize(1, 1));
        const QSize smallest = dlg.GetSafeHwnd()->size();
        QVERIFY(smallest.width() < first.width());
        QVERIFY(smallest.height() < first.height());
        QCOMPARE(Crowded(dlg), QString());
        // The list still shows rows, and scrolls to the rest.
        QVERIFY(dlg.View()->viewport()->height() >= 3 * dlg.View()->verticalHeader()->defaultSectionSize());
        Resize(dlg, first);
        QCOMPARE(Crowded(dlg), QString());
    }

    // With a large font on a small screen, the window opens small enough for its frame to fit.
    void neverOpensLargerThanTheScreen()
    {
        const AppFont font(QStringLiteral("DejaVu Sans"), 12);
        const GlobalRoster roster(Students(300));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QWidget* w = dlg.GetSafeHwnd();
        const QRect available = w->screen()->availableGeometry();
        QVERIFY2(dlg.Units().toPixelsX(325) > available.width(), "the template must be wider than the screen");
        QVERIFY2(available.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(w->frameGeometry().x())
                                                                        .arg(w->frameGeometry().y())
                                                                        .arg(w->frameGeometry().width())
                                                                        .arg(w->frameGeometry().height())));
        QCOMPARE(Crowded(dlg), QString());
    }

    // The next start opens where the last one closed, in the file's order.
    void nextStartReadsTheSettingsBack_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("enlarged and moved") << false;
        QTest::newRow("maximised") << true;
    }
    void nextStartReadsTheSettingsBack()
    {
        QFETCH(bool, maximised);
        const QString settingsHome = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/next-start");
        QDir(settingsHome).removeRecursively();
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLMERE_FIRST_START"), QStringLiteral("1"));
        env.insert(QStringLiteral("QUILLMERE_SETTINGS_HOME"), settingsHome);
        if (maximised)
            env.insert(QStringLiteral("QUILLMERE_MAXIMISE"), QStringLiteral("1"));
        first.setProcessEnvironment(env);
        first.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);

        const QByteArray ownSettings = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", settingsHome.toLocal8Bit());
        const GlobalRoster roster(Students(5));
        RosterDlg dlg;
        const bool opened = Open(dlg);
        qputenv("XDG_CONFIG_HOME", ownSettings);
        QVERIFY(opened);
        QWidget* w = dlg.GetSafeHwnd();
        QCOMPARE(w->isMaximized(), maximised);
        QCOMPARE(maximised ? w->normalGeometry().size() : w->size(), QSize(700, 450));
        if (!maximised)
            QCOMPARE(w->frameGeometry().topLeft(), QPoint(40, 30));
        QCOMPARE(dlg.View()->header()->sectionSize(1), 150);
        QCOMPARE(dlg.View()->header()->sectionSize(2), 50);
        // The sort starts afresh, in the file's order.
        QCOMPARE(dlg.Numbers(), (Texts{"1", "2", "3", "4", "5"}));
        QVERIFY(!dlg.View()->header()->isSortIndicatorShown());
        QCOMPARE(Crowded(dlg), QString());
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QUILLMERE_FIRST_START"))
        return FirstStart(argc, argv);
    QApplication app(argc, argv);
    WindowSizeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowSizeTest.moc"
