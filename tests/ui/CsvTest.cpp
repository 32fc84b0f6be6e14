// These test CSV from the window menu: an export read back into an empty roster gives the same
// fields; a filtered list asks whether to export the shown students; a file with bad rows imports
// nothing and says which lines; an import into a roster that holds students asks whether to add
// them or replace the roster, and either is one Undo step; an import cancelled by Cancel or Escape
// changes nothing; a FIFO is refused at once; the roster's own files are never exported to; the
// dialogs open in the documents folder, then where the last file went. The roster file and the CSV
// files are real, in a temporary folder; the file dialog is answered through the layer's seam.
#include "MessageBoxRecorder.h"
#include "RosterWindowDriver.h"

#include "StudentCsv.h"
#include "platform/FileDialog.h"
#include "platform/Profile.h"

#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Answers every file dialog with a path (empty: Cancel) and keeps what was asked.
class FileDialogAnswer {
public:
    // The handler keeps a pointer to this object, so the object has to stay where it is for as
    // long as the handler is set.
    explicit FileDialogAnswer(std::string path) : m_path(std::move(path))
    {
        m_previous = qm::SetFileDialogHandler([this](const qm::FileDialogRequest& r) {
            requests.push_back(r);
            return m_path;
        });
    }
    // The handler that was there before is put back, so an answer holds only for its own block.
    ~FileDialogAnswer() { qm::SetFileDialogHandler(std::move(m_previous)); }
    // There is one entry for each dialog asked for, so a test can count them and see whether it
    // was to open or to save, and in which folder.
    std::vector<qm::FileDialogRequest> requests;

private:
    std::string m_path;
    qm::FileDialogHandler m_previous;
};

// Each student has something that CSV can spoil: a comma and quotes in a name, letters outside
// ASCII, GPAs that need all their digits, and an age at the upper limit.
std::vector<StudentRecord> Roster()
{
    return {Student("O'Brien, \"Jr\"", 20, "São Paulo", "Brasil", 0.1 + 0.2),
            Student("\xE9t\xE9", 19, "Zürich", "Schweiz", 2.0),  // The name is in Windows-1252 bytes.
            Student("Zoë", 21, "Pune", "India", 4.999999999999999), Student("Anna", 100, "Pune", "India", 0.0)};
}

// The CSV files lie beside the roster file, so they share its folder and need no cleaning up of
// their own.
std::string CsvPath(const RosterFolder& folder, const char* name = "out.csv")
{
    return (folder.Dir() / name).string();
}

// The text is made with the program's own CSV functions, so it has the header and quoting of an
// export, with the students in the order given.
std::string CsvOf(const std::vector<StudentRecord>& students)
{
    std::string text;
    AppendStudentCsvHeader(text);
    for (const StudentRecord& s : students)
        AppendStudentCsv(text, s);
    return text;
}

