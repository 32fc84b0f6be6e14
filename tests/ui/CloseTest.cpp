// These test ending the roster window while a change could not be saved: the save is tried once
// more, and only then the user is asked whether to close and lose the change. The roster file
// is real, in a temporary folder; a file without write bits stops the saves (the store itself
// refuses to replace it, not the kernel, so this holds when the tests run as root).
#include "MessageBoxRecorder.h"
#include "RosterWindowDriver.h"
#include "UrlCatcher.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>

#include <filesystem>

namespace {

// Three records, so that the question on closing has a count to name: Delete All changes 3
// students.
std::vector<StudentRecord> ThreeStudents()
{
    return {Student("Ann", 20, "Pune", "India", 3.5), Student("Bob", 21, "Paris", "France", 2.0),
            Student("Cid", 22, "Oslo", "Norway", 4.0)};
}

enum class Ending { OkButton, Enter, CancelButton, Escape, CloseBox, SystemMenuClose };

// Enter belongs with OK because it presses the window's default button; the other four endings
// must leave the web page alone.
bool OpensTheWebPage(Ending how)
{
    return how == Ending::OkButton || how == Ending::Enter;
}

void End(RosterDlg& dlg, Ending how)
{
    QWidget* window = dlg.GetSafeHwnd();
    switch (how) {
    case Ending::OkButton: Press(dlg, IDOK); break;
    case Ending::Enter:
        dlg.m_listStudents.View()->setFocus();
        QTest::keyClick(dlg.m_listStudents.View(), Qt::Key_Return);
        break;
    case Ending::CancelButton: Press(dlg, IDCANCEL); break;
    case Ending::Escape: QTest::keyClick(window, Qt::Key_Escape); break;
    case Ending::CloseBox: window->close(); break;
    case Ending::SystemMenuClose: {
        QMenu* menu = OpenSystemMenu(dlg);
        QVERIFY(menu);
        QAction* close = Action(menu, SC_CLOSE);
        QVERIFY(close);
        close->trigger();
        menu->close();
        QCoreApplication::processEvents();  // The command arrives after the menu has gone.
        break;
    }
    }
}

}  // namespace

Q_DECLARE_METATYPE(Ending)

class CloseTest : public QObject {
    Q_OBJECT

    UrlCatcher m_urls;

private slots:
    // The catcher is shared by the whole class. init runs before every data row, so the count of
    // opened pages starts from zero each time.
    void init() { m_urls.urls.clear(); }

    void anUnsavedChangeAsksBeforeClosing_data()
    {
        QTest::addColumn<Ending>("how");
        QTest::addColumn<int>("answer");
        const std::pair<const char*, Ending> endings[] = {
            {"OK", Ending::OkButton},   {"Enter", Ending::Enter},        {"Cancel", Ending::CancelButton},
            {"Escape", Ending::Escape}, {"close box", Ending::CloseBox}, {"system menu Close", Ending::SystemMenuClose},
        };
        for (const auto& [name, how] : endings) {
            QTest::addRow("%s, close", name) << how << IDYES;
            QTest::addRow("%s, keep open", name) << how << IDNO;
        }
    }
    void anUnsavedChangeAsksBeforeClosing()
    {
        QFETCH(Ending, how);
        QFETCH(int, answer);
        const GlobalRoster roster(ThreeStudents());
        const std::string before = roster.ReadFile();
        QCOMPARE(::chmod(roster.Path().c_str(), 0444), 0);
        RosterDlg dlg;
        MessageBoxRecorder boxes(answer);
        std::size_t shownBeforeClosing = 0;
        const INT_PTR result = RunModal(dlg, [&] {
            Press(dlg, IDC_BUTTON_DELETE_ALL);
            shownBeforeClosing = boxes.boxes.size();
            End(dlg, how);
        });

        QCOMPARE(shownBeforeClosing, std::size_t(1));  // The failed save is told as ever.
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        const ShownBox& prompt = boxes.boxes[1];
        const QString text = QString::fromStdString(prompt.text);
        QVERIFY2(text.contains("The changes to 3 students could not be saved"), qPrintable(text));
        QVERIFY2(text.contains(QString::fromStdString(roster.Path())), qPrintable(text));
        QVERIFY2(text.contains("Close Quillmere and lose them?"), qPrintable(text));
        QCOMPARE(prompt.type, UINT(MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING));
        QCOMPARE(prompt.caption, std::string(AfxGetAppName()));
        QVERIFY(!prompt.busyCursor);

        QCOMPARE(roster.ReadFile(), before);  // The retry failed too.
        QCOMPARE(result, answer == IDYES ? INT_PTR(IDCANCEL) : kAbandoned);
        const bool pageOpened = answer == IDYES && OpensTheWebPage(how);
        QCOMPARE(m_urls.urls.size(), pageOpened ? 1 : 0);
        QCOMPARE(g_store.m_records.size(), std::size_t(0));  // It was kept in the window meanwhile.
    }

