/*
 * Draws bar charts and histograms, on screen or into a PNG or SVG file, and shows each beside a
 * table of its numbers. ChartPainter does the drawing for both the views and the saved picture,
 * which differ only in the painter and area they pass. Charts enter through CChartWindow::Show,
 * which gives each to a view and a table and keeps the set for saving; Raise sizes a hidden window
 * from that content, so Show comes first. Closing hides the window and then runs the owner's
 * callback, while the destructor of CChartWindow deletes it.
 */
#include "platform/ChartWindow.h"

#include "platform/App.h"
#include "platform/CString.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// Returns a scale's step for values up to top: 1, 2 or 5 times a power of ten, four to ten of them.
double ScaleStep(double top)
{
    // The logarithm below needs a positive value, so an all-zero chart gets a step of 1.
    if (top <= 0)
        return 1;
    // For a top of 37 the power is 1, and the steps 1 and 2 would need more than ten lines, so 5
    // is taken. For a top of 3 the loop finds 0.5, which is raised to 1 because the numbers are
    // printed without decimals and would otherwise repeat.
    const double power = std::pow(10.0, std::floor(std::log10(top / 4)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (top / (m * power) <= 10)
            return std::max(1.0, m * power);
    return std::max(1.0, 10 * power);
}

QString Number(double value)
{
    return QString::number(value, 'f', 0);  // Counts are whole numbers, the same in every locale.
}

}  // namespace

void ChartPainter::Paint(QPainter& painter, const QRectF& area) const
{
    painter.save();
    const QFont font = painter.font();
    // The metrics are taken for the painter's own device, so that the layout fits the text on a
    // screen, an image or an SVG alike.
    const QFontMetricsF metrics(font, painter.device());
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     BytesToDisplay(m_chart.title));
    painter.setFont(font);
    // The title takes one and a half line heights; ChartView::sizeHint allows for them.
    const QRectF rest = area.adjusted(0, metrics.height() * 1.5, 0, 0);
    if (m_chart.kind == Chart::Kind::Bars)
        PaintBars(painter, rest);
    else
        PaintHistogram(painter, rest);
    painter.restore();
}

// Each row holds a right-aligned label, a bar and its value. The labels are read at the index of
// the values, so a chart needs at least as many labels as values.
void ChartPainter::PaintBars(QPainter& painter, const QRectF& area) const
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const std::size_t n = m_chart.values.size();
    if (n == 0)
        return;
    const double top = *std::max_element(m_chart.values.begin(), m_chart.values.end());
    double labelWidth = 0;
    for (const std::string& label : m_chart.labels)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(BytesToDisplay(label)));
    // Long labels may take a third of the width at most and are elided when drawn, so that the
    // bars keep their room.
    labelWidth = std::min(labelWidth, area.width() / 3) + metrics.averageCharWidth();
    // The number stands after its bar, so the longest bar has to leave space for the largest
    // value's text.
    const double valueWidth = metrics.horizontalAdvance(Number(top)) + metrics.averageCharWidth();
    const double barRoom = std::max(1.0, area.width() - labelWidth - valueWidth);
    // Rows are 1.6 lines high and are squeezed only when the area is too low for all of them. The
    // factor matches the 8 / 5 in ChartView::sizeHint, so change the two together.
    const double pitch = std::min(area.height() / static_cast<double>(n), metrics.height() * 1.6);
    const QColor bar = QApplication::palette().color(QPalette::Highlight);
    for (std::size_t i = 0; i < n; ++i) {
        const double y = area.top() + pitch * static_cast<double>(i);
        const QRectF row(area.left(), y, labelWidth, pitch);
        painter.drawText(
            row.adjusted(0, 0, -metrics.averageCharWidth(), 0), Qt::AlignRight | Qt::AlignVCenter,
            metrics.elidedText(BytesToDisplay(m_chart.labels[i]), Qt::ElideRight, row.width() - metrics.averageCharWidth()));
        // With 300 pixels of room and a top of 40, a value of 10 gets a bar of 75. When all the
        // values are zero the bars have no length, and the test avoids dividing by zero.
        const double length = top > 0 ? barRoom * m_chart.values[i] / top : 0;
        const QRectF shape(area.left() + labelWidth, y + pitch * 0.15, length, pitch * 0.7);
        painter.fillRect(shape, bar);
        painter.drawText(QRectF(shape.right() + metrics.averageCharWidth() / 2, y, valueWidth, pitch),
                         Qt::AlignLeft | Qt::AlignVCenter, Number(m_chart.values[i]));
    }
}

