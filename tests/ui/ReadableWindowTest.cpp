// These test the windows as a user with a larger font, a high-density screen or a screen reader
// meets them: drop-down lists as long as their templates say, column widths that follow the
// font, frames centred over their owner, sharp icons, and every control named by its label.
// They run a second time under QT_SCALE_FACTOR=2 (a high-density screen).
#include "AboutDlg.h"
#include "RosterWindowDriver.h"
#include "StudentEditDlg.h"

#include "platform/Dialog.h"
#include "platform/Icon.h"
#include "platform/MessageBox.h"

#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// Names run from "Student 1000" upwards, so they are distinct and, up to 9000 records, equally
// long. Sorting them as text gives the same order as by number. The other fields are the same in
// each record, so only Name offers as many values as there are records.
std::vector<StudentRecord> NamedRoster(int n)
{
    std::vector<StudentRecord> roster;
    for (int i = 0; i < n; ++i)
        roster.push_back(Student("Student " + std::to_string(1000 + i), 20, "Rome", "Italy", 3.0));
    return roster;
}

// Counts the rows of an open drop-down list that are wholly in sight.
int RowsInSight(QAbstractItemView* view)
{
    int rows = 0;
    // A row scrolled out of view has a rectangle outside the viewport, and a row cut by its lower
    // edge is not contained in it, so both add 0.
    for (int i = 0; i < view->model()->rowCount(); ++i)
        rows += view->viewport()->rect().contains(view->visualRect(view->model()->index(i, 0))) ? 1 : 0;
    return rows;
}

// Taken from the frame, title bar and borders included, because that is what gets centred.
// Whole-pixel centres can be off by one on each axis, hence the distance of 2 that callers allow.
QPoint FrameCentre(const QWidget* w)
{
    return w->frameGeometry().center();
}

// The name as assistive software gets it, which can differ from the widget's accessibleName
// property. A widget without an interface gives an empty string, so a comparison fails instead of
// crashing.
QString AccessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Follows the label relation from the control to whatever names it and returns those names. A
// control can have the right accessible name and still lack this relation, so the two are checked
// apart.
QStringList LabelledBy(QWidget* w)
{
    QStringList labels;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    for (const auto& [other, relation] : iface->relations(QAccessible::Label))
        labels << other->text(QAccessible::Name);
    return labels;
}

// Returns the controls of a window whose text or frame does not fit the room they were given.
QStringList Clipped(QWidget* window)
{
    QStringList clipped;
    // A label without text, such as one that holds a picture, is skipped.
    for (QLabel* l : window->findChildren<QLabel*>())
        if (!l->text().isEmpty() && (l->sizeHint().width() > l->width() || l->sizeHint().height() > l->height()))
            clipped << l->text();
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        // Measured from the font, with the style's margin on both sides of the text. The '&' marks
        // the shortcut letter and is not drawn as such, so it is taken out of a copy of the text
        // before measuring.
        const QFontMetrics fm(b->font());
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        if (fm.horizontalAdvance(b->text().remove(u'&')) + 2 * margin > b->width() || fm.height() + margin > b->height())
            clipped << b->text();
    }
    // The search goes through all descendants, so the window() test keeps out fields that belong
    // to another top-level window. Only the height counts: a line edit scrolls text that is too
    // long for it.
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->window() == window && e->minimumSizeHint().height() > e->height())
            clipped << e->objectName();
    for (QComboBox* c : window->findChildren<QComboBox*>())
        if (c->minimumSizeHint().height() > c->height())
            clipped << c->objectName();
    for (QHeaderView* h : window->findChildren<QHeaderView*>()) {
        // Row headers have no headings to cut off.
        if (h->orientation() != Qt::Horizontal)
            continue;
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int col = 0; col < h->count(); ++col) {
            const QString heading = h->model()->headerData(col, Qt::Horizontal).toString();
            // A heading needs its text width plus a margin at either end, and the header must be
            // as tall as its font.
            if (h->fontMetrics().horizontalAdvance(heading) + 2 * margin > h->sectionSize(col) ||
                h->fontMetrics().height() > h->height())
                clipped << heading;
        }
    }
    return clipped;
}

