/*
 * Lays out a table of text cells as numbered pages and sends them to a PDF file or a printer. The
 * constructor of TablePages measures the cells on the device and settles column widths, row height
 * and page count; Paint then draws the pages from these, so the device's resolution and paper must
 * be set before the object is made. Shape finds a cell's glyphs through caches that outlive the
 * page. WriteTablePdf paints into a temporary file that takes the wanted name only once it is
 * whole, while PrintTable shows a preview or, for a long list, goes to the print dialog.
 */
#include "platform/TablePrint.h"

#include "platform/CString.h"
#include "platform/ProgressDialog.h"

#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace qm {
namespace {

constexpr double kBodyPoints = 9;
constexpr double kSmallPoints = 8;
constexpr double kGapPoints = 8;             // Two columns keep this gap between them.
constexpr std::size_t kMeasuredRows = 2000;  // The widths come from this many first rows and as many more over the rest.
constexpr int kPdfResolution = 720;          // A point takes ten units.
constexpr QMarginsF kMarginsMm{15, 15, 15, 15};
constexpr std::size_t kMostShapedTexts = 10'000;  // A column keeps at most this many shaped texts for the pages after.

// Starts from the application's font, so only the size and weight are settled here.
QFont FontOf(double points, bool bold = false)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Returns widths that fit room: narrow columns keep theirs, and the wide ones are cut to one
// width, the widest that lets them all fit.
std::vector<double> FitWidths(std::vector<double> widths, double room)
{
    // Widths that fit come back unchanged: a narrow table is not stretched over the page.
    if (std::accumulate(widths.begin(), widths.end(), 0.0) <= room)
        return widths;
    std::vector<double> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    double narrow = 0;
    double cap = room / static_cast<double>(widths.size());
    // Going from the narrowest up, each column keeps its width until the rest, all cut to the
    // current one, would fill the room. For widths 20, 90, 100 and room 150, 20 is kept (3 × 20 <
    // 150); at 90, 20 + 2 × 90 passes 150, so the cap is (150 - 20) / 2 = 65 and the result is 20,
    // 65, 65.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const double left = static_cast<double>(sorted.size() - i);
        if (narrow + sorted[i] * left >= room) {
            cap = (room - narrow) / left;
            break;
        }
        narrow += sorted[i];
    }
    for (double& w : widths)
        w = std::min(w, cap);
    return widths;
}

// Returns the text, cut with "…" to fit width.
QString Fitted(const QFontMetricsF& metrics, const QString& text, double width)
{
    // Most texts are short enough to need no measuring.
    if (static_cast<double>(text.size()) * metrics.maxWidth() <= width || metrics.horizontalAdvance(text) <= width)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, width);
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

}  // namespace

// Shaping a text is most of the cost of drawing it, and the same ages, GPAs, places and names
// come back row after row: a text is laid out once and kept for the pages after.
struct TablePages::ShapedText {
    QList<QGlyphRun> runs;
    // The runs are placed from the top of their line, so drawing on a baseline takes this off
    // again.
    double ascent = 0;
};
// A text of simple scripts is put together from its words (and a number from its characters)
// where each is one glyph run of one font: the words come back far more often than whole
// names, and no script there joins across a space.
struct TablePages::ShapedPiece {
    bool simple = false;  // The piece is one run of one font, of characters that need no joining.
    QGlyphRun run;
    double advance = 0, ascent = 0;
};
// The caches sit behind m_shaped, so the const painting methods can fill them.
struct TablePages::Shaped {
    QFont font;
    // There is one map per column, keyed by the uncut text, because columns of different widths
    // may cut the same text differently.
    std::vector<std::unordered_map<std::string, ShapedText>> columns;
    // Pieces are never cut, so all columns share them.
    std::unordered_map<std::string, ShapedPiece> pieces;
    // Each call of Compose() writes over this one.
    ShapedText composed;
};

// The destructor stands here, where Shaped is a complete type, as the unique_ptr that owns it
// needs.
TablePages::~TablePages() = default;

namespace {
// Numbers are put together from these characters, so twelve pieces (ten digits, point and minus)
// serve every GPA or age instead of one piece per number.
bool IsNumeral(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-';
}
}  // namespace

