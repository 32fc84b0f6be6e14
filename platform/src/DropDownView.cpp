/*
 * Computes the whole geometry of a one-column list from one row height and the scroll bar's value,
 * which is the number of the top row. Painting, hit tests, selection and scrolling all start from
 * these two. The height is measured when first needed and dropped at a layout, a reset or a change
 * of font or style, so code that alters how rows look must go through one of these.
 * updateGeometries() derives the bar's range from the row count and the viewport, and must run
 * before a scroll to rows just added.
 */
#include "DropDownView.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qm {

namespace {
// Tells screen readers what a list view says of its row (the entries are the rows, in order).
void TellScreenReader(QAbstractItemView* view, QAccessible::Event event, const QModelIndex& row)
{
    // An invalid index comes from a cleared current row or an empty selection change, and has no
    // row to report.
    if (!QAccessible::isActive() || !row.isValid())
        return;
    QAccessibleEvent told(view, event);
    told.setChild(row.row());
    QAccessible::updateAccessibility(&told);
}
}  // namespace

DropDownView::DropDownView(QWidget* parent) : QListView(parent)
{
    // Rows are drawn exactly as wide as the viewport, so there is nothing to reach sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

int DropDownView::rows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int DropDownView::rowHeight() const
{
    // With rows present the height is at least 1, so it can be divided by. An empty list caches 0,
    // which callers must test before dividing.
    if (m_rowHeight < 0)
        m_rowHeight = rows() > 0 ? std::max(1, sizeHintForRow(0)) : 0;
    return m_rowHeight;
}

int DropDownView::visibleRows() const
{
    const int h = rowHeight();
    // A viewport of 105 pixels with rows of 20 gives 5; the sixth row, cut off, does not count.
    // The minimum of 1 keeps scrollTo() and the bar's range sensible in a viewport lower than one
    // row.
    return h > 0 ? std::max(1, viewport()->height() / h) : 1;
}

int DropDownView::pageRows() const
{
    const int h = rowHeight();
    // With 100 pixels and rows of 20 this is 99 / 20 = 4, while visibleRows() gives 5, so one row
    // stays in view across a page move.
    return h > 0 ? std::max(1, (viewport()->height() - 1) / h) : 1;
}

int DropDownView::firstRow() const
{
    return verticalScrollBar()->value();
}

QModelIndex DropDownView::rowIndex(int row) const
{
    // The model is not checked here: callers pass only rows below rows(), which is 0 when there is
    // no model.
    return model()->index(row, modelColumn(), rootIndex());
}

QRect DropDownView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || index.column() != modelColumn())
        return {};
    const int h = rowHeight();
    // The result may lie outside the viewport: with rows of 20 and row 10 at the top, row 8 gets y
    // = -40.
    return QRect(0, (index.row() - firstRow()) * h, viewport()->width(), h);
}

QModelIndex DropDownView::indexAt(const QPoint& point) const
{
    const int h = rowHeight();
    if (h <= 0 || point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    // With rows of 20 and row 10 at the top, y = 45 is 2 rows down, row 12. A point below the last
    // row gives an invalid index.
    const int row = firstRow() + point.y() / h;
    return row < rows() ? rowIndex(row) : QModelIndex();
}

void DropDownView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    updateGeometries();  // The range may not know of the latest rows yet.
    const int row = index.row();
    const int visible = visibleRows();
    int top = firstRow();
    // With 5 visible rows from row 10, EnsureVisible leaves rows 10 to 14 alone; row 20 moves the
    // top to 20 - 5 + 1 = 16 and becomes the last whole row.
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + visible)
            top = row - visible + 1;
        break;
    case PositionAtTop: top = row; break;
    case PositionAtBottom: top = row - visible + 1; break;
    case PositionAtCenter: top = row - visible / 2; break;
    }
    // The bar clamps the value to its range, so a top below 0 or past the end needs no check.
    verticalScrollBar()->setValue(top);
}

QModelIndex DropDownView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int n = rows();
    if (n == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return rowIndex(0);  // Any move starts at the first row.
    int row = current.row();
    // Moves stop at the first and last row and do not wrap round.
    switch (action) {
    case MoveUp:
    case MovePrevious: row = std::max(0, row - 1); break;
    case MoveDown:
    case MoveNext: row = std::min(n - 1, row + 1); break;
    case MovePageUp: row = std::max(0, row - pageRows()); break;
    case MovePageDown: row = std::min(n - 1, row + pageRows()); break;
    case MoveHome: row = 0; break;
    case MoveEnd: row = n - 1; break;
    case MoveLeft:
    case MoveRight: return current;
    }
    return rowIndex(row);
}