// Columns stand side by side without gaps over a scale that starts at zero. As with the bars, each
// value needs a label at its index.
void ChartPainter::PaintHistogram(QPainter& painter, const QRectF& area) const
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const std::size_t n = m_chart.values.size();
    if (n == 0)
        return;
    const double top = *std::max_element(m_chart.values.begin(), m_chart.values.end());
    const double step = ScaleStep(top);
    // The scale ends on a whole step at or above the largest value: a top of 37 with a step of 5
    // gives 40. It is at least one step, so the divisions by it below hold for an all-zero chart
    // too.
    const double scaleTop = std::max(step, std::ceil(top / step) * step);
    const double scaleWidth = metrics.horizontalAdvance(Number(scaleTop)) + metrics.averageCharWidth();
    // Half a line stays free above the plot for the upper half of the topmost number, and one and
    // a half lines below it for the column labels.
    const QRectF plot(area.left() + scaleWidth, area.top() + metrics.height() / 2, area.width() - scaleWidth,
                      area.height() - metrics.height() * 2);
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    // The scale has a faint line at each step, its number on the left.
    const QColor faint = QApplication::palette().color(QPalette::Mid);
    // Half a step of slack keeps the topmost line even if the repeated addition ends slightly
    // above scaleTop.
    for (double v = 0; v <= scaleTop + step / 2; v += step) {
        const double y = plot.bottom() - plot.height() * v / scaleTop;
        painter.save();
        painter.setPen(faint);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.restore();
        painter.drawText(
            QRectF(area.left(), y - metrics.height() / 2, scaleWidth - metrics.averageCharWidth() / 2, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, Number(v));
    }
    const double width = plot.width() / static_cast<double>(n);
    const QColor bar = QApplication::palette().color(QPalette::Highlight);
    double labelWidth = 0;
    // Only the part before the en dash is measured, because only that part is drawn: "10–19" is
    // shown as "10".
    for (const std::string& label : m_chart.labels)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(BytesToDisplay(label).section(QChar(0x2013), 0, 0)));
    // A label goes under every few columns, as many as have room.
    const std::size_t every =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((labelWidth + metrics.averageCharWidth() * 2) / width)));
    for (std::size_t i = 0; i < n; ++i) {
        const double h = plot.height() * m_chart.values[i] / scaleTop;
        const QRectF shape(plot.left() + width * static_cast<double>(i), plot.bottom() - h, width, h);
        painter.fillRect(shape, bar);
        if (h > 0) {
            painter.save();
            painter.setPen(QApplication::palette().color(QPalette::Base));
            painter.drawLine(shape.topLeft(), shape.bottomLeft());  // This sets the columns apart, touching.
            painter.restore();
        }
        // With labels 30 wide, characters 6 wide and columns 10 wide, (30 + 12) / 10 rounds up to
        // 5, so columns 0, 5, 10 and so on are labelled.
        if (i % every == 0) {
            // A range's low end goes under the column's left edge, a single value under its middle.
            const QString whole = BytesToDisplay(m_chart.labels[i]);
            const QString label = whole.section(QChar(0x2013), 0, 0);
            // Equal lengths mean that the label had no dash and so names a single value.
            const double x = label.size() == whole.size() ? shape.center().x() : shape.left();
            // The box is twice the widest label and centred on x, so no label is cut off.
            painter.drawText(QRectF(x - labelWidth, plot.bottom() + 2, labelWidth * 2, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, label);
        }
    }
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
}