// Returns the shaped piece for a word or character, shaping it on first use. A piece that turns
// out not to be simple is kept as well, so its word is not tried again. The reference holds until
// a later call empties the full map.
const TablePages::ShapedPiece& TablePages::Piece(const std::string& bytes) const
{
    auto& pieces = m_shaped->pieces;
    if (const auto found = pieces.find(bytes); found != pieces.end())
        return found->second;
    // The map is emptied whole when full, before the new piece goes in, so the reference returned
    // below stays good.
    if (pieces.size() >= kMostShapedTexts)
        pieces.clear();
    ShapedPiece piece;
    const QString text = BytesToDisplay(bytes);
    // Below U+0590 lie Latin, Greek, Cyrillic and their marks, which join nothing across a space.
    piece.simple = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x0590; });
    if (piece.simple) {
        // No width is set on the line, so a piece is never broken, and its measures are read after
        // endLayout() has finished it.
        QTextLayout layout(text, m_shaped->font, &m_device);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        piece.simple = runs.size() == 1;
        if (piece.simple) {
            piece.run = runs.front();
            piece.advance = line.naturalTextWidth();
            piece.ascent = line.ascent();
        }
    }
    return pieces.emplace(bytes, std::move(piece)).first->second;
}

// Joins the cached pieces of text into one glyph run in m_shaped->composed. On false that run may
// be half changed and must not be used; Shape() then lays the text out as a whole.
bool TablePages::Compose(std::size_t column, const std::string& text) const
{
    QList<quint32> glyphs;
    QList<QPointF> positions;
    ShapedText& whole = m_shaped->composed;
    whole.runs.resize(1);
    QRawFont font;
    double x = 0;
    // Adds a piece's glyphs, moved right by x. A glyph run holds a single font, so a piece in
    // another font, such as a fallback for a missing character, ends the attempt. The first piece
    // gives the ascent for all.
    const auto append = [&](const ShapedPiece& piece) {
        if (!piece.simple || (!glyphs.isEmpty() && piece.run.rawFont() != font))
            return false;
        if (glyphs.isEmpty()) {
            font = piece.run.rawFont();
            whole.ascent = piece.ascent;
        }
        glyphs.append(piece.run.glyphIndexes());
        for (const QPointF& at : piece.run.positions())
            positions.append(at + QPointF(x, 0));
        x += piece.advance;
        return true;
    };
    std::string one(1, ' ');
    // "Ann 3.9" becomes the piece "Ann", a space, then "3", "." and "9". The condition allows
    // start to equal the size, where a text ending in a space yields one last empty word, which
    // adds nothing.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        const std::string_view word(text.data() + start, space - start);
        if (!word.empty() && std::all_of(word.begin(), word.end(), IsNumeral)) {
            for (const char c : word)
                if (!append(Piece(one.assign(1, c))))
                    return false;
        } else if (!word.empty() && !append(Piece(std::string(word)))) {
            return false;
        }
        // A space adds no glyph, only its advance; several in a row each add theirs.
        if (space < text.size())
            x += Piece(" ").advance;
        start = space + 1;
    }
    // A text of spaces alone has no glyphs and is also left to Shape(). The limit is the same one
    // that Shape() passes to Fitted().
    if (glyphs.isEmpty() || x > m_widths[column] - kGapPoints * m_unit)
        return false;  // The text is cut to fit, as any text is.
    whole.runs.front().setRawFont(font);
    whole.runs.front().setGlyphIndexes(glyphs);
    whole.runs.front().setPositions(positions);
    return true;
}

