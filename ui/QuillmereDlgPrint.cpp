// The roster window's paper entries print the list as it is shown (its filter, its sort, its six
// columns), or save it as a PDF file.
#include "QuillmereDlg.h"

#include "StudentCsv.h"
#include "StudentStore.h"

#include <string>

namespace {

constexpr const char* kPdfFilter = "PDF files (*.pdf)|*.pdf|All files (*)|*|";

// Returns the name the pages give the roster: the roster file's name, or the server's address
// (without its password) for a roster on a server.
std::string RosterTitle()
{
    if (g_store.OnServer())
        return g_store.RosterName();
    const std::string path = g_store.DataFilePath();
    const std::size_t slash = path.rfind('/');
    // "/data/students.dat" gives "students.dat"; a path without a slash is used whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A mode without a key gives null, which FilterInWords words as no filter at all.
const char* KeyOf(int32_t mode)
{
    switch (mode) {
    case FILTER_NAME: return "Name";
    case FILTER_CITY: return "City";
    case FILTER_COUNTRY: return "Country";
    case FILTER_AGE: return "Age";
    case FILTER_GPA: return "GPA";
    default: return nullptr;
    }
}

}  // namespace

std::string CQuillmereDlg::FilterInWords() const
{
    if (const char* key = KeyOf(m_nFilterMode))
        return std::string(key) + " = " + m_strValue.Bytes();
    return "All students";
}

// With a City filter on Oslo, a descending sort on a column headed Age and 12 rows, this gives
// "City = Oslo, sorted by Age, descending, 12 students".
std::string CQuillmereDlg::ShownInWords() const
{
    std::string words = FilterInWords();
    if (m_sort.Sorted()) {
        words += std::string(", sorted by ") + Heading(m_sort.SortColumn());
        if (m_sort.Descending())
            words += ", descending";
    }
    const int rows = m_listStudents.GetItemCount();
    words += ", " + qm::FormatInt(rows) + (rows == 1 ? " student" : " students");
    return words;
}

// The row count is taken now, but the cell function reads the window's rows when it is called. The
// table must therefore be used up while this window lives and before the list is sorted, filtered
// or changed.
qm::PrintedTable CQuillmereDlg::ShownTable() const
{
    qm::PrintedTable table;
    table.title = RosterTitle();
    table.filter = ShownInWords();
    for (int column = 0; column < 6; ++column)
        table.headings.emplace_back(Heading(column));
    table.rows = static_cast<std::size_t>(m_listStudents.GetItemCount());
    table.cell = [this](std::size_t row, int column, std::string& text) {
        char cell[64];
        FormatCell(PositionOfRow(static_cast<int>(row)), column, cell, sizeof cell);
        text.assign(cell);
    };
    return table;
}

void CQuillmereDlg::OnPrint()
{
    qm::PrintTable(this, ShownTable());
}

void CQuillmereDlg::OnExportPdf()
{
    CFileDialog dialog(FALSE, "pdf", "students.pdf", 0, kPdfFilter, this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName().Bytes();
    // This check comes before the writer is given the path, because a PDF written there would
    // replace the students' data.
    if (IsRosterOwnFile(g_store.Place(), path)) {
        const std::string message = "The list could not be saved as PDF: \"" + path + "\" is Quillmere's own roster file.";
        MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    const qm::PrintedTable table = ShownTable();
    qm::PdfOutcome outcome;
    {
        // The inner block takes the progress dialog down before a message box can open. What
        // SetProgress returns is passed back to the writer after each report.
        CProgressDialog progress(this, ("Writing " + path + "…").c_str());
        outcome = qm::WriteTablePdf(table, path, [&progress](double done) { return progress.SetProgress(done); });
    }
    // A cancelled export is the user's own choice, so only a failure is told.
    if (!outcome.written && !outcome.cancelled) {
        const std::string message = "The list could not be saved as PDF: " + outcome.error + ".";
        MessageBox(message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    }
}