// The file is this long so that the import is still at work, with its progress dialog up, when the
// test comes to cancel it.
std::string BigCsv()
{
    std::vector<StudentRecord> students;
    for (const StudentRecord& s : GeneratedStudents(60'000, 1))
        students.push_back(s);
    return CsvOf(students);
}

// True means that exactly one dialog was asked for and that it was to open a file. It says nothing
// of whether the import succeeded, which the caller checks by the messages and the roster.
bool Import(RosterDlg& dlg, const std::string& csv)
{
    FileDialogAnswer file(csv);
    dlg.SendMessage(WM_SYSCOMMAND, IDM_IMPORT_CSV, 0);
    return file.requests.size() == 1 && file.requests[0].open;
}

class CsvTest : public QObject {
    Q_OBJECT

private slots:
    void anExportImportsIntoAnEmptyRosterWithTheSameFields()
    {
        const GlobalRoster roster(Roster());
        // This has to be a copy, because the store is emptied below before the import fills it
        // again.
        const std::vector<StudentRecord> before(g_store.m_records.begin(), g_store.m_records.end());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        {
            FileDialogAnswer answer(CsvPath(roster));
            dlg.SendMessage(WM_SYSCOMMAND, IDM_EXPORT_CSV, 0);
            QCOMPARE(answer.requests.size(), std::size_t(1));
            QVERIFY(!answer.requests[0].open);
        }
        const std::string csv = RosterFolder::ReadFileAt(CsvPath(roster));
        // The name holds a comma and quotes, so it is put in quotes and its own quotes are
        // doubled. The sum 0.1 + 0.2 is written with 17 digits, as 0.3 would read back as another
        // number.
        QVERIFY(
            csv.starts_with("Name,Age,City,Country,GPA\r\n\"O'Brien, \"\"Jr\"\"\",20,São Paulo,Brasil,0.30000000000000004\r\n"));
        QVERIFY(csv.find("été,19,Zürich") != std::string::npos);  // The file holds UTF-8.

        Press(dlg, IDC_BUTTON_DELETE_ALL);
        QCOMPARE(g_store.m_records.size(), std::size_t(0));
        MessageBoxRecorder boxes;
        QVERIFY(Import(dlg, CsvPath(roster)));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));  // There was no question, as the roster was empty.
        QCOMPARE(boxes.boxes[0].text, std::string("Imported 4 students."));
        QCOMPARE(g_store.m_records.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const StudentRecord& a = before[i];
            const StudentRecord& b = g_store.m_records[i];
            // The texts are compared as displayed and not as bytes, because été was stored as
            // Windows-1252 and comes back from a UTF-8 file, so the same letters have other bytes.
            for (auto field : {&StudentRecord::szName, &StudentRecord::szCity, &StudentRecord::szCountry})
                QCOMPARE(qm::BytesToDisplay(FieldText(b.*field)), qm::BytesToDisplay(FieldText(a.*field)));
            QCOMPARE(b.nAge, a.nAge);
            // The bytes are compared because QCOMPARE lets doubles differ a little, and
            // 4.999999999999999 turned into 5 would pass it.
            QCOMPARE(std::memcmp(&b.dGPA, &a.dGPA, sizeof a.dGPA), 0);
        }
        QCOMPARE(dlg.m_listStudents.GetItemCount(), 4);
        // And the file holds them.
        QCOMPARE(roster.ReadFile().size(), 4 * sizeof(StudentRecord));
        dlg.EndDialog(IDCANCEL);
    }

    void aFilteredListAsksWhichStudents_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("names");
        // Yes exports the rows of the list in their sorted order. No exports everyone, also sorted
        // by name, as the next row expects.
        QTest::newRow("the shown ones, sorted") << IDYES << QStringList{"Anna", "Zoë"};
        QTest::newRow("all") << IDNO << QStringList{"Anna", "O'Brien, \"Jr\"", "Zoë", "été"};
    }
    void aFilteredListAsksWhichStudents()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, names);
        const GlobalRoster roster(Roster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        // The sort commands lie 0x10 apart, one step for each column, since Windows keeps the low
        // four bits of a WM_SYSCOMMAND for itself.
        dlg.SendMessage(WM_SYSCOMMAND, IDM_SORT_FIRST + 0x10 * RosterSort::kName, 0);
        QVERIFY(Pick(dlg.Box(IDC_COMBO_KEY), "City"));
        QVERIFY(Pick(dlg.Box(IDC_COMBO_VALUE), "Pune"));
        MessageBoxRecorder boxes(answer);
        {
            FileDialogAnswer file(CsvPath(roster));
            dlg.SendMessage(WM_SYSCOMMAND, IDM_EXPORT_CSV, 0);
        }
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QVERIFY(boxes.boxes[0].text.starts_with("The list shows 2 students of 4."));
        // The file is read back with the program's own reader, so quoted names can be compared as
        // plain text.
        const StudentCsvImport read = ReadStudentCsv(RosterFolder::ReadFileAt(CsvPath(roster)));
        QStringList exported;
        for (const StudentRecord& s : read.students)
            exported << QString::fromStdString(std::string(FieldText(s.szName)));
        QCOMPARE(exported, names);
        dlg.EndDialog(IDCANCEL);
    }

    void badRowsImportNothingAndSayTheirLines()
    {
        const GlobalRoster roster(Roster());
        const std::string fileBefore = roster.ReadFile();
        const std::string csv = CsvPath(roster, "bad.csv");
        QVERIFY(RosterFolder::WriteFileAt(csv, "name;age;city;country;gpa\nAsha;20;Pune;India;3,5\nBo;200;Oslo;Norway;2\n"
                                               "Cy;20;Oslo;Norway;9,5\n"));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes;
        {
            FileDialogAnswer file(csv);
            dlg.SendMessage(WM_SYSCOMMAND, IDM_IMPORT_CSV, 0);
        }
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        const std::string& text = boxes.boxes[0].text;
        QVERIFY2(text.starts_with("Nothing was imported: 2 lines of"), text.c_str());
        QVERIFY2(text.find("\nLine 3: Age must be a whole number from 0 to 100, not \"200\".") != std::string::npos,
                 text.c_str());
        QVERIFY2(text.find("\nLine 4: GPA must be a number from 0 to 5, not \"9,5\".") != std::string::npos, text.c_str());
        QCOMPARE(g_store.m_records.size(), std::size_t(4));
        QCOMPARE(roster.ReadFile(), fileBefore);
        // A refused import must leave no step behind, so Undo has to leave the file as it is.
        dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0);  // There is nothing to undo.
        QCOMPARE(roster.ReadFile(), fileBefore);
        dlg.EndDialog(IDCANCEL);
    }

    void anImportIntoARosterAsksToAddOrReplaceAndIsOneUndoStep_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("after");
        // Adding gives 4 + 300 = 304 students, replacing leaves the 300 from the file, and
        // cancelling keeps the 4.
        QTest::newRow("add") << IDYES << 304;
        QTest::newRow("replace") << IDNO << 300;
        QTest::newRow("cancel") << IDCANCEL << 4;
    }
    void anImportIntoARosterAsksToAddOrReplaceAndIsOneUndoStep()
    {
        QFETCH(int, answer);
        QFETCH(int, after);
        const GlobalRoster roster(Roster());
        const std::string fileBefore = roster.ReadFile();
        const std::string csv = CsvPath(roster, "in.csv");
        std::vector<StudentRecord> students;
        // The remainder runs from 0 to 100, which is the whole range an age may have, so no line
        // is refused.
        for (int i = 0; i < 300; ++i)
            students.push_back(Student("S" + std::to_string(i), i % 101, "Pune", "India", 2.5));
        QVERIFY(RosterFolder::WriteFileAt(csv, CsvOf(students)));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes(answer);
        QVERIFY(Import(dlg, csv));
        QVERIFY(!boxes.boxes.empty());
        QCOMPARE(boxes.boxes[0].text, std::string("Add 300 students to the 4 in the roster, or replace the roster with them?"));
        QCOMPARE(boxes.boxes[0].yesText, std::string("&Add"));
        QCOMPARE(boxes.boxes[0].noText, std::string("&Replace"));
        // A cancelled import shows only the question. The other two answers are followed by the
        // message with the result.
        QCOMPARE(boxes.boxes.size(), std::size_t(answer == IDCANCEL ? 1 : 2));
        if (answer != IDCANCEL)
            QCOMPARE(boxes.boxes[1].text, std::string("Imported 300 students."));
        const auto records = static_cast<std::size_t>(after);
        QCOMPARE(g_store.m_records.size(), records);
        QCOMPARE(roster.ReadFile().size(), records * sizeof(StudentRecord));
        QCOMPARE(dlg.m_listStudents.GetItemCount(), after);
        if (answer == IDCANCEL) {
            QCOMPARE(roster.ReadFile(), fileBefore);
            dlg.EndDialog(IDCANCEL);
            return;
        }
        // The imported students are the last 300. After adding, the first of them is at 304 - 300
        // = 4, behind the old ones, and after replacing it is at 0.
        QCOMPARE(FieldText(g_store.m_records[records - 300].szName), std::string_view("S0"));
        const auto undo = std::find_if(dlg.GetSystemMenu(FALSE)->Items().begin(), dlg.GetSystemMenu(FALSE)->Items().end(),
                                       [](const CMenu::Item& item) { return item.id == IDM_UNDO; });
        QCOMPARE(undo->text, std::string("&Undo Import\tCtrl+Z"));
        dlg.SendMessage(WM_COMMAND, IDM_UNDO, 0);
        // One Undo brings back the old file byte for byte, also after a replace, where every
        // earlier student had gone.
        QCOMPARE(roster.ReadFile(), fileBefore);
        QCOMPARE(dlg.m_listStudents.GetItemCount(), 4);
        dlg.SendMessage(WM_COMMAND, IDM_REDO, 0);
        QCOMPARE(roster.ReadFile().size(), records * sizeof(StudentRecord));
        QCOMPARE(dlg.m_listStudents.GetItemCount(), after);
        dlg.EndDialog(IDCANCEL);
    }

    void aCancelledImportChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape in the main window") << true;
    }
    void aCancelledImportChangesNothing()
    {
        QFETCH(bool, escape);
        const GlobalRoster roster(Roster());
        const std::string fileBefore = roster.ReadFile();
        const std::string csv = CsvPath(roster, "big.csv");
        QVERIFY(RosterFolder::WriteFileAt(csv, BigCsv()));
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        bool cancelled = false;
        // The timer is set before the import starts and fires when the import lets events through,
        // as the test itself does not return to the event loop until then.
        QTimer::singleShot(0, [&] {
            auto* progress = dlg.GetSafeHwnd()->findChild<QProgressDialog*>();
            if (!progress)
                return;
            // The key goes to the main window and not to the progress dialog, so the window must
            // pass it on as a cancel and not take it as its own close.
            if (escape)
                QTest::keyClick(dlg.GetSafeHwnd()->window(), Qt::Key_Escape);
            else
                progress->cancel();
            cancelled = true;
        });
        MessageBoxRecorder boxes;
        QVERIFY(Import(dlg, csv));
        // Without this check the test could pass with no progress dialog ever found, as the
        // timer's function would just return.
        QVERIFY(cancelled);
        QCOMPARE(boxes.boxes.size(), std::size_t(0));
        QCOMPARE(g_store.m_records.size(), std::size_t(4));
        QCOMPARE(roster.ReadFile(), fileBefore);
        QVERIFY(!dlg.GetSafeHwnd()->findChild<QProgressDialog*>());
        QVERIFY(dlg.GetSafeHwnd()->isVisible());  // The Escape did not close the window.
        dlg.EndDialog(IDCANCEL);
    }

    void aFifoIsRefusedAtOnce()
    {
        const GlobalRoster roster(Roster());
        const std::string fifo = CsvPath(roster, "pipe.csv");
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes;
        QVERIFY(Import(dlg, fifo));  // It would hang in open() if it waited for a writer.
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, "Nothing was imported: \"" + fifo + "\" is not a regular file.");
        {
            // An export to the same path is refused too, with a message of its own, so the FIFO is
            // neither replaced nor waited on.
            FileDialogAnswer file(fifo);
            dlg.SendMessage(WM_SYSCOMMAND, IDM_EXPORT_CSV, 0);
        }
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QVERIFY2(boxes.boxes[1].text.find("it is not a regular file") != std::string::npos, boxes.boxes[1].text.c_str());
        dlg.EndDialog(IDCANCEL);
    }

    void theRostersOwnFilesAreNeverExportedTo()
    {
        const GlobalRoster roster(Roster());
        const std::string fileBefore = roster.ReadFile();
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes;
        // The link has a harmless name and leads to the roster file, so a check of the name alone
        // would let it through.
        const std::filesystem::path link = roster.Dir() / "link.csv";
        std::filesystem::create_symlink(roster.Path(), link);
        for (const std::string& path : {roster.Path(), roster.Path() + ".lock", roster.Path() + ".socket", link.string()}) {
            boxes.boxes.clear();
            FileDialogAnswer file(path);
            dlg.SendMessage(WM_SYSCOMMAND, IDM_EXPORT_CSV, 0);
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QVERIFY2(boxes.boxes[0].text.ends_with("is Quillmere's own roster file."), boxes.boxes[0].text.c_str());
        }
        QCOMPARE(roster.ReadFile(), fileBefore);
        // It must still be a link, as an export that put a new file in its place would have left
        // the roster's bytes alone.
        QVERIFY(std::filesystem::is_symlink(link));
        dlg.EndDialog(IDCANCEL);
    }

    void theFileDialogsOpenInTheDocumentsThenWhereTheLastFileWent()
    {
        const GlobalRoster roster(Roster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        const std::filesystem::path documents = std::filesystem::path(qgetenv("HOME").toStdString()) / "Documents";
        std::filesystem::create_directories(documents);
        std::filesystem::create_directories(roster.Dir() / "exports");
        const std::string out = (roster.Dir() / "exports" / "out.csv").string();
        // Earlier exports in this run may have left a folder in the profile, so it is emptied to
        // make the first dialog start from the documents.
        qm::WriteProfileString("csv", "folder", "");
        MessageBoxRecorder boxes;
        std::vector<std::string> folders;
        // The export has to come first: it writes the file that the import then reads, and it sets
        // the folder in which the import's dialog must open.
        for (const int command : {IDM_EXPORT_CSV, IDM_IMPORT_CSV}) {
            FileDialogAnswer file(out);
            dlg.SendMessage(WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
            QCOMPARE(file.requests.size(), std::size_t(1));
            folders.push_back(file.requests[0].folder);
        }
        QCOMPARE(folders, (std::vector<std::string>{documents.string(), (roster.Dir() / "exports").string()}));
        QCOMPARE(qm::ProfileString("csv", "folder"), (roster.Dir() / "exports").string());  // The next start finds it again.
        dlg.EndDialog(IDCANCEL);
    }

    void aCancelledFileDialogAndAFailedWriteAreTold()
    {
        const GlobalRoster roster(Roster());
        RosterDlg dlg;
        QVERIFY(Open(dlg));
        MessageBoxRecorder boxes;
        {
            // An empty path stands for Cancel, and neither command may then show a message.
            FileDialogAnswer file("");
            dlg.SendMessage(WM_SYSCOMMAND, IDM_IMPORT_CSV, 0);
            dlg.SendMessage(WM_SYSCOMMAND, IDM_EXPORT_CSV, 0);
        }
        QCOMPARE(boxes.boxes.size(), std::size_t(0));
        {
            // The folder does not exist, so the export fails when it makes its file and the import
            // when it opens one, each with its own message.
            FileDialogAnswer file((roster.Dir() / "no-such-folder" / "out.csv").string());
            dlg.SendMessage(WM_SYSCOMMAND, IDM_EXPORT_CSV, 0);
            dlg.SendMessage(WM_SYSCOMMAND, IDM_IMPORT_CSV, 0);
        }
        QCOMPARE(boxes.boxes.size(), std::size_t(2));
        QVERIFY(boxes.boxes[0].text.starts_with("The students could not be exported: could not create a new file in"));
        QVERIFY(boxes.boxes[1].text.starts_with("Nothing was imported: could not open"));
        QCOMPARE(g_store.m_records.size(), std::size_t(4));
        dlg.EndDialog(IDCANCEL);
    }
};

}  // namespace

// This stands outside the unnamed namespace because it defines main. The class inside is still
// within reach, as it is in the same source file.
QTEST_MAIN(CsvTest)
#include "CsvTest.moc"