// This sets the application's font, as the desktop's platform theme sets it, for as long as it lives.
class DesktopFont {
public:
    explicit DesktopFont(int points) : m_previous(QApplication::font())
    {
        // Starts from the current font and changes only the size, so the family stays the
        // desktop's. Dialogs must be created after this to be laid out with it.
        QFont f = m_previous;
        f.setPointSize(points);
        QApplication::setFont(f);
    }
    // Restoring in the destructor also covers a failed check, which returns from the test at once
    // and would otherwise leave the font changed for the tests that follow.
    ~DesktopFont() { QApplication::setFont(m_previous); }

private:
    QFont m_previous;
};

}  // namespace

class ReadableWindowTest : public QObject {
    Q_OBJECT

private slots:
    void dropDownListsShowWhatTheirTemplateHeightHolds_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("templateHeight");  // The height counts dialog units, the dropped-down list included.
        QTest::addColumn<int>("items");
        QTest::newRow("Key, six keys") << int(IDC_COMBO_KEY) << 68 << 6;
        QTest::newRow("Value, 250 names") << int(IDC_COMBO_VALUE) << 66 << 250;
    }
    void dropDownListsShowWhatTheirTemplateHeightHolds()
    {
        QFETCH(int, box);
        QFETCH(int, templateHeight);
        QFETCH(int, items);
        GlobalRoster roster(NamedRoster(250));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), QStringLiteral("Name")));
        QCoreApplication::processEvents();
        QComboBox* combo = dlg.Box(box);
        QCOMPARE(combo->count(), items);

        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QVERIFY(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
        const int row = view->visualRect(view->model()->index(0, 0)).height();
        const int fits = (dlg.Units().toPixelsY(templateHeight) - combo->height()) / row;
        QCOMPARE(RowsInSight(view), std::min(fits, items));
        QCOMPARE(view->verticalScrollBar()->isVisible(), items > fits);
        // The list opens below the box, not as a menu as tall as the screen.
        QVERIFY(view->window()->height() < dlg.Units().toPixelsY(templateHeight));
        QVERIFY(view->window()->geometry().top() >= combo->mapToGlobal(QPoint(0, 0)).y());
        combo->hidePopup();
        dlg.EndDialog(IDCANCEL);
    }

    void columnWidthsFollowTheFont_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("standard font") << 8;
        QTest::newRow("larger font") << 12;
    }
    void columnWidthsFollowTheFont()
    {
        QFETCH(int, pointSize);
        // Held as a copy, so that the unchanged template can be registered again once the window
        // is open.
        const qm::DialogTemplate standard = *qm::FindDialogTemplate(IDD_QUILLMERE_DIALOG);
        qm::DialogTemplate larger = standard;
        larger.pointSize = pointSize;
        qm::RegisterDialogTemplate(larger);
        GlobalRoster roster(NamedRoster(3));
        RosterDlg dlg;
        // The result is only stored here. Checking it at once would leave the test on failure with
        // the changed template still registered for later tests.
        const bool opened = Open(dlg);
        qm::RegisterDialogTemplate(standard);
        QVERIFY(opened);

        // Column widths in pixels at 8 points, in column order.
        const int widths[] = {50, 80, 50, 70, 60, 50};
        const qm::DialogUnits& u = dlg.Units();
        QHeaderView* header = dlg.m_listStudents.View()->header();
        for (int col = 0; col < 6; ++col) {
            // At 8 points the widths hold as they are. Otherwise they scale by baseX / 7, and
            // adding 3 before the division rounds to the nearest pixel: with a baseX of 9, 80
            // becomes (720 + 3) / 7 = 103, where plain division would give 102.
            const int expected = pointSize == 8 ? widths[col] : (widths[col] * u.baseX + 3) / 7;
            QCOMPARE(header->sectionSize(col), expected);
            // Every heading fits its column, at either size.
            const QString heading = header->model()->headerData(col, Qt::Horizontal).toString();
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            QVERIFY2(header->fontMetrics().horizontalAdvance(heading) + 2 * margin <= header->sectionSize(col),
                     qPrintable(heading));
        }
        // If baseX stayed at 7, the formula above would return the old widths and still match.
        // This check demands that a column really grew.
        if (pointSize > 8)
            QVERIFY(header->sectionSize(3) > widths[3]);
        dlg.EndDialog(IDCANCEL);
    }

    // Every dialog takes the desktop's font at its size, and its layout grows with it through
    // the dialog units: nothing is cut off.
    void dialogsFollowTheDesktopFont_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("points");  // With 0 it is the desktop's as the test starts.
        for (int points : {0, 16}) {
            const QByteArray size = points ? QByteArray::number(points) + " pt" : "desktop size";
            QTest::newRow("roster window, " + size) << int(IDD_QUILLMERE_DIALOG) << points;
            QTest::newRow("student form, " + size) << int(IDD_STUDENT_EDIT) << points;
            QTest::newRow("About box, " + size) << int(IDD_ABOUTBOX) << points;
        }
    }
    void dialogsFollowTheDesktopFont()
    {
        QFETCH(int, dialog);
        QFETCH(int, points);
        const int desktopPoints = QApplication::font().pointSize();
        std::optional<DesktopFont> font;
        if (points)
            font.emplace(points);
        GlobalRoster roster(NamedRoster(3));
        StudentRecord record{};
        std::unique_ptr<CDialog> dlg;
        if (dialog == IDD_QUILLMERE_DIALOG)
            dlg = std::make_unique<RosterDlg>();
        else if (dialog == IDD_STUDENT_EDIT)
            dlg = std::make_unique<CStudentEditDlg>(&record, 0);
        else
            dlg = std::make_unique<CAboutDlg>();
        QVERIFY(dlg->Create());
        QWidget* w = dlg->GetSafeHwnd();
        QCOMPARE(w->font().pointSize(), points ? points : desktopPoints);
        QCOMPARE(w->font().family(), QApplication::font().family());
        const qm::DialogUnits& u = dlg->Units();
        QCOMPARE(u.baseY, QFontMetrics(w->font()).height());
        const qm::DialogTemplate& t = *qm::FindDialogTemplate(static_cast<UINT>(dialog));
        const QSize full(u.toPixelsX(t.cx), u.toPixelsY(t.cy));
        if (t.style & WS_THICKFRAME) {
            // The roster window shrinks to fit a screen smaller than its template, frame and all.
            const QRect available = w->screen()->availableGeometry();
            QVERIFY(available.contains(w->frameGeometry()));
            const QSize frame = w->frameGeometry().size() - w->size();
            QCOMPARE(w->width(),
                     full.width() + frame.width() <= available.width() ? full.width() : available.width() - frame.width());
            QCOMPARE(w->height(),
                     full.height() + frame.height() <= available.height() ? full.height() : available.height() - frame.height());
        } else {
            QCOMPARE(w->size(), full);
        }
        if (points > desktopPoints)
            QVERIFY(u.baseY > QFontMetrics(QApplication::font()).height() * desktopPoints / points);
        QCOMPARE(Clipped(w).join(u','), QString());
        dlg->EndDialog(IDCANCEL);
    }

    // The "No" column shows the largest position whole, whatever the font.
    void theNumberColumnHoldsTheLargestPosition_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("desktop size") << 0;
        QTest::newRow("16 pt") << 16;
    }
    void theNumberColumnHoldsTheLargestPosition()
    {
        QFETCH(int, points);
        std::optional<DesktopFont> font;
        if (points)
            font.emplace(points);
        GlobalRoster roster(NamedRoster(3));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QHeaderView* header = dlg.View()->header();
        const int margin = dlg.View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, dlg.View()) + 1;
        const auto fits = [&](const QString& number) {
            const QFontMetricsF fm(dlg.View()->font());
            return fm.elidedText(number, Qt::ElideRight, header->sectionSize(0) - 2 * margin) == number;
        };
        const int standard = header->sectionSize(0);
        QVERIFY(fits("3"));
        // There are a million students, as the list counts them (the records themselves are not needed).
        g_store.m_records.resize(1'000'000);
        dlg.RefreshList();
        QVERIFY(fits("1000000"));
        QVERIFY(header->sectionSize(0) > standard);
        g_store.m_records.resize(3);
        dlg.RefreshList();
        QVERIFY(fits("1000000"));  // The column is never narrowed again under the user's hands.
        dlg.EndDialog(IDCANCEL);
    }

    // A dialog of fixed size offers no maximise button and cannot be resized; the roster
    // window can be both.
    void fixedDialogsOfferNoMaximise()
    {
        GlobalRoster roster(NamedRoster(3));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(dlg.GetSafeHwnd()->windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(dlg.GetSafeHwnd()->minimumSize() != dlg.GetSafeHwnd()->maximumSize());
        StudentRecord record{};
        CStudentEditDlg edit(&record, 0);
        QVERIFY(edit.Create());
        CAboutDlg about;
        QVERIFY(about.Create());
        for (CDialog* d : std::initializer_list<CDialog*>{&edit, &about}) {
            QWidget* w = d->GetSafeHwnd();
            QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
            QCOMPARE(w->minimumSize(), w->maximumSize());
        }
        about.EndDialog(IDCANCEL);
        edit.EndDialog(IDCANCEL);
        dlg.EndDialog(IDCANCEL);
    }

    // Each row gives the owner's rectangle, the dialog's size without its frame, the frame's
    // margins and the expected top left corner of the frame. In the first row the frame is 400 + 2
    // + 2 = 404 wide and 300 + 30 + 2 = 332 high, so it starts at (298, 234).
    void framesAreCentredOverTheirOwner_data()
    {
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QPoint>("origin");
        const QRect screen(0, 0, 1920, 1080);
        // With a title bar of 30 and borders of 2, the frame's centre is the owner's.
        QTest::newRow("title bar") << QRect(100, 100, 800, 600) << QSize(400, 300) << QMargins(2, 30, 2, 2)
                                   << QPoint(100 + (800 - 404) / 2, 100 + (600 - 332) / 2);
        QTest::newRow("no frame known") << QRect(100, 100, 800, 600) << QSize(400, 300) << QMargins() << QPoint(300, 250);
        QTest::newRow("screen") << screen << QSize(1300, 700) << QMargins(4, 40, 4, 4)
                                << QPoint((1920 - 1308) / 2, (1080 - 744) / 2);
        // With an owner near the edge, the frame stays on the screen, its title bar above all.
        QTest::newRow("owner at the left edge")
            << QRect(-300, 10, 400, 300) << QSize(500, 400) << QMargins(2, 30, 2, 2) << QPoint(0, 0);
        // The frame is 1232 high, so centring would put its top at 100 + (900 - 1232) / 2 = -66.
        // That is held at 0, while the horizontal position stays centred at 658. In the row
        // before, (-352, -56) becomes (0, 0) in the same way.
        QTest::newRow("taller than the screen")
            << QRect(0, 100, 1920, 900) << QSize(600, 1200) << QMargins(2, 30, 2, 2) << QPoint((1920 - 604) / 2, 0);
    }
    void framesAreCentredOverTheirOwner()
    {
        QFETCH(QRect, over);
        QFETCH(QSize, client);
        QFETCH(QMargins, frame);
        QFETCH(QPoint, origin);
        // The screen is passed in as a fixed rectangle, so the results do not depend on the
        // machine that runs the test.
        QCOMPARE(qm::CentredFrameOrigin(over, client, frame, QRect(0, 0, 1920, 1080)), origin);
    }

    void theWindowAndItsDialogsOpenCentred()
    {
        GlobalRoster roster(NamedRoster(3));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QWidget* window = dlg.GetSafeHwnd();
        const QRect available = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        if (frame.width() <= available.width() && frame.height() <= available.height()) {
            QVERIFY((frame.center() - available.center()).manhattanLength() <= 2);
        } else {
            // Too big for the screen, the frame starts in its top left corner, title bar in sight.
            QVERIFY(available.contains(frame.topLeft()));
        }

        window->move(window->pos() + QPoint(37, -21));  // It goes wherever the user put it.
        QVERIFY(QTest::qWaitFor([&] { return window->pos() != QPoint(); }));
        QPoint aboutCentre;
        CDialog about(IDD_ABOUTBOX, &dlg);  // The window owns it, as it owns the program's dialogs.
        QVERIFY(WithModal([&] { about.DoModal(); }, [&](QWidget* w) { aboutCentre = FrameCentre(w); }));
        QVERIFY2((aboutCentre - FrameCentre(window)).manhattanLength() <= 2 ||
                     (window->frameGeometry().width() >= available.width()),
                 qPrintable(QStringLiteral("About at %1,%2").arg(aboutCentre.x()).arg(aboutCentre.y())));
        dlg.EndDialog(IDCANCEL);
    }

    void messageBoxesOpenCentredOverTheirOwner()
    {
        GlobalRoster roster(NamedRoster(3));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QWidget* window = dlg.GetSafeHwnd();
        window->move(window->pos() + QPoint(-29, 17));
        QCoreApplication::processEvents();
        QRect boxFrame;
        QTimer::singleShot(0, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                boxFrame = box->frameGeometry();
                box->close();
            }
        });
        // The box wraps a long text, and so takes its size, only as it is shown.
        std::string text = "The roster file could not be saved: No space left on device.";
        for (int i = 0; i < 4; ++i)
            text += " The change is kept in this window and will be saved with the next change that succeeds.";
        qm::ShowMessageBox(window, text, "quillmere", MB_OK | MB_ICONWARNING);
        QVERIFY(boxFrame.isValid());
        QVERIFY2((boxFrame.center() - window->frameGeometry().center()).manhattanLength() <= 2 ||
                     window->frameGeometry().width() >= window->screen()->availableGeometry().width(),
                 qPrintable(QStringLiteral("box at %1,%2 %3x%4")
                                .arg(boxFrame.x())
                                .arg(boxFrame.y())
                                .arg(boxFrame.width())
                                .arg(boxFrame.height())));
        dlg.EndDialog(IDCANCEL);
    }

    void iconsAreSharpOnHighDensityScreens()
    {
        HICON icon = AfxLoadIcon(IDR_MAINFRAME);
        QVERIFY(icon);
        const QList<QSize> sizes = icon->icon.availableSizes();
        for (int side : {16, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));

        GlobalRoster roster;
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QVERIFY(WithModal([&] { dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0); },
                          [&](QWidget* about) {
                              // The ratio of the screen the dialog is on: at 1 the picture must
                              // have 32 x 32 pixels, at 2 it must have 64 x 64.
                              const qreal dpr = about->devicePixelRatioF();
                              const QList<QLabel*> labels = about->findChildren<QLabel*>();
                              const auto it =
                                  std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return !l->pixmap().isNull(); });
                              // Inside the lambda a failed check leaves only the lambda. That is
                              // enough to keep the end iterator from being dereferenced, and
                              // WithModal still closes the dialog.
                              QVERIFY(it != labels.end());
                              const QPixmap shown = (*it)->pixmap();
                              // The icon is drawn with as many pixels as the screen has for 32
                              // points, not blown up from 32.
                              QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(32, 32));
                              QCOMPARE(shown.size(), QSize(qRound(32 * dpr), qRound(32 * dpr)));
                          }));
        dlg.EndDialog(IDCANCEL);
    }

    // A screen reader names the Key and Value boxes by their labels and reads the item they
    // show as their value, not as their name.
    void dropDownListsAreNamedByTheirLabelsAndReadTheirItems()
    {
        GlobalRoster roster(NamedRoster(3));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QAccessibleInterface* key = QAccessible::queryAccessibleInterface(dlg.ControlWidget(IDC_COMBO_KEY));
        QAccessibleInterface* value = QAccessible::queryAccessibleInterface(dlg.ControlWidget(IDC_COMBO_VALUE));
        QVERIFY(key && value && key->textInterface());
        QCOMPARE(key->role(), QAccessible::ComboBox);
        QCOMPARE(key->text(QAccessible::Name), QStringLiteral("Key"));
        QCOMPARE(key->text(QAccessible::Value), QStringLiteral("All"));
        QCOMPARE(key->textInterface()->text(0, key->textInterface()->characterCount()), QStringLiteral("All"));
        QCOMPARE(value->text(QAccessible::Name), QStringLiteral("Value"));
        QCOMPARE(value->text(QAccessible::Value), QString());
        // Its list is its child, with the items as they are offered.
        QCOMPARE(key->childCount(), 1);
        QCOMPARE(key->child(0)->childCount(), 6);
        QVERIFY(key->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), QStringLiteral("Name")));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), QStringLiteral("Student 1001")));
        QCOMPARE(key->text(QAccessible::Name), QStringLiteral("Key"));
        QCOMPARE(key->text(QAccessible::Value), QStringLiteral("Name"));
        QCOMPARE(value->text(QAccessible::Name), QStringLiteral("Value"));
        QCOMPARE(value->text(QAccessible::Value), QStringLiteral("Student 1001"));
        dlg.EndDialog(IDCANCEL);
    }

    void everyControlIsNamedByItsLabel()
    {
        GlobalRoster roster(NamedRoster(3));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        for (const auto& [id, name] : {std::pair{int(IDC_COMBO_KEY), "Key"}, std::pair{int(IDC_COMBO_VALUE), "Value"},
                                       std::pair{int(IDC_LIST_STUDENTS), "Students"}}) {
            // The names carry no colon, although the labels on screen do.
            QWidget* w = dlg.ControlWidget(id);
            QCOMPARE(w->accessibleName(), QString::fromLatin1(name));
        }
        // A screen reader on Linux names a combo box by its label, not by its current text.
        QCOMPARE(LabelledBy(dlg.ControlWidget(IDC_COMBO_KEY)), QStringList{QStringLiteral("Key:")});
        QCOMPARE(LabelledBy(dlg.ControlWidget(IDC_COMBO_VALUE)), QStringList{QStringLiteral("Value:")});
        // The list is checked by its name alone, without a label relation.
        QCOMPARE(AccessibleName(dlg.ControlWidget(IDC_LIST_STUDENTS)), QStringLiteral("Students"));
        // The labels still show their own texts.
        QStringList shown;
        for (QLabel* l : dlg.GetSafeHwnd()->findChildren<QLabel*>())
            shown << l->text();
        QVERIFY(shown.contains(QStringLiteral("Key:")) && shown.contains(QStringLiteral("Value:")));

        StudentRecord record{};
        CStudentEditDlg edit(&record, 1);
        QVERIFY(edit.Create());
        // Each field is checked in three ways: the name set on the widget, the name its accessible
        // interface reports, and the label it is tied to, whose text ends in a colon.
        for (const auto& [id, name] :
             {std::pair{int(IDC_EDIT_NAME), "Name"}, std::pair{int(IDC_EDIT_AGE), "Age"}, std::pair{int(IDC_EDIT_CITY), "City"},
              std::pair{int(IDC_EDIT_COUNTRY), "Country"}, std::pair{int(IDC_EDIT_GPA), "GPA"}}) {
            QWidget* w = edit.ControlWidget(id);
            QCOMPARE(w->accessibleName(), QString::fromLatin1(name));
            QCOMPARE(AccessibleName(w), QString::fromLatin1(name));
            QCOMPARE(LabelledBy(w), QStringList{QString::fromLatin1(name) + u':'});
        }
        edit.EndDialog(IDCANCEL);
        dlg.EndDialog(IDCANCEL);
    }
};

// Creates the QApplication that the widgets need and runs the slots in the order they are
// declared. The include after it is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_MAIN(ReadableWindowTest)
#include "ReadableWindowTest.moc"
