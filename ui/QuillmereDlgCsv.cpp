// The roster window's CSV entries write the students to a spreadsheet's file, and read them from
// one as one Import that Undo takes back.
#include "QuillmereDlg.h"

#include "PosixFile.h"
#include "StudentCsv.h"
#include "StudentStore.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Both commands get their path from one dialog helper, which keeps the last folder in the profile.
// The export settles which records go out and in what order, then hands the writer a count and a
// function that fetches the record for each index, so no second list of students is built. The
// import works in stages: it reads the whole file, gives up on a problem, asks how to proceed when
// the roster already holds students, and only then changes the roster through Apply and m_history.
constexpr const char* kCsvFilter = "CSV files (*.csv)|*.csv|All files (*)|*|";
constexpr const char* kSection = "csv";
constexpr const char* kFolderEntry = "folder";
// An import of this many students shows its save as a step of its own.
constexpr std::size_t kShownSave = 100'000;

std::string Students(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " student" : " students");
}

// Returns where the file dialogs open: where the last file went, else the user's documents.
std::string CsvFolder()
{
    const std::string last = qm::ProfileString(kSection, kFolderEntry);
    struct stat st;
    // A remembered folder may have been removed since, so it counts only while stat finds a
    // directory there.
    if (!last.empty() && ::stat(last.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return last;
    return qm::DocumentsFolder();
}

// Returns the path the user picked in a CSV file dialog, its folder remembered, or empty for Cancel.
std::string PickCsvFile(CWnd* owner, bool open)
{
    const std::string folder = CsvFolder();
    CFileDialog dialog(open ? TRUE : FALSE, "csv", open ? nullptr : "students.csv", 0, kCsvFilter, owner);
    // The dialog gets a bare pointer here, so folder has to stay alive until DoModal returns; a
    // temporary string would leave it dangling.
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    if (dialog.DoModal() != IDOK)
        return {};
    const std::string path = dialog.GetPathName().Bytes();
    // Only OK gets this far, so a cancelled dialog leaves the remembered folder alone, while a
    // picked file counts even if its export or import then fails.
    qm::WriteProfileString(kSection, kFolderEntry, DirectoryOf(path));
    return path;
}

std::string ImportProblems(const StudentCsvImport& read, const std::string& path)
{
    std::string message = "Nothing was imported: " + std::to_string(read.badRows) + (read.badRows == 1 ? " line" : " lines") +
                          " of \"" + path + "\" cannot be read as a student.\n";
    for (const CsvProblem& problem : read.problems)
        message += "\nLine " + std::to_string(problem.line) + ": " + problem.reason + ".";
    // With 25 bad lines and 10 problems listed, the text ends in "…and 15 more." The test also
    // keeps the unsigned subtraction from wrapping round.
    if (read.badRows > read.problems.size())
        message += "\n…and " + std::to_string(read.badRows - read.problems.size()) + " more.";
    return message;
}

}  // namespace

void CQuillmereDlg::OnExportCsv()
{
    const std::size_t all = g_store.m_records.size();
    const bool filtered = m_nFilterMode != FILTER_ALL;
    bool shownOnly = false;
    if (filtered) {
        const std::string question = "The list shows " + Students(m_shownPositions.size()) + " of " + std::to_string(all) +
                                     ".\n\nExport only the students shown? No exports all " + Students(all) + ".";
        // Any answer but Yes leaves shownOnly false and exports the whole roster.
        shownOnly = MessageBox(question.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    const std::string path = PickCsvFile(this, false);
    if (path.empty())
        return;
    const auto refuse = [&](const std::string& why) {
        const std::string message = "The students could not be exported: " + why + ".";
        MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    };
    // This has to come before the write, which would put CSV text in place of the roster itself.
    if (IsRosterOwnFile(g_store.Place(), path))
        return refuse("\"" + path + "\" is Quillmere's own roster file");

    CWaitCursor busy;
    // The students go in the list's order: the shown rows, or every student sorted as the list is.
    PositionList everyone;
    // Null means store order, where index i is record i; otherwise rows of {4, 0} write record 4,
    // then record 0. The pointer may lead into everyone, which is therefore declared outside the
    // try block and lives until the write is done.
    const PositionList* rows = nullptr;
    try {
        if (shownOnly)
            rows = &m_shownPositions;
        else if (m_sort.Sorted())
            rows = &(everyone = m_sort.Arrange(nullptr));
    } catch (const std::bad_alloc&) {
        return refuse("there was not enough memory");
    }
    StoreFailure failure;
    if (!ReplaceFileWithStudents(
            path, rows ? rows->size() : all,
            [&](std::size_t i) -> const StudentRecord& {
                return g_store.m_records[rows ? static_cast<std::size_t>((*rows)[i]) : i];
            },
            failure))
        refuse("could not " + failure.operation + " (" + failure.reason + ")");
}

void CQuillmereDlg::OnImportCsv()
{
    const std::string path = PickCsvFile(this, true);
    if (path.empty())
        return;
    // Being optional lets the progress window close before a message or a question and open again
    // after it.
    std::optional<CProgressDialog> progress;
    const auto tell = [&](const std::string& message, UINT icon) {
        progress.reset();
        MessageBox(message.c_str(), nullptr, MB_OK | icon);
    };

    progress.emplace(this, ("Reading " + path + "…").c_str());
    StudentCsvImport read = ReadStudentCsvFile(path, [&progress](double fraction) { return progress->SetProgress(fraction); });
    if (read.cancelled)
        return;
    if (!read.unreadable.empty())
        return tell("Nothing was imported: " + read.unreadable + ".", MB_ICONWARNING);
    // One bad line stops the whole import: 1 among 500 keeps the other 499 out too.
    if (read.badRows > 0)
        return tell(ImportProblems(read, path), MB_ICONWARNING);
    // The count is taken now because the students are moved away below, and the last message still
    // needs it.
    const std::size_t count = read.students.size();
    if (count == 0)
        return tell("Nothing was imported: \"" + path + "\" holds no students.", MB_ICONINFORMATION);

    bool replace = false;
    // An empty roster raises no question: replace stays false and the students are simply added.
    if (const std::size_t held = g_store.m_records.size(); held > 0) {
        progress.reset();
        QWidget* const owner = GetSafeHwnd() ? GetSafeHwnd()->window() : nullptr;
        const std::string add = "Add " + Students(count) + " to the " + std::to_string(held) + " in the roster";
        if (g_store.OnServer()) {
            // Other desks share a server's roster, so it is only added to.
            if (qm::ShowMessageBox(owner, add + "?", AfxGetAppName(), MB_YESNO | MB_ICONQUESTION, "&Add", "Cancel") != IDYES)
                return;
        } else {
            const int answer = qm::ShowMessageBox(owner, add + ", or replace the roster with them?", AfxGetAppName(),
                                                  MB_YESNOCANCEL | MB_ICONQUESTION, "&Add", "&Replace");
            if (answer == IDCANCEL)
                return;
            // The Replace label sits on the No button, so IDNO is the answer that replaces.
            replace = answer == IDNO;
        }
        progress.emplace(this, "");
    }
    // This is the last way out before the roster changes. The flag is true from 100,000 students
    // on, and false at 99,999.
    if (!progress->BeginLastStep(("Saving " + Students(count) + "…").c_str(), count >= kShownSave))
        return;

    bool imported = false;
    StoreFailure replaceFailure;
    try {
        // The views follow the store's changes, so none is told here.
        Apply(replace ? RosterCommand::ImportReplacing : RosterCommand::Import, true, [&] {
            imported = replace ? m_history.ImportReplacing(std::move(read.students), replaceFailure)
                               : m_history.Import(std::move(read.students));
        });
    } catch (const std::bad_alloc&) {
        return tell("Nothing was imported: there was not enough memory.", MB_ICONWARNING);
    }
    // This is told apart from a plain false in imported, because here the roster kept its old
    // students, while there the import stays and only its save failed.
    if (replaceFailure.Failed())
        return tell("Nothing was imported: could not " + replaceFailure.operation + " (" + replaceFailure.reason +
                        "). The roster is as it was.",
                    MB_ICONWARNING);
    if (!imported)
        return;  // The import stays in the window, and the failed save is told.
    std::string done = "Imported " + Students(count) + ".";
    if (read.readAsWindows1252)
        done += "\n\nThe file is not UTF-8: its texts were read as Windows-1252.";
    tell(done, MB_ICONINFORMATION);
}
