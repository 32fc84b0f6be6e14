// These test the roster window on a roster kept on a real PostgreSQL server of the test's own,
// with other desks (stores in this process) on the same server: what they change shows in the
// window without a key press, the selection and place kept; what the window does reaches them;
// a row changed elsewhere while the form was open is not written over; a stopped server is said
// and refuses commands, and the window reconnects by itself.
#include "MessageBoxRecorder.h"
#include "PostgresServer.h"
#include "RosterWindowDriver.h"
#include "Students.h"
#include "TemporaryHome.h"

#include "RosterHistory.h"
#include "ServerChoice.h"
#include "StudentCsv.h"
#include "StudentStore.h"
#include "platform/FileDialog.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <poll.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// The server is created on first use and shared by the tests that follow, so a test that stops it
// must start it again. Tests are kept apart by their databases, not by servers.
PostgresServer& Server()
{
    static PostgresServer server;
    return server;
}

// A Desk stands for another desk on the same server.
struct Desk {
    // The address has to be set before Load, so that the load reads from that server.
    explicit Desk(const std::string& address)
    {
        store.UseServer(address);
        store.Load();
    }
    // Takes in what the server announced, waiting a little for it.
    void Follow()
    {
        // The wait ends as soon as the socket has data, or after 100 ms. The result is not needed,
        // because FollowServer is called either way and callers repeat Follow until they see what
        // they expect.
        pollfd watched{store.ServerSocket(), POLLIN, 0};
        ::poll(&watched, 1, 100);
        store.FollowServer();
    }
    // The history is built on the store, and members are constructed in the order they are
    // declared, so the store must stay first.
    CStudentStore store;
    RosterHistory history{store};
};

// Student S0 is in row 0 and has number 1, so a name is one behind the number shown. Ages run from
// 0 to 49 and start again, which keeps them small for any n.
std::vector<StudentRecord> Students(int n)
{
    std::vector<StudentRecord> records;
    for (int i = 0; i < n; ++i)
        records.push_back(Student("S" + std::to_string(i), i % 50, "Pune", "India", 2.5));
    return records;
}

}  // namespace

class ServerWindowTest : public QObject {
    Q_OBJECT

    std::string m_address;
    // The test object lives through the whole run, so the count gives each Begin a new name: w1,
    // w2 and so on. One test also rebuilds the current name from it.
    int m_databases = 0;

    // Makes a fresh database, its roster read by g_store as the program reads it, and another desk.
    std::unique_ptr<Desk> Begin(int students)
    {
        // The students go in through the other desk before g_store loads, so the window starts
        // with all of them. Null means that this import failed, and callers check for it before
        // going on. With no students the import is skipped.
        m_address = Server().NewDatabase("w" + std::to_string(++m_databases));
        auto other = std::make_unique<Desk>(m_address);
        const std::vector<StudentRecord> records = Students(students);
        if (students > 0 && !other->history.Import(RecordArray(records.begin(), records.end())))
            return nullptr;
        g_store.UseServer(m_address);
        g_store.Load();
        return other;
    }

private slots:
    void anotherDesksChangesShowAndTheSelectionAndPlaceStay()
    {
        // The list has to be longer than the window, or there would be no scroll position to keep.
        auto other = Begin(400);
        QVERIFY(other);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        QCOMPARE(dlg.m_listStudents.GetItemCount(), 400);
        dlg.m_listStudents.SetTopIndex(200);
        QVERIFY(dlg.ClickRow("210"));
        QCOMPARE(dlg.SelectedNumber(), std::string("210"));
        // The position is read after the click, as selecting a row may itself scroll the list.
        const int top = dlg.m_listStudents.GetTopIndex();

        QVERIFY(other->history.Add(Student("New", 20, "Oslo", "Norway", 3.0)));
        // The change arrives through the event loop, so the count is polled until it does. The new
        // student comes last, in row 400 after rows 0 to 399.
        QTRY_COMPARE(dlg.m_listStudents.GetItemCount(), 401);
        QCOMPARE(dlg.m_listStudents.GetItemText(400, 1).Bytes(), std::string("New"));
        QVERIFY(other->history.Edit(209, Student("Changed", 21, "Rome", "Italy", 4.0)));
        QTRY_COMPARE(dlg.m_listStudents.GetItemText(209, 1).Bytes(), std::string("S209"));
        // Deleting the first student moves the rest up by one: number 210 in row 209 becomes
        // number 209 in row 208. The selection must follow the student, while the top row's index
        // stays the same.
        QVERIFY(other->history.Delete(0));
        QTRY_COMPARE(dlg.m_listStudents.GetItemCount(), 400);
        // The student selected before is still the one selected, a row higher now.
        QCOMPARE(dlg.SelectedNumber(), std::string("209"));
        QCOMPARE(dlg.m_listStudents.GetItemText(208, 1).Bytes(), std::string("Changed"));
        QCOMPARE(dlg.m_listStudents.GetTopIndex(), top);
        QCOMPARE(dlg.GetWindowText().Bytes().find("cannot be reached"), std::string::npos);
        dlg.EndDialog(IDCANCEL);
    }

