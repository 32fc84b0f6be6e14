// This puts a table of rows on paper: printed through the desktop's print dialog (with a
// preview when it is short enough to draw whole in memory) or written to a PDF file without a
// printer. Pages are drawn and handed on one at a time, so a table of any length takes little
// memory.
#pragma once

#include "platform/Wnd.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPageSize;

namespace qm {

struct PrintedTable {
    std::string title;   // The header line starts with these bytes (what the table is of).
    std::string filter;  // These bytes tell in words which rows and in what order.
    std::vector<std::string> headings;
    std::size_t rows = 0;
    // Writes the text of one cell into text, as bytes (shown as CString shows them).
    std::function<void(std::size_t row, int column, std::string& text)> cell;
};

// TablePages lays a table out on the pages of one device: the columns fitted to the page's width,
// the headings on every page, a header line (title, filter, date) and "Page N of M" at the foot.
class TablePages {
public:
    // Measures the columns on the device; when turnPage, lays the page on its side if the
    // columns need it (the device's page layout is changed before anything is painted).
    TablePages(const PrintedTable& table, QPagedPaintDevice& device, bool turnPage = true);
    ~TablePages();
    TablePages(const TablePages&) = delete;
    TablePages& operator=(const TablePages&) = delete;

    int PageCount() const { return m_pages; }
    std::size_t RowsPerPage() const { return m_rowsPerPage; }
    // Paints every page, starting a new one on the device between them. It returns false once
    // progress (told the fraction done after each page) says to stop.
    bool Paint(QPainter& painter, const std::function<bool(double)>& progress = {}) const;
    void PaintPage(QPainter& painter, int page) const;

private:
    // A cell's text is laid out once, for every page that shows it again.
    struct Shaped;
    struct ShapedText;
    struct ShapedPiece;
    const ShapedText& Shape(std::size_t column, const std::string& text) const;
    // Puts the text together from the glyphs of its words; it returns false when it cannot be.
    bool Compose(std::size_t column, const std::string& text) const;
    const ShapedPiece& Piece(const std::string& bytes) const;

    const PrintedTable& m_table;
    QPagedPaintDevice& m_device;
    double m_unit;  // A point takes this many device units.
    std::vector<double> m_widths;
    double m_width = 0, m_height = 0;
    double m_rowHeight = 0, m_top = 0;
    std::size_t m_rowsPerPage = 1;
    int m_pages = 1;
    std::string m_date;
    std::unique_ptr<Shaped> m_shaped;
};

// Returns A4, or Letter where the user's locale uses it.
QPageSize LocalePageSize();

// Writes the table to a PDF file at path (a new file is made private, 0600; one that is there
// keeps its mode), through a file beside it that replaces it only once whole. Nothing is left
// at path when writing fails or progress says to stop.
struct PdfOutcome {
    bool written = false;
    bool cancelled = false;
    std::string error;  // The reason for a failure goes here.
};
PdfOutcome WriteTablePdf(const PrintedTable& table, const std::string& path, const std::function<bool(double)>& progress = {});

// Opens the print dialog for the table over owner: with a preview for a table of up to
// kMostPreviewPages, else straight to the print dialog, after saying why. A progress box with
// Cancel follows the printing.
constexpr int kMostPreviewPages = 500;
void PrintTable(CWnd* owner, const PrintedTable& table);

}  // namespace qm
