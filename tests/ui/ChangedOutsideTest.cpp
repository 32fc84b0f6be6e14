// These test the roster file changed outside Quillmere while the window is open: a Restore from
// the Trash, a backup copied back. The window shows the file as it is now when nothing is
// unsaved, and asks which roster to keep when something is; no save ever writes over the file.
// The desktop's own Restore (trash-cli and gio) puts back what Delete All sent to the Trash.
#include "EventLoop.h"
#include "MessageBoxRecorder.h"
#include "RosterWindowDriver.h"
#include "TrashCheck.h"

#include "RosterHistory.h"

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <sys/stat.h>

#include <filesystem>

namespace {

std::vector<StudentRecord> ThreeStudents()
{
    return {Student("Ann", 20, "Pune", "India", 3.5), Student("Bob", 21, "Paris", "France", 2.0),
            Student("Cid", 22, "Oslo", "Norway", 4.0)};
}
std::vector<StudentRecord> Backup()
{
    return {Student("Eve", 30, "Oslo", "Norway", 1.0), Student("Fay", 31, "Rome", "Italy", 2.0),
            Student("Gus", 32, "Oslo", "Norway", 3.0), Student("Hal", 33, "Lima", "Peru", 3.5)};
}

bool SameBytes(const std::string& a, const std::string& b)
{
    return a == b;
}

constexpr const char* kQuestion =
    "The roster file was changed outside Quillmere. Show the file as it is now (the changes not saved yet are dropped), "
    "or keep the roster shown (the file as it is now goes to the Trash first)?";

// Puts a copy renamed into place, as a Restore from the Trash or a backup tool puts a file back.
void PutInPlace(const std::string& path, const std::string& bytes)
{
    QVERIFY(RosterFolder::WriteFileAt(path + ".new", bytes));
    std::filesystem::rename(path + ".new", path);
}

std::string Note(RosterDlg& w)
{
    return w.GetDlgItem(IDC_STATIC_NOTE)->GetWindowText().Bytes();
}

bool HaveTool(const char* name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Runs a desktop tool as the user would, in the test's home, and returns its exit code.
int RunTool(const QString& program, const QStringList& arguments, const QByteArray& typed = {})
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(program, arguments);
    if (!tool.waitForStarted())
        return -1;
    tool.write(typed);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(30'000))
        return -2;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -3;
}

enum class Client { TrashCli, Gio };

// Runs the desktop's Restore of the roster Delete All sent to the Trash.
int Restore(Client client, const std::string& path)
{
    if (client == Client::TrashCli)  // It lists the entries from that path and asks for one.
        return RunTool("trash-restore", {QString::fromStdString(path)}, "0\n");
    // The tool gio reaches the Trash through the desktop's file system daemon, on a session bus of its own.
    return RunTool("dbus-run-session", {"--", "gio", "trash", "--restore", "trash:///students.bin"});
}

bool HaveClient(Client client)
{
    return client == Client::TrashCli ? HaveTool("trash-restore") : HaveTool("gio") && HaveTool("dbus-run-session");
}

}  // namespace

Q_DECLARE_METATYPE(Client)

class ChangedOutsideTest : public QObject {
    Q_OBJECT

private slots:
    void init() { EmptyTrash(); }

