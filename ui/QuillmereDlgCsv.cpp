// The roster window's CSV entries: the students written to a spreadsheet's file, and read from
// one as one Import that Undo takes back.
#include "QuillmereDlg.h"

#include "StudentCsv.h"
#include "StudentStore.h"

#include <string>

namespace {

constexpr const char* kCsvFilter = "CSV files (*.csv)|*.csv|All files (*)|*|";

// The text as the list shows it, in UTF-8 (bytes that are not UTF-8 are Windows-1252 there).
std::string_view Utf8(std::string_view text, std::string& scratch)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            scratch = qm::DisplayToBytes(qm::BytesToDisplay(text));
            return scratch;
        }
    return text;
}

std::string Students(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " student" : " students");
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
        shownOnly = MessageBox(question.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    CFileDialog dialog(FALSE, "csv", "students.csv", 0, kCsvFilter, this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName().Bytes();

    CWaitCursor busy;
    // in the list's order: the shown rows, or every student sorted as the list is
    PositionList everyone;
    const PositionList* rows = nullptr;
    if (shownOnly)
        rows = &m_shownPositions;
    else if (m_sort.Sorted())
        rows = &(everyone = m_sort.Arrange(nullptr));
    const std::size_t count = rows ? rows->size() : all;
    std::string text;
    text.reserve(count * 48 + 32);
    AppendStudentCsvHeader(text);
    std::string name, city, country;
    for (std::size_t i = 0; i < count; ++i) {
        const StudentRecord& s = g_store.m_records[rows ? static_cast<std::size_t>((*rows)[i]) : i];
        AppendStudentCsv(text, Utf8(FieldText(s.szName), name), s.nAge, Utf8(FieldText(s.szCity), city),
                         Utf8(FieldText(s.szCountry), country), s.dGPA);
    }
    StoreFailure failure;
    if (!ReplaceFileWith(path, text, failure)) {
        const std::string message =
            "The students could not be exported: could not " + failure.operation + " (" + failure.reason + ").";
        MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    }
}

void CQuillmereDlg::OnImportCsv()
{
    CFileDialog dialog(TRUE, "csv", nullptr, 0, kCsvFilter, this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName().Bytes();

    std::string text;
    StoreFailure failure;
    if (!ReadWholeFile(path, text, failure)) {
        const std::string message = "Nothing was imported: could not " + failure.operation + " (" + failure.reason + ").";
        MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    StudentCsvImport read;
    {
        CProgressDialog progress(this, ("Reading " + path + "…").c_str());
        read = ReadStudentCsv(text, [&progress](double fraction) { return progress.SetProgress(fraction); });
    }
    if (read.cancelled)
        return;
    if (read.badRows > 0) {
        std::string message = "Nothing was imported: " + std::to_string(read.badRows) + (read.badRows == 1 ? " line" : " lines") +
                              " of \"" + path + "\" cannot be read as a student.\n";
        for (const CsvProblem& problem : read.problems)
            message += "\nLine " + std::to_string(problem.line) + ": " + problem.reason + ".";
        if (read.badRows > read.problems.size())
            message += "\n…and " + std::to_string(read.badRows - read.problems.size()) + " more.";
        MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    if (read.students.empty()) {
        const std::string message = "Nothing was imported: \"" + path + "\" holds no students.";
        MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
        return;
    }
    Apply(RosterCommand::Import, true, [&] { m_history.Import(read.students.data(), read.students.size()); });
}