namespace {

// This view shows one chart on screen, as the painter draws it.
class ChartView final : public QWidget {
public:
    explicit ChartView(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); }
    void SetChart(Chart chart)
    {
        m_chart = std::move(chart);
        setAccessibleName(BytesToDisplay(m_chart.title));
        setAccessibleDescription(QStringLiteral("Chart; the table beside it holds the same numbers."));
        // The size hint depends on the kind of chart and its number of bars, so the layout has to
        // ask for it again.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics m(font());
        // Bars need 1.6 lines each and two more for the title and margins: 20 bars give 34 lines.
        // A histogram's height does not depend on its columns, and neither kind goes below 12
        // lines.
        const int lines = m_chart.kind == Chart::Kind::Bars ? static_cast<int>(m_chart.values.size()) * 8 / 5 + 2 : 14;
        return {m.averageCharWidth() * 56, m.height() * std::max(lines, 12)};
    }
    // The hint is never lower than the bars need, so that a window too small for them scrolls.
    QSize minimumSizeHint() const override { return {QFontMetrics(font()).averageCharWidth() * 36, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font());
        ChartPainter(m_chart).Paint(painter, QRectF(rect()).adjusted(4, 4, -4, -4));
    }

private:
    Chart m_chart;
};

// This shows the chart's numbers as a table, read by screen readers and copied as tab-separated lines.
class NumbersTable final : public QTableWidget {
public:
    explicit NumbersTable(QWidget* parent) : QTableWidget(parent)
    {
        setEditTriggers(NoEditTriggers);
        setSelectionBehavior(SelectRows);
        setSelectionMode(ExtendedSelection);
        setContextMenuPolicy(Qt::ActionsContextMenu);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 4 / 3);
        horizontalHeader()->setStretchLastSection(false);
        auto* copy = new QAction(QStringLiteral("&Copy"), this);
        copy->setShortcut(QKeySequence::Copy);
        // The window can hold several tables with the same shortcuts. Limiting them to the focused
        // widget keeps them from being ambiguous.
        copy->setShortcutContext(Qt::WidgetShortcut);
        connect(copy, &QAction::triggered, this, &NumbersTable::Copy);
        addAction(copy);
        auto* all = new QAction(QStringLiteral("Select &All"), this);
        all->setShortcut(QKeySequence::SelectAll);
        all->setShortcutContext(Qt::WidgetShortcut);
        connect(all, &QAction::triggered, this, &QTableWidget::selectAll);
        addAction(all);
    }
    void SetTable(const Chart& chart)
    {
        setAccessibleName(BytesToDisplay(chart.title));
        setColumnCount(static_cast<int>(chart.headings.size()));
        QStringList headings;
        for (const std::string& h : chart.headings)
            headings << BytesToDisplay(h);
        setHorizontalHeaderLabels(headings);
        setRowCount(static_cast<int>(chart.table.size()));
        for (int r = 0; r < rowCount(); ++r) {
            const std::vector<std::string>& row = chart.table[static_cast<std::size_t>(r)];
            for (int c = 0; c < columnCount() && c < static_cast<int>(row.size()); ++c) {
                QTableWidgetItem* cell = item(r, c);
                // Cells are created once and get new text on later calls. The table owns them
                // after setItem, and their alignment depends on the column alone, so it is set
                // only here.
                if (!cell) {
                    cell = new QTableWidgetItem;
                    cell->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
                    setItem(r, c, cell);
                }
                cell->setText(BytesToDisplay(row[static_cast<std::size_t>(c)]));
            }
        }
        resizeColumnsToContents();
    }
    // Returns the selected rows (every row when none is), with the headings first.
    QString Text() const
    {
        QStringList lines;
        QStringList headings;
        for (int c = 0; c < columnCount(); ++c)
            headings << horizontalHeaderItem(c)->text();
        lines << headings.join(QLatin1Char('\t'));
        // Rows are selected whole, so asking for each row's selection below is enough.
        const bool any = selectionModel() && selectionModel()->hasSelection();
        for (int r = 0; r < rowCount(); ++r) {
            if (any && !selectionModel()->isRowSelected(r, {}))
                continue;
            QStringList cells;
            // A cell that was never filled gives an empty text, so that the later columns keep
            // their place in the line.
            for (int c = 0; c < columnCount(); ++c)
                cells << (item(r, c) ? item(r, c)->text() : QString());
            lines << cells.join(QLatin1Char('\t'));
        }
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    void Copy() const { QGuiApplication::clipboard()->setText(Text()); }

protected:
    // The view's own Ctrl+C would copy the current cell alone.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            Copy();
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }

public:
    QSize sizeHint() const override
    {
        // The width always includes the vertical scroll bar, so that it does not cover a column
        // when there are more than the 12 rows shown at once.
        int width = frameWidth() * 2 + verticalScrollBar()->sizeHint().width();
        for (int c = 0; c < columnCount(); ++c)
            width += columnWidth(c);
        const int rows = std::min(rowCount(), 12);
        return {width,
                frameWidth() * 2 + horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize()};
    }
    // The table cannot be squeezed below its hint; in a small window the surrounding scroll area
    // scrolls instead.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

class CChartWindow::Window final : public QDialog {
public:
    // The callback is called without a test, so it must not be empty.
    Window(QWidget* owner, const QString& caption, std::function<void()> closed) : QDialog(owner), m_closed(std::move(closed))
    {
        setWindowFlag(Qt::Window);
        setWindowFlag(Qt::WindowMinMaxButtonsHint);
        setWindowTitle(caption);
        setModal(false);
        auto* layout = new QVBoxLayout(this);
        m_summary = new QLabel(this);
        m_summary->setTextFormat(Qt::PlainText);
        layout->addWidget(m_summary);
        auto* scroll = new QScrollArea(this);
        // The content grows with the window but does not shrink below its minimum size; from there
        // on the area scrolls.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* charts = new QWidget(scroll);
        m_grid = new QGridLayout(charts);
        // Extra width goes to the charts, while the tables keep the width of their columns.
        m_grid->setColumnStretch(0, 1);
        scroll->setWidget(charts);
        layout->addWidget(scroll, 1);
        auto* buttons = new QDialogButtonBox(this);
        QPushButton* save = buttons->addButton(QStringLiteral("Save as &Picture…"), QDialogButtonBox::ActionRole);
        QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
        connect(save, &QPushButton::clicked, this, [this] { AskAndSave(); });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(buttons);
        m_buttons = buttons;
        // Closing is told once this event is over, so that the owner may destroy the window then.
        connect(this, &QDialog::finished, this, [this] {
            // The timer is bound to this window, so the call is dropped if the window is destroyed
            // before it runs.
            QTimer::singleShot(0, this, [this] {
                // The local copy keeps the function alive while it runs, even if it destroys the
                // window and m_closed with it.
                const std::function<void()> tell = m_closed;  // This window may go with it.
                tell();
            });
        });
    }

    // May be called again with new numbers. Index i means the same chart in m_views, m_tables,
    // m_charts and the grid's rows; existing widgets are reused, and only missing ones are added.
    void Show(const QString& summary, std::vector<Chart> charts)
    {
        m_summary->setText(summary);
        while (m_views.size() < charts.size()) {
            const int row = static_cast<int>(m_views.size());
            m_views.push_back(new ChartView(m_grid->parentWidget()));
            m_tables.push_back(new NumbersTable(m_grid->parentWidget()));
            m_grid->addWidget(m_views.back(), row, 0);
            m_grid->addWidget(m_tables.back(), row, 1);
        }
        for (std::size_t i = 0; i < charts.size(); ++i) {
            m_tables[i]->SetTable(charts[i]);
            m_views[i]->SetChart(charts[i]);
        }
        // The move comes last because the loop above still reads the charts.
        m_charts = std::move(charts);
    }

    // Makes room for every chart and table at once, as far as the screen has it.
    void ResizeToContents()
    {
        const QSize charts = m_grid->parentWidget()->sizeHint();
        const int spacing = layout()->spacing();
        const QMargins margins = layout()->contentsMargins();
        // The scroll bar's extent is added so that a vertical bar does not take width from the
        // content. The two spacings are those between the summary, the scroll area and the
        // buttons.
        QSize size(charts.width() + margins.left() + margins.right() + style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                   charts.height() + m_summary->sizeHint().height() + m_buttons->sizeHint().height() + spacing * 2 +
                       margins.top() + margins.bottom());
        // On a screen with 1920 × 1040 available, the window gets at most 1728 × 936.
        if (const QScreen* on = screen())
            size = size.boundedTo(on->availableGeometry().size() * 9 / 10);
        resize(size);
    }