    void theWindowsCommandsReachTheOtherDesk()
    {
        auto other = Begin(3);
        QVERIFY(other);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        {
            // The block limits how long this answer is in force, so that it ends before the
            // commands further down.
            const EditDialogAnswer answer({{IDC_EDIT_NAME, "Typed"}, {IDC_EDIT_AGE, "33"}});
            Press(dlg, IDC_BUTTON_ADD);
        }
        QCOMPARE(dlg.m_listStudents.GetItemCount(), 4);
        QCOMPARE(dlg.SelectedNumber(), std::string("4"));
        QVERIFY(dlg.ClickRow("1"));
        Press(dlg, IDC_BUTTON_DELETE);
        // The other desk has no event loop to bring it news, so every poll first calls Follow and
        // then looks at the size. The comma expression does both in one condition, and its extra
        // brackets keep the comma from splitting the macro's arguments.
        QTRY_VERIFY((other->Follow(), other->store.m_records.size() == 3));
        // Whole records are compared byte for byte, so the two desks must agree on every field and
        // on the order.
        QCOMPARE(Bytes(other->store.m_records), Bytes(g_store.m_records));
        // S0, S1, S2 and Typed became S1, S2 and Typed when the first was deleted, so the new
        // student is at index 2.
        QCOMPARE(std::string(FieldText(other->store.m_records[2].szName)), std::string("Typed"));
        // Undo in the window puts the student back at the other desk too.
        dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0);
        QTRY_VERIFY((other->Follow(), other->store.m_records.size() == 4));
        QCOMPARE(Bytes(other->store.m_records), Bytes(g_store.m_records));
        dlg.EndDialog(IDCANCEL);
    }

    // Other desks share a server's roster: an import only adds to it, and the other desk sees it.
    void aCsvImportIntoAServerRosterOnlyAdds()
    {
        auto other = Begin(3);
        QVERIFY(other);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        const std::string csv = (std::filesystem::path(qgetenv("HOME").toStdString()) / "in.csv").string();
        std::string text;
        AppendStudentCsvHeader(text);
        AppendStudentCsv(text, Student("Imported", 20, "Oslo", "Norway", 3.0));
        QVERIFY(RosterFolder::WriteFileAt(csv, text));
        // The handler answers with the file's path, as if the user had picked it, and refers to
        // the local string, so it must be removed before the test ends.
        const qm::FileDialogHandler previous = qm::SetFileDialogHandler([&](const qm::FileDialogRequest&) { return csv; });
        MessageBoxRecorder boxes(IDYES);
        // SendMessage returns only after the command has been handled, so the old handler can be
        // put back on the next line.
        dlg.SendMessage(WM_SYSCOMMAND, IDM_IMPORT_CSV, 0);
        qm::SetFileDialogHandler(previous);
        // The first box asks and the second reports. Yes is the recorder's answer, without which
        // nothing would be added.
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QCOMPARE(boxes.boxes[0].text, std::string("Add 1 student to the 3 in the roster?"));
        // The low four bits of a message box's type hold its set of buttons; the mask drops the
        // icon and other flags.
        QCOMPARE(boxes.boxes[0].type & 0xF, UINT(MB_YESNO));
        QCOMPARE(boxes.boxes[1].text, std::string("Imported 1 student."));
        QTRY_VERIFY((other->Follow(), other->store.m_records.size() == 4));
        // The import adds at the end, so the new student follows the three at indexes 0 to 2.
        QCOMPARE(std::string(FieldText(other->store.m_records[3].szName)), std::string("Imported"));
        dlg.EndDialog(IDCANCEL);
    }

    void aStudentChangedElsewhereWhileTheFormWasOpenIsNotWrittenOver()
    {
        auto other = Begin(3);
        QVERIFY(other);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes;
        QVERIFY(dlg.ClickRow("2"));
        // This must be set up before the button is pressed, because Press does not return until
        // the form has closed. The steps inside run while the form is open.
        WhenModalOpens form(
            [&](QWidget* w) {
                // The other desk changes the student while the form is open, and the window hears of it.
                other->history.Edit(1, Student("Theirs", 40, "Rome", "Italy", 4.0));
                // The wait runs the event loop, so the window can take in the other desk's change
                // while the form still holds the older values.
                QTest::qWait(300);
                w->findChild<QLineEdit*>(QStringLiteral("qm_control_%1").arg(IDC_EDIT_NAME))->setText("Mine");
                w->findChild<QPushButton*>(QStringLiteral("qm_control_%1").arg(IDOK))->click();
            },
            IDCANCEL);
        Press(dlg, IDC_BUTTON_EDIT);
        QVERIFY(form.Seen());
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY(boxes.boxes[0].text.find("Another desk changed this student") != std::string::npos);
        QCOMPARE(dlg.m_listStudents.GetItemText(1, 1).Bytes(), std::string("Theirs"));
        // A new desk reads the roster afresh, so this checks what the server holds and not what
        // the window or g_store remembers.
        QCOMPARE(std::string(FieldText(Desk(m_address).store.m_records[1].szName)), std::string("Theirs"));
        dlg.EndDialog(IDCANCEL);
    }

    void aStoppedServerIsSaidAndRefusesCommandsUntilTheWindowReconnects()
    {
        auto other = Begin(3);
        QVERIFY(other);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes;
        // An immediate stop ends the server's connections without waiting for clients to leave, so
        // the window loses its connection in the middle of its work.
        Server().Stop("immediate");
        QTRY_VERIFY(dlg.GetWindowText().Bytes().find("cannot be reached") != std::string::npos);
        // The command must be refused with one message and leave the three rows as they were.
        Press(dlg, IDC_BUTTON_SIMULATE);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY(boxes.boxes[0].text.find("cannot be reached") != std::string::npos);
        QCOMPARE(dlg.m_listStudents.GetItemCount(), 3);
        Server().Start();
        // What another desk did while this one was away shows once it is back.
        QTRY_VERIFY(other->store.Reconnect());
        QVERIFY(other->history.Delete(0));
        // The window reconnects in its own time, so it is given ten seconds instead of the usual
        // five.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.GetWindowText().Bytes().find("cannot be reached") == std::string::npos, 10000);
        QTRY_COMPARE(dlg.m_listStudents.GetItemCount(), 2);
        Press(dlg, IDC_BUTTON_SIMULATE);
        // Simulate adds 250 students to the two left. The count of boxes is still one, so this
        // time the command was not refused.
        QCOMPARE(dlg.m_listStudents.GetItemCount(), 252);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        dlg.EndDialog(IDCANCEL);
    }

    void severalCopiesRunSideBySideOnAServerRoster()
    {
        auto other = Begin(3);
        QVERIFY(other);
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < 3; ++i) {
            auto copy = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The offscreen platform lets the copies run on a machine without a display.
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.insert("QUILLMERE_SERVER", QString::fromStdString(m_address));
            copy->setProcessEnvironment(env);
            // The first copy gets the address as an option as well as from the environment; the
            // other two get it from the environment alone.
            copy->start(QStringLiteral(QUILLMERE_PROGRAM),
                        i == 0 ? QStringList{"--server", QString::fromStdString(m_address)} : QStringList{});
            QVERIFY(copy->waitForStarted());
            copies.push_back(std::move(copy));
        }
        // Each holds a connection of its own to the roster's database, and none was turned away.
        const std::string connected = "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'Quillmere' AND "
                                      "datname = 'w" +
                                      std::to_string(m_databases) + "'";
        // The query runs in another database, so its own connection is not counted, and the
        // database name leaves out connections from earlier tests. The copies take time to
        // connect, hence the long wait.
        QTRY_VERIFY_WITH_TIMEOUT(Server().Sql("postgres", connected) == "5", 10000);  // Three copies, g_store and a desk connect.
        for (auto& copy : copies) {
            QCOMPARE(copy->state(), QProcess::Running);
            copy->terminate();
            // Waiting for the end lets the process finish before its QProcess object is destroyed.
            copy->waitForFinished();
        }
    }

    void helpNeedsNoDisplay()
    {
        QProcess help;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables a graphical program finds no display to start on, so the help
        // has to be printed before any window system is needed.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
        help.setProcessEnvironment(env);
        help.start(QStringLiteral(QUILLMERE_PROGRAM), {"--help"});
        QVERIFY(help.waitForFinished());
        QCOMPARE(help.exitCode(), 0);
        QVERIFY(help.readAllStandardOutput().contains("--server ADDRESS"));
        QProcess wrong;
        // The mistyped option is run with a platform available, so the exit code 2 comes from the
        // argument and not from a missing display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        wrong.setProcessEnvironment(env);
        wrong.start(QStringLiteral(QUILLMERE_PROGRAM), {"--sever", "x"});
        QVERIFY(wrong.waitForFinished());
        QCOMPARE(wrong.exitCode(), 2);
        QVERIFY(wrong.readAllStandardError().contains("unknown argument: --sever"));
    }

    void aRosterFileIsImportedByteForByteWithoutAWindow()
    {
        auto other = Begin(2);
        QVERIFY(other);
        std::vector<StudentRecord> records = {WithReservedBytes(Student("Worn", 30, "Pune", "India", 2.0)),
                                              Student("Plain", 31, "Oslo", "Norway", 3.0)};
        // Oslo and its closing zero fill bytes 0 to 4, so byte 20 is not part of the text. It
        // shows whether the import copies the whole field or just the string.
        records[1].szCity[20] = 'x';  // The byte lies after the text's end.
        const std::string file = TemporaryHome() + "/import.bin";
        // Each call replaces the file's contents, and closing it flushes them before the program
        // reads the file.
        const auto write = [&](const std::string& bytes) {
            FILE* out = std::fopen(file.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        };
        write(Bytes(records) + "stray");  // A partial record at the end is no student.
        // The output comes back only if the exit code was the expected one. Otherwise it is logged
        // and an empty result is returned, so the caller's search for a text fails too.
        const auto run = [&](const QStringList& arguments, int expected) {
            QProcess program;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(name);
            program.setProcessEnvironment(env);
            program.start(QStringLiteral(QUILLMERE_PROGRAM), arguments);
            program.waitForFinished();
            const QByteArray said = program.readAllStandardOutput() + program.readAllStandardError();
            if (program.exitCode() != expected)
                qWarning() << said;
            return program.exitCode() == expected ? said : QByteArray();
        };
        const QStringList import{"--server", QString::fromStdString(m_address), "--import-roster", QString::fromStdString(file)};
        QVERIFY(run(import, 0).contains("Added 2 students"));
        RecordArray table = Desk(m_address).store.m_records;
        QCOMPARE(table.size(), std::size_t(4));
        // The imported records follow the two that were there, at indexes 2 and 3. Comparing raw
        // memory covers the reserved bytes and the stray 'x', which a comparison of texts would
        // miss.
        QVERIFY(std::memcmp(&table[2], records.data(), 2 * sizeof(StudentRecord)) == 0);
        // What the server's roster cannot hold is refused whole.
        records.push_back(Student("Old", 200, "Pune", "India", 2.0));
        // The file now holds the two good students and one aged 200. The good ones must not be
        // added either, so the roster stays at four.
        write(Bytes(records));
        QVERIFY(run(import, 1).contains("no student was added"));
        QCOMPARE(Desk(m_address).store.m_records.size(), std::size_t(4));
        QVERIFY(run({"--import-roster", QString::fromStdString(file)}, 2).contains("needs --server"));
    }

    // A null QString in the environment column means that the variable is not set. Rows that
    // expect an error leave the address null, since it is not compared for them.
    void theCommandLineChoosesTheServer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("error");
        QTest::newRow("nothing: the file") << QStringList{} << QString() << QString() << false << false;
        QTest::newRow("--server URL") << QStringList{"--server", "postgresql://host/school"} << QString()
                                      << "postgresql://host/school" << false << false;
        QTest::newRow("--server=") << QStringList{"--server=host=a dbname=b"} << QString() << "host=a dbname=b" << false << false;
        QTest::newRow("environment") << QStringList{} << "postgresql:///school"
                                     << "postgresql:///school" << false << false;
        // Both sources name a server here, and the option must win.
        QTest::newRow("the option over the environment") << QStringList{"--server", "postgresql://b/x"} << "postgresql://a/x"
                                                         << "postgresql://b/x" << false << false;
        QTest::newRow("--help") << QStringList{"--help"} << QString() << QString() << true << false;
        // An option without its value is an error, not a fall back to the file.
        QTest::newRow("--server alone") << QStringList{"--server"} << QString() << QString() << false << true;
        QTest::newRow("unknown") << QStringList{"--sever", "x"} << QString() << QString() << false << true;
        QTest::newRow("--import-roster with --server") << QStringList{"--server", "postgresql:///s", "--import-roster", "a.bin"}
                                                       << QString() << "postgresql:///s" << false << false;
        QTest::newRow("--import-roster alone")
            << QStringList{"--import-roster", "a.bin"} << QString() << QString() << false << true;
    }
    void theCommandLineChoosesTheServer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, address);
        QFETCH(bool, help);
        QFETCH(bool, error);
        std::vector<std::string> given;
        for (const QString& argument : arguments)
            given.push_back(argument.toStdString());
        const std::string env = environment.toStdString();
        // A null pointer stands for an unset variable. The string behind c_str() is a local, so
        // that it is still there during the call.
        const ServerChoice choice = ChooseServer(given, environment.isNull() ? nullptr : env.c_str());
        QCOMPARE(choice.help, help);
        QCOMPARE(!choice.error.empty(), error);
        // After an error the address has no meaning to test, so it is compared only when the
        // arguments were accepted.
        if (!error)
            QCOMPARE(QString::fromStdString(choice.address), address);
        QVERIFY(std::string(kUsage).find("--server") != std::string::npos);
    }
};

QTEST_MAIN(ServerWindowTest)
#include "ServerWindowTest.moc"