    // Our own saves are not changes outside: there is no reload, and the Undo history stays.
    void ourOwnSaveIsNotReadAgain()
    {
        const GlobalRoster roster(ThreeStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("2"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        QTest::qWait(500);  // The watcher waits less than this for a burst to settle.
        QVERIFY(PostedEventsHandled());
        QCOMPARE(Note(w), std::string());
        QCOMPARE(w.m_listStudents.GetItemCount(), 2);
        QTest::keyClick(w.GetSafeHwnd(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.m_listStudents.GetItemCount(), 3);
    }

    // With nothing unsaved, the file is shown as it is now, under the same Key and Value, the
    // selected student's position kept, the Undo history gone, and one line says so.
    void withNothingUnsavedTheFileIsShownAsItIsNow()
    {
        const GlobalRoster roster(ThreeStudents());
        RosterDlg w;
        MessageBoxRecorder boxes;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("1"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);  // This leaves something to undo.
        QVERIFY(Pick(w.Box(IDC_COMBO_KEY), QStringLiteral("City")));
        QVERIFY(Pick(w.Box(IDC_COMBO_VALUE), QStringLiteral("Oslo")));
        QVERIFY(w.ClickRow("2"));

        PutInPlace(roster.Path(), Bytes(Backup()));
        QTRY_COMPARE(Note(w), std::string("The roster file was changed outside Quillmere and is shown as it is now."));
        QCOMPARE(g_store.m_records.size(), std::size_t(4));
        QCOMPARE(w.Shown(IDC_COMBO_KEY), QString("City"));
        QCOMPARE(w.Shown(IDC_COMBO_VALUE), QString("Oslo"));
        QCOMPARE(w.Numbers(), (Texts{"1", "3"}));
        QCOMPARE(w.Column(1), (Texts{"Eve", "Gus"}));
        QCOMPARE(w.SelectedNumber(), std::string());  // Position 2 (the second student) is not under Oslo now.
        QVERIFY(boxes.boxes.empty());
        // Undo's steps named the old file.
        QTest::keyClick(w.GetSafeHwnd(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(g_store.m_records.size(), std::size_t(4));
        QVERIFY(SameBytes(roster.ReadFile(), Bytes(Backup())));
        // The next command clears the line and saves onto the file as it is now.
        QTest::mouseClick(w.Button(IDC_BUTTON_SIMULATE), Qt::LeftButton);
        QCOMPARE(Note(w), std::string());
        QCOMPARE(roster.ReadFile().size(), (4 + 250) * sizeof(StudentRecord));
        QVERIFY(SameBytes(roster.ReadFile().substr(0, 4 * sizeof(StudentRecord)), Bytes(Backup())));
    }

    void theSelectedPositionIsKeptWhereItStillApplies()
    {
        const GlobalRoster roster(ThreeStudents());
        RosterDlg w;
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("3"));
        PutInPlace(roster.Path(), Bytes(Backup()));
        QTRY_COMPARE(g_store.m_records.size(), std::size_t(4));
        QCOMPARE(w.m_listStudents.GetItemCount(), 4);
        QCOMPARE(w.SelectedNumber(), std::string("3"));
    }

    // With unsaved changes, the user gets the question, and either answer works.
    void withUnsavedChangesTheUserIsAsked_data()
    {
        QTest::addColumn<bool>("showFile");
        QTest::newRow("show the file") << true;
        QTest::newRow("keep the roster shown") << false;
    }
    void withUnsavedChangesTheUserIsAsked()
    {
        QFETCH(bool, showFile);
        const GlobalRoster roster(ThreeStudents());
        RosterDlg w;
        MessageBoxRecorder boxes(IDOK);
        QVERIFY(Open(w));
        // A save that fails leaves the change unsaved.
        QVERIFY(::chmod(roster.Path().c_str(), 0444) == 0);
        QVERIFY(w.ClickRow("1"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY(g_store.HasUnsavedChanges());

        boxes.answer = showFile ? IDYES : IDNO;
        PutInPlace(roster.Path(), Bytes(Backup()));
        QTRY_COMPARE(boxes.boxes.size(), std::size_t(2));
        QCOMPARE(boxes.boxes[1].text, std::string(kQuestion));
        QCOMPARE(boxes.boxes[1].yesText, std::string("&Show the File"));
        QCOMPARE(boxes.boxes[1].noText, std::string("&Keep the Roster Shown"));
        QVERIFY(PostedEventsHandled());
        QVERIFY(!g_store.HasUnsavedChanges());
        if (showFile) {
            QCOMPARE(w.m_listStudents.GetItemCount(), 4);
            QVERIFY(SameBytes(roster.ReadFile(), Bytes(Backup())));
            QCOMPARE(NamesIn(TrashDir() / "files"), Texts{});
        } else {
            QCOMPARE(w.m_listStudents.GetItemCount(), 2);
            QVERIFY(SameBytes(roster.ReadFile(), Bytes({ThreeStudents()[1], ThreeStudents()[2]})));
            QVERIFY(SameBytes(RosterFolder::ReadFileAt(TrashDir() / "files/students.bin"), Bytes(Backup())));
        }
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
    }

    // A command whose save finds the file changed (before the watcher told) asks the same.
    void aSaveThatFindsTheFileChangedAsks()
    {
        const GlobalRoster roster(ThreeStudents());
        RosterDlg w;
        MessageBoxRecorder boxes(IDNO);
        QVERIFY(Open(w));
        QVERIFY(w.ClickRow("1"));
        PutInPlace(roster.Path(), Bytes(Backup()));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, std::string(kQuestion));
        QVERIFY(SameBytes(roster.ReadFile(), Bytes({ThreeStudents()[1], ThreeStudents()[2]})));
        QVERIFY(SameBytes(RosterFolder::ReadFileAt(TrashDir() / "files/students.bin"), Bytes(Backup())));
        QTest::qWait(500);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));  // It asked once.
    }

    // Closing with a change the file as it is now lacks asks the same question first.
    void closingAsksWhichRosterToKeep()
    {
        const GlobalRoster roster(ThreeStudents());
        RosterDlg w;
        MessageBoxRecorder boxes(IDOK);
        QVERIFY(Open(w));
        QVERIFY(::chmod(roster.Path().c_str(), 0444) == 0);
        QVERIFY(w.ClickRow("1"));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);  // The delete cannot be saved.
        QVERIFY(RosterFolder::WriteFileAt(roster.Path() + ".new", Bytes(Backup())));
        std::filesystem::rename(roster.Path() + ".new", roster.Path());
        boxes.answer = IDNO;  // This keeps the roster shown.
        Press(w, IDCANCEL);
        QVERIFY(!w.GetSafeHwnd()->isVisible());  // It closed, with nothing lost.
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QCOMPARE(boxes.boxes[1].text, std::string(kQuestion));
        QVERIFY(SameBytes(roster.ReadFile(), Bytes({ThreeStudents()[1], ThreeStudents()[2]})));
        QVERIFY(SameBytes(RosterFolder::ReadFileAt(TrashDir() / "files/students.bin"), Bytes(Backup())));
    }

    // "Keep" where the Trash cannot take the file writes nothing, and says so.
    void keepingWritesNothingWhereTheTrashCannotTakeTheFile()
    {
        const GlobalRoster roster(ThreeStudents());
        RosterDlg w;
        MessageBoxRecorder boxes(IDNO);
        QVERIFY(Open(w));
        std::filesystem::create_directories(TrashDir() / "files");
        std::filesystem::permissions(TrashDir() / "files", std::filesystem::perms::all);  // A folder open to others is refused.
        QVERIFY(w.ClickRow("1"));
        PutInPlace(roster.Path(), Bytes(Backup()));
        QTest::mouseClick(w.Button(IDC_BUTTON_DELETE), Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QVERIFY(boxes.boxes[1].text.find("Nothing was written.") != std::string::npos);
        QVERIFY(SameBytes(roster.ReadFile(), Bytes(Backup())));
        QVERIFY(g_store.HasUnsavedChanges());
        EmptyTrash();
    }

    // These run Delete All, then the desktop's Restore, with the window closed and with it open.
    void theDesktopsRestorePutsTheRosterBack_data()
    {
        QTest::addColumn<Client>("client");
        QTest::addColumn<bool>("windowOpen");
        QTest::newRow("trash-restore, window closed") << Client::TrashCli << false;
        QTest::newRow("trash-restore, window open") << Client::TrashCli << true;
        QTest::newRow("gio, window closed") << Client::Gio << false;
        QTest::newRow("gio, window open") << Client::Gio << true;
    }
    void theDesktopsRestorePutsTheRosterBack()
    {
        QFETCH(Client, client);
        QFETCH(bool, windowOpen);
        if (!HaveClient(client))
            QSKIP("the desktop's Trash tools are not installed (scripts/prerequisites.sh)");
        const RecordArray generated = GeneratedStudents(50, 7);
        const std::vector<StudentRecord> fifty(generated.begin(), generated.end());
        const GlobalRoster roster(fifty);
        const std::string before = roster.ReadFile();
        auto w = std::make_unique<RosterDlg>();
        MessageBoxRecorder boxes;
        QVERIFY(Open(*w));
        QTest::mouseClick(w->Button(IDC_BUTTON_DELETE_ALL), Qt::LeftButton);
        QVERIFY(!std::filesystem::exists(roster.Path()));
        if (!windowOpen) {
            w.reset();
            LoadRosterFrom(roster.Path());
        }

        QCOMPARE(Restore(client, roster.Path()), 0);
        QVERIFY(SameBytes(roster.ReadFile(), before));
        QCOMPARE(NamesIn(TrashDir() / "files"), Texts{});

        if (!windowOpen) {  // The next start shows it.
            LoadRosterFrom(roster.Path());
            w = std::make_unique<RosterDlg>();
            QVERIFY(Open(*w));
            QCOMPARE(w->m_listStudents.GetItemCount(), 50);
        } else {
            QTRY_COMPARE(w->m_listStudents.GetItemCount(), 50);
        }
        // A following command keeps every restored student.
        QTest::mouseClick(w->Button(IDC_BUTTON_SIMULATE), Qt::LeftButton);
        QCOMPARE(w->m_listStudents.GetItemCount(), 300);
        QVERIFY(SameBytes(roster.ReadFile().substr(0, before.size()), before));
        QCOMPARE(roster.ReadFile().size(), 300 * sizeof(StudentRecord));
        QVERIFY(boxes.boxes.empty());
    }
};

QTEST_MAIN(ChangedOutsideTest)
#include "ChangedOutsideTest.moc"