// Returns the glyphs for a cell, cut to its column. The reference is good only until the next
// call, which may overwrite the composed text or empty the column's map, so the caller draws it at
// once.
const TablePages::ShapedText& TablePages::Shape(std::size_t column, const std::string& text) const
{
    auto& known = m_shaped->columns[column];
    if (const auto found = known.find(text); found != known.end())
        return found->second;
    // A composed text is not stored in the column's map: its pieces are cached, and joining them
    // again is cheap. The map holds only texts that Compose() turned down.
    if (Compose(column, text))
        return m_shaped->composed;
    if (known.size() >= kMostShapedTexts)
        known.clear();
    const QFontMetricsF metrics(m_shaped->font, &m_device);
    QTextLayout layout(Fitted(metrics, BytesToDisplay(text), m_widths[column] - kGapPoints * m_unit), m_shaped->font, &m_device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return known.emplace(text, ShapedText{layout.glyphRuns(), line.ascent()}).first->second;
}

// Everything that Paint() needs is fixed here, in device units: m_unit is the units in a point,
// 720 / 72 = 10 for the PDF. The date is taken once, so a run past midnight shows one date on
// every page.
TablePages::TablePages(const PrintedTable& table, QPagedPaintDevice& device, bool turnPage)
    : m_table(table), m_device(device), m_unit(device.logicalDpiY() / 72.0),
      m_date(QLocale().toString(QDate::currentDate(), QLocale::LongFormat).toStdString()), m_shaped(std::make_unique<Shaped>())
{
    m_shaped->font = FontOf(kBodyPoints);
    m_shaped->columns.resize(table.headings.size());
    const QFontMetricsF body(FontOf(kBodyPoints), &device);
    const QFontMetricsF heading(FontOf(kBodyPoints, true), &device);
    const QFontMetricsF small(FontOf(kSmallPoints), &device);

    const std::size_t columns = table.headings.size();
    std::vector<double> natural(columns);
    for (std::size_t c = 0; c < columns; ++c)
        natural[c] = heading.horizontalAdvance(BytesToDisplay(table.headings[c]));
    std::string text;
    const auto measure = [&](std::size_t row) {
        for (std::size_t c = 0; c < columns; ++c) {
            table.cell(row, static_cast<int>(c), text);
            natural[c] = std::max(natural[c], body.horizontalAdvance(BytesToDisplay(text)));
        }
    };
    // Of 10,000 rows the first 2,000 are measured, then every fifth (8,000 / 2,000 + 1 = 5), and
    // the last. The added 1 keeps the step above zero and the second part within kMeasuredRows. A
    // wider text in a row passed over is cut when drawn.
    const std::size_t first = std::min(table.rows, kMeasuredRows);
    for (std::size_t row = 0; row < first; ++row)
        measure(row);
    if (table.rows > first) {
        for (std::size_t row = first; row < table.rows; row += (table.rows - first) / kMeasuredRows + 1)
            measure(row);
        measure(table.rows - 1);
    }
    // The gap is part of the column's width, so each place that fits a text takes it off again.
    for (double& w : natural)
        w += kGapPoints * m_unit;

    const int resolution = device.logicalDpiX();
    // The page is laid on its side only if the columns do not fit it upright. The width is taken
    // from an upright copy of the layout, so the orientation the device arrives with does not sway
    // the choice.
    if (turnPage) {
        QPageLayout upright = device.pageLayout();
        upright.setOrientation(QPageLayout::Portrait);
        const double needed = std::accumulate(natural.begin(), natural.end(), 0.0);
        device.setPageOrientation(needed > upright.paintRectPixels(resolution).width() ? QPageLayout::Landscape
                                                                                       : QPageLayout::Portrait);
    }
    // This is read after any turn, which swaps width and height, and it leaves out the margins.
    const QRect paint = device.pageLayout().paintRectPixels(resolution);
    m_width = paint.width();
    m_height = paint.height();
    m_widths = FitWidths(std::move(natural), m_width);

    m_rowHeight = body.height() * 1.3;
    // The header line takes two small line heights and the headings 1.35 rows. PaintPage() uses
    // the same two heights and draws the rule at 1.05 rows, so these figures change together.
    m_top = small.height() * 2 + m_rowHeight * 1.35;
    const double foot = small.height() * 2;
    // At least one row goes on a page, however short the paper, which also keeps the next division
    // from dividing by zero.
    m_rowsPerPage = static_cast<std::size_t>(std::max(1.0, std::floor((m_height - m_top - foot) / m_rowHeight)));
    // The division rounds up: 100 rows at 45 a page give (100 + 44) / 45 = 3 pages. An empty table
    // still gets one page with its headings.
    m_pages = static_cast<int>(std::max<std::size_t>(1, (table.rows + m_rowsPerPage - 1) / m_rowsPerPage));
}

// The painter must already be active on the same device, whose first page is then open, so
// newPage() is called only from the second on. After each page progress gets the share done, and
// its false stops the run. False is also returned when a page cannot be started.
bool TablePages::Paint(QPainter& painter, const std::function<bool(double)>& progress) const
{
    for (int page = 0; page < m_pages; ++page) {
        if (page > 0 && !m_device.newPage())
            return false;
        PaintPage(painter, page);
        if (progress && !progress(static_cast<double>(page + 1) / m_pages))
            return false;
    }
    return true;
}

void TablePages::PaintPage(QPainter& painter, int page) const
{
    const QFont smallFont = FontOf(kSmallPoints), bodyFont = FontOf(kBodyPoints), headingFont = FontOf(kBodyPoints, true);
    const QFontMetricsF small(smallFont, &m_device), body(bodyFont, &m_device), heading(headingFont, &m_device);
    const double gap = kGapPoints * m_unit;
    // The pen draws the half-point rule and also gives the text its colour.
    painter.setPen(QPen(Qt::black, 0.5 * m_unit));

    // The header line has what is printed on the left, and the date on the right.
    painter.setFont(smallFont);
    const QString date = QString::fromStdString(m_date);
    const double dateWidth = small.horizontalAdvance(date);
    painter.drawText(QPointF(m_width - dateWidth, small.ascent()), date);
    const QString what = BytesToDisplay(m_table.title) + QStringLiteral("  —  ") + BytesToDisplay(m_table.filter);
    // The left text gets what the date and a gap leave, so the two never overlap.
    painter.drawText(QPointF(0, small.ascent()), Fitted(small, what, m_width - dateWidth - gap));

    const double headingTop = small.height() * 2;
    const double tableWidth = std::accumulate(m_widths.begin(), m_widths.end(), 0.0);
    painter.setFont(headingFont);
    double x = 0;
    for (std::size_t c = 0; c < m_widths.size(); ++c) {
        painter.drawText(QPointF(x, headingTop + heading.ascent()),
                         Fitted(heading, BytesToDisplay(m_table.headings[c]), m_widths[c] - gap));
        x += m_widths[c];
    }
    const double ruleY = headingTop + m_rowHeight * 1.05;
    painter.drawLine(QPointF(0, ruleY), QPointF(tableWidth, ruleY));

    painter.setFont(bodyFont);
    // With 45 rows a page, page 2 (counted from 0) starts at row 90, and end stops it at the
    // table's last row.
    const std::size_t first = static_cast<std::size_t>(page) * m_rowsPerPage;
    const std::size_t end = std::min(m_table.rows, first + m_rowsPerPage);
    std::string text;
    double baseline = m_top + body.ascent();
    for (std::size_t row = first; row < end; ++row, baseline += m_rowHeight) {
        x = 0;
        for (std::size_t c = 0; c < m_widths.size(); ++c) {
            m_table.cell(row, static_cast<int>(c), text);
            if (!text.empty()) {
                // The run's origin is the top of its line, so the ascent is taken off to set every
                // cell of the row on one baseline, whatever font it fell back to.
                const ShapedText& shaped = Shape(c, text);
                for (const QGlyphRun& run : shaped.runs)
                    painter.drawGlyphRun(QPointF(x, baseline - shaped.ascent), run);
            }
            x += m_widths[c];
        }
    }

    painter.setFont(smallFont);
    const QString foot = QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_pages);
    // The descent is left free below the baseline, so the foot stays inside the page.
    painter.drawText(QPointF((m_width - small.horizontalAdvance(foot)) / 2, m_height - small.descent()), foot);
}