int DropDownView::verticalOffset() const
{
    // The base class expects pixels, while the bar counts rows.
    return firstRow() * rowHeight();
}

void DropDownView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const int h = rowHeight();
    const QRect r = rect.normalized();
    QItemSelection picked;
    // A rectangle wholly above or beside the rows picks nothing, yet select() is still called
    // below, so that a command that clears the old selection takes effect.
    if (h > 0 && r.bottom() >= 0 && r.left() < viewport()->width() && r.right() >= 0) {
        const int from = firstRow() + std::max(0, r.top()) / h;
        const int to = std::min(rows() - 1, firstRow() + r.bottom() / h);
        if (from <= to)
            picked.select(rowIndex(from), rowIndex(to));
    }
    selectionModel()->select(picked, command);
}

QRegion DropDownView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int h = rowHeight();
    const int top = firstRow();
    // This is one past the last whole row, so that a row partly shown at the bottom is included.
    const int bottom = top + visibleRows();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const int from = std::max(range.top(), top);
        const int to = std::min(range.bottom(), bottom);
        if (from <= to)
            region += QRect(0, (from - top) * h, viewport()->width(), (to - from + 1) * h);
    }
    return region;
}

void DropDownView::paintEvent(QPaintEvent* e)
{
    const int h = rowHeight();
    if (h <= 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The option is reused for every row, so each row starts from this saved state; otherwise one
    // row's selected or focus flag would pass to the next.
    const QStyle::State state = option.state;
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QRect area = e->rect();
    // Only rows that touch the exposed area are drawn: with rows of 20 and row 10 at the top, y
    // from 40 to 99 means rows 12 to 14.
    const int first = firstRow() + std::max(0, area.top()) / h;
    const int last = std::min(rows() - 1, firstRow() + area.bottom() / h);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = rowIndex(row);
        option.rect = visualRect(index);
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool itemEnabled = (model()->flags(index) & Qt::ItemIsEnabled) != 0;
            if (!itemEnabled)
                option.state &= ~QStyle::State_Enabled;
            // The group is set in both cases because the palette, too, carries over from the row
            // before.
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void DropDownView::updateGeometries()
{
    const int visible = visibleRows();
    QScrollBar* bar = verticalScrollBar();
    // This must be read before setRange() changes the maximum, to tell below whether the bar's
    // need has changed.
    const bool scrolled = bar->maximum() > 0;
    bar->setSingleStep(1);
    bar->setPageStep(visible);
    // With 30 rows and 5 visible the range is 0 to 25, and top row 25 shows rows 25 to 29.
    bar->setRange(0, std::max(0, rows() - visible));
    QAbstractItemView::updateGeometries();
    // The scroll area shows or hides the bar only later, after the list is already on screen.
    if (scrolled != (bar->maximum() > 0)) {
        // A sent event is handled before the call returns, where a posted one would wait for the
        // event loop.
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layout);
    }
}

void DropDownView::scrollContentsBy(int, int)
{
    // The deltas count rows, not pixels, so the viewport is repainted instead of shifted by them.
    viewport()->update();
}

void DropDownView::doItemsLayout()
{
    // The height is dropped first because the base class calls updateGeometries(), which must
    // measure the new rows.
    m_rowHeight = -1;
    QAbstractItemView::doItemsLayout();
}

void DropDownView::reset()
{
    m_rowHeight = -1;
    QListView::reset();
}

void DropDownView::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        // A new font or style can change how many whole rows fit, so the bar's range is worked out
        // again with the new height.
        m_rowHeight = -1;
        updateGeometries();
    }
    QListView::changeEvent(e);
}

// The list view's own handlers of these would lay out every row, or wait for that layout.
void DropDownView::resizeEvent(QResizeEvent* e)
{
    QAbstractItemView::resizeEvent(e);
}

QSize DropDownView::viewportSizeHint() const
{
    return QAbstractItemView::viewportSizeHint();
}

void DropDownView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (hasFocus())
        TellScreenReader(this, QAccessible::Focus, current);
    QAbstractItemView::currentChanged(current, previous);
}

void DropDownView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Only the first index of each change is reported; value(0) yields an invalid index for an
    // empty list, which TellScreenReader() ignores.
    TellScreenReader(this, QAccessible::SelectionAdd, selected.indexes().value(0));
    TellScreenReader(this, QAccessible::SelectionRemove, deselected.indexes().value(0));
    QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace qm