    void aSaveThatSucceedsOnClosingClosesWithoutAsking()
    {
        const GlobalRoster roster(ThreeStudents());
        QCOMPARE(::chmod(roster.Path().c_str(), 0444), 0);
        RosterDlg dlg;
        MessageBoxRecorder boxes;
        const INT_PTR result = RunModal(dlg, [&] {
            Press(dlg, IDC_BUTTON_SIMULATE);
            QCOMPARE(::chmod(roster.Path().c_str(), 0644), 0);  // The obstacle has gone.
            Press(dlg, IDCANCEL);
        });
        QCOMPARE(result, INT_PTR(IDCANCEL));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));  // Only the failed Simulate was told.
        const std::string after = roster.ReadFile();
        QCOMPARE(after.size(), 253 * sizeof(StudentRecord));
        QVERIFY(after == Bytes(g_store.m_records));
    }

    void aRosterThatCouldNotBeReadSaysSoPlainly()
    {
        const GlobalRoster roster;
        std::filesystem::create_directory(roster.Path());  // A folder stands where the file should be.
        LoadRosterFrom(roster.Path());
        QVERIFY(g_store.LoadFailure().Failed());
        RosterDlg dlg;
        MessageBoxRecorder boxes(IDYES);
        const INT_PTR result = RunModal(dlg, [&] {
            if (!QTest::qWaitFor([&] { return boxes.boxes.size() == 1; }))  // The first box warns at start.
                return;
            Press(dlg, IDC_BUTTON_SIMULATE);
            Press(dlg, IDCANCEL);
        });
        QCOMPARE(result, INT_PTR(IDCANCEL));
        // The boxes show the warning at start, the failed Simulate and the question on closing.
        QCOMPARE(boxes.boxes.size(), std::size_t(3));
        const QString path = QString::fromStdString(roster.Path());
        const QString failed = QString::fromStdString(boxes.boxes[1].text);
        QCOMPARE(failed, "The change could not be saved. The roster file \"" + path +
                             "\" could not be read when Quillmere started (it is not a regular file), and Quillmere does "
                             "not write over a roster it could not read.\n\nNo change made in this window can "
                             "be saved.");
        const QString prompt = QString::fromStdString(boxes.boxes[2].text);
        QCOMPARE(prompt, "The roster file \"" + path +
                             "\" could not be read when Quillmere started (it is not a regular file), so the changes to "
                             "250 students cannot be saved.\n\nClose Quillmere and lose them?");
        QVERIFY(std::filesystem::is_directory(roster.Path()));
    }

    // In the real box No is the default, so Enter and Escape both keep the window open.
    void theQuestionDefaultsToNo_data()
    {
        // Key 0 stands for no key at all: that row clicks Yes, which shows that the box can also
        // give the other answer.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("Enter") << int(Qt::Key_Return) << IDNO;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << IDNO;
        QTest::newRow("a click on Yes") << 0 << IDYES;
    }
    void theQuestionDefaultsToNo()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        QString defaultButton;
        // ShowMessageBox blocks until the box is closed, so the timer must be started before it.
        // It fires inside the box's own event loop, where the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The ampersand that marks the shortcut letter is taken out, so "&No" compares equal
            // to "No".
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text().remove('&');
            if (key == 0)
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            else if (QTest::qWaitForWindowActive(box))
                QTest::keyClick(box, Qt::Key(key));
            // A box that the key or click did not close would block the test for good, so it is
            // ended here.
            if (box->isVisible())
                box->done(QMessageBox::Cancel);
        });
        const int answer = qm::ShowMessageBox(nullptr, "Close?", "quillmere", MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING);
        QCOMPARE(defaultButton, QString("No"));
        QCOMPARE(answer, expected);
    }
};

QTEST_MAIN(CloseTest)
#include "CloseTest.moc"