    // Paints the charts one under another, as a picture of width × the height they need.
    void PaintPicture(QPainter& painter, const QSize& size) const
    {
        // A new QImage has undefined pixels, so the background must be filled before anything is
        // drawn. White and black are fixed here, but the painter still takes the bars' colour from
        // the application's palette.
        painter.fillRect(QRect(QPoint(), size), Qt::white);
        painter.setPen(Qt::black);
        painter.setFont(font());
        // Two charts in a height of 720 get 360 each: with the margin of 12 they span 12 to 348
        // and 372 to 708. Counting at least one chart avoids a division by zero.
        const double each = static_cast<double>(size.height()) / static_cast<double>(std::max<std::size_t>(1, m_charts.size()));
        for (std::size_t i = 0; i < m_charts.size(); ++i)
            ChartPainter(m_charts[i])
                .Paint(painter, QRectF(12, 12 + each * static_cast<double>(i), size.width() - 24, each - 24));
    }
    QSize PictureSize() const
    {
        const QFontMetrics m(font());
        return {m.averageCharWidth() * 80, m.height() * 18 * static_cast<int>(std::max<std::size_t>(1, m_charts.size()))};
    }

    // The name alone decides the format: one ending in .svg, in any case, is written as SVG, and
    // everything else as PNG, whatever its extension. Returns false when the file cannot be
    // written.
    bool SavePicture(const QString& path) const
    {
        const QSize size = PictureSize();
        if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
            QSvgGenerator svg;
            svg.setFileName(path);
            svg.setSize(size);
            svg.setViewBox(QRect(QPoint(), size));
            svg.setTitle(windowTitle());
            QPainter painter;
            if (!painter.begin(&svg))
                return false;
            PaintPicture(painter, size);
            return painter.end();
        }
        // The inner block ends the painter before the image is saved.
        QImage image(size, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            PaintPicture(painter, size);
        }
        return image.save(path, "PNG");
    }

    // These pointers do not own the tables; the grid's parent widget does, as it does the views.
    std::vector<NumbersTable*> m_tables;

private:
    void AskAndSave()
    {
        CFileDialog dialog(FALSE, "png", "statistics.png", 0, "PNG image (*.png)|*.png|SVG image (*.svg)|*.svg|All files (*)|*|");
        if (dialog.DoModal() != IDOK)
            return;
        const std::string path = dialog.GetPathName().Bytes();
        if (!SavePicture(QFile::decodeName(path.c_str())))
            ShowMessageBox(this, "The picture could not be saved as \"" + path + "\".", AfxGetAppName(), MB_OK | MB_ICONWARNING);
    }

    std::function<void()> m_closed;
    QLabel* m_summary;
    QGridLayout* m_grid;
    QDialogButtonBox* m_buttons;
    std::vector<ChartView*> m_views;
    // The charts last shown, kept for PaintPicture.
    std::vector<Chart> m_charts;
};

// The window becomes a child of the owner's widget and is destroyed with it; without an owner it
// stands alone.
CChartWindow::CChartWindow(CWnd* owner, const std::string& caption, std::function<void()> closed)
    : m_window(new Window(owner ? owner->GetSafeHwnd() : nullptr, BytesToDisplay(caption), std::move(closed)))
{
}

CChartWindow::~CChartWindow()
{
    delete m_window.data();  // The window is deleted here unless its owner's window took it along.
}

void CChartWindow::Show(const std::string& summary, std::vector<Chart> charts)
{
    m_window->Show(BytesToDisplay(summary), std::move(charts));
}

void CChartWindow::Raise()
{
    // Only a hidden window is resized, so one that is already open keeps the size the user gave
    // it.
    if (!m_window->isVisible())
        m_window->ResizeToContents();
    m_window->show();
    // Showing a window that is already visible does not bring it forward, so it is raised and
    // activated as well.
    m_window->raise();
    m_window->activateWindow();
}

bool CChartWindow::SavePicture(const std::string& path) const
{
    return m_window->SavePicture(QFile::decodeName(path.c_str()));
}

QWidget* CChartWindow::Widget() const
{
    return m_window.data();
}

}  // namespace qm