QPageSize LocalePageSize()
{
    // The paper is the locale's that LC_PAPER names, unless LC_ALL names another.
    QLocale locale;
    // The first variable that is set and not empty decides, and with neither the default locale
    // stands. "en_US.UTF-8" is cut at the point to "en_US", whose territory gives Letter.
    for (const char* variable : {"LC_ALL", "LC_PAPER"})
        if (const char* name = std::getenv(variable); name && *name) {
            locale = QLocale(QString::fromLocal8Bit(name).section(QLatin1Char('.'), 0, 0));
            break;
        }
    static constexpr QLocale::Territory kLetter[] = {
        QLocale::UnitedStates,      QLocale::Canada,     QLocale::Mexico,      QLocale::Chile,
        QLocale::Colombia,          QLocale::Venezuela,  QLocale::Philippines, QLocale::CostaRica,
        QLocale::Guatemala,         QLocale::PuertoRico, QLocale::Panama,      QLocale::ElSalvador,
        QLocale::DominicanRepublic, QLocale::Nicaragua,  QLocale::Belize};
    // A territory not listed, or a locale without one such as "C", gets A4.
    const bool letter = std::find(std::begin(kLetter), std::end(kLetter), locale.territory()) != std::end(kLetter);
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

// A file already at path stays as it is until the rename, so a failure or a cancel before that
// leaves it untouched. The outcome reports one of three: written, cancelled or an error text.
PdfOutcome WriteTablePdf(const PrintedTable& table, const std::string& path, const std::function<bool(double)>& progress)
{
    PdfOutcome outcome;
    const std::size_t slash = path.rfind('/');
    // "a.pdf" gives ".", "/a.pdf" gives "/" and "/x/a.pdf" gives "/x".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    // The rename would put a plain file in the place of a device or a pipe, so such a path is
    // refused first.
    if (exists && !S_ISREG(old.st_mode)) {
        outcome.error = "\"" + path + "\" is not a plain file";
        return outcome;
    }
    // The temporary file lies in the target's own directory because rename() cannot cross file
    // systems. The call below writes the real name over the X's.
    std::string temporary = dir + "/." + base + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // The call mkostemp makes it mode 0600.
    if (fd < 0) {
        outcome.error = "could not create a new file in " + dir + " (" + ErrnoText(errno) + ")";
        return outcome;
    }
    QFile file;
    // Undoes the attempt while fd is still open; it must not be called once fd is closed. Callers
    // build the error text as the argument, so errno is read before these calls can change it.
    const auto abandon = [&](std::string error) {
        file.close();
        ::close(fd);
        ::unlink(temporary.c_str());
        outcome.error = std::move(error);
        return outcome;
    };
    // A replaced file passes on its permission bits, the mask dropping the file type; a new one
    // keeps the 0600.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0)
        return abandon("could not write " + path + " (" + ErrnoText(errno) + ")");
    // QFile leaves the descriptor open, as fsync() needs it later and the code closes it itself to
    // see the result.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return abandon("could not write " + path);
    bool whole = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QCoreApplication::applicationName());
        writer.setTitle(BytesToDisplay(table.title));
        writer.setPageLayout(QPageLayout(LocalePageSize(), QPageLayout::Portrait, kMarginsMm, QPageLayout::Millimeter));
        // This is made before the painter begins, since it may turn the page.
        const TablePages pages(table, writer);
        QPainter painter;
        if (!painter.begin(&writer))
            return abandon("could not start the PDF for " + path);
        whole = pages.Paint(painter, progress);
        painter.end();
    }
    // The empty text leaves no error, so the caller sees a cancel and not a failure.
    if (!whole) {
        abandon({});
        outcome.cancelled = true;
        return outcome;
    }
    // What QFile still buffers must reach the descriptor before fsync() can put it on disk.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return abandon("could not write " + path + " (" + file.errorString().toStdString() + ")");
    // The data goes to disk before the rename, so that after a crash the name does not stand for a
    // file with missing contents.
    if (::fsync(fd) != 0)
        return abandon("could not write " + path + " to disk (" + ErrnoText(errno) + ")");
    file.close();
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        outcome.error = "could not write " + path + " (" + ErrnoText(errno) + ")";
        return outcome;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // The error number is saved because unlink() may change it.
        const int error = errno;
        ::unlink(temporary.c_str());
        outcome.error = "could not write " + path + " (" + ErrnoText(error) + ")";
        return outcome;
    }
    // Syncing the directory makes the rename itself last through a crash. A failure here is
    // ignored, as the file already stands under its name.
    if (const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    outcome.written = true;
    return outcome;
}

void PrintTable(CWnd* owner, const PrintedTable& table)
{
    QWidget* parent = owner ? owner->GetSafeHwnd() : nullptr;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(LocalePageSize(), QPageLayout::Portrait, kMarginsMm, QPageLayout::Millimeter));
    printer.setDocName(BytesToDisplay(table.title));
    // This layout serves only to count the pages; the ones that are painted are laid out anew for
    // the paper chosen by then.
    const TablePages measured(table, printer);
    if (measured.PageCount() <= kMostPreviewPages) {
        QPrintPreviewDialog preview(&printer, parent);
        // The user may have turned the page in the preview, so the printing keeps to it.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&table](QPrinter* target) {
            // Each request lays the table out again, since the user may have changed paper or
            // margins between two of them.
            const TablePages pages(table, *target, false);
            QPainter painter(target);
            pages.Paint(painter);
        });
        preview.exec();
        return;
    }
    // Without an owner the notice is left out, and the print dialog opens all the same.
    if (owner) {
        const std::string why = "The list fills " + std::to_string(measured.PageCount()) +
                                " pages, more than a preview can show, so it goes to the print dialog without one.";
        owner->MessageBox(why.c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
    }
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog may have changed the printer or its paper, so the earlier measures no longer
    // hold.
    const TablePages pages(table, printer, false);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (owner)
            owner->MessageBox("The list could not be printed: the printer did not start.", nullptr, MB_OK | MB_ICONWARNING);
        return;
    }
    CProgressDialog progress(owner, "Printing…");
    // On a cancel the job is aborted before painter.end(), which would otherwise complete it.
    if (!pages.Paint(painter, [&progress](double done) { return progress.SetProgress(done); }))
        printer.abort();
    painter.end();
}

}  // namespace qm
