// The list's rows are found by arithmetic: every row is as high as the row header's default,
// and the scroll bar counts rows. Each entry point of the table view that would ask its row
// header (which knows of no rows) places, finds, scrolls and paints the rows as the table view
// does with a header of that many rows; the columns stay the column header's.
#include "platform/ListCtrl.h"
#include "platform/ListModel.h"

#include <QHeaderView>
#include <QHoverEvent>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace qm {

int ListView::rows() const
{
    return m_model->rowCount();
}

int ListView::rowHeight() const
{
    return std::max(1, verticalHeader()->defaultSectionSize());
}

// When scrolled to the end, the last row sits on the bottom edge (the top one may show in
// part), as a row header puts it; else the row the scroll bar names is at the top.
int ListView::verticalOffset() const
{
    // With 10 rows of 20 pixels in a viewport 90 high, updateGeometries gives the bar a maximum of
    // 6. At 6 the offset is 200 - 90 = 110, not 120, so row 9 ends exactly at the bottom edge and
    // row 5 shows only its lower half. A maximum of 0 takes the plain branch, which keeps a short
    // list at the top.
    const QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() > 0 && bar->value() == bar->maximum())
        return static_cast<int>(static_cast<long long>(rows()) * rowHeight() - viewport()->height());
    return bar->value() * rowHeight();
}

int ListView::rowY(int row) const
{
    // In viewport coordinates: negative for a row that starts above the top edge.
    return row * rowHeight() - verticalOffset();
}

int ListView::rowAt(int y) const
{
    // The inverse of rowY, with -1 above the first row and past the last. The sign is tested
    // before dividing because integer division rounds toward zero: -5 / 20 would otherwise name
    // row 0.
    const long long at = static_cast<long long>(verticalOffset()) + y;
    if (at < 0)
        return -1;
    const long long row = at / rowHeight();
    return row < rows() ? static_cast<int>(row) : -1;
}

QRect ListView::visualRect(const QModelIndex& index) const
{
    // An empty rectangle stands for a cell with no place. Any other cell gets its rectangle even
    // when it is scrolled out of sight.
    if (!index.isValid() || index.model() != m_model || isColumnHidden(index.column()))
        return {};
    return QRect(columnViewportPosition(index.column()), rowY(index.row()), columnWidth(index.column()), rowHeight());
}

QModelIndex ListView::indexAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    const int col = columnAt(point.x());
    return row >= 0 && col >= 0 ? m_model->index(row, col) : QModelIndex();
}

int ListView::pageRow(const QModelIndex& current, bool down) const
{
    const QRect r = visualRect(current);
    // One viewport height from the current row's near edge. With rows of 20, a height of 90 and
    // row 0 at the top, paging down looks at y = 90 and finds row 4.
    const int row = rowAt(down ? r.top() + viewport()->height() : r.bottom() - viewport()->height());
    if (row >= 0)
        return row;
    // A page beyond either end stops at the last or first row. In an empty list this gives -1
    // going down and 0 going up, neither of which is a row.
    return down ? rows() - 1 : 0;
}

void ListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != m_model || isColumnHidden(index.column()))
        return;
    // Across, it scrolls per pixel, as the table view does.
    const int viewportWidth = viewport()->width();
    const int left = horizontalHeader()->sectionPosition(index.column());
    const int width = columnWidth(index.column());
    if (hint == PositionAtCenter) {
        horizontalScrollBar()->setValue(left - (viewportWidth - width) / 2);
    } else if (left - horizontalOffset() < 0 || width > viewportWidth) {
        horizontalScrollBar()->setValue(left);
    } else if (left - horizontalOffset() + width > viewportWidth) {
        horizontalScrollBar()->setValue(left - viewportWidth + width);
    }
    // Down, it scrolls per row: a row out of sight comes to the top or the bottom, whichever is nearer.
    const int h = rowHeight();
    const int viewportHeight = viewport()->height();
    const int top = rowY(index.row());
    if (hint == EnsureVisible) {
        if (top < 0 || h > viewportHeight)
            hint = PositionAtTop;
        else if (top + h > viewportHeight)
            hint = PositionAtBottom;
    }
    if (hint != EnsureVisible) {
        int first = index.row();
        if (hint == PositionAtBottom || hint == PositionAtCenter) {
            const int room = hint == PositionAtCenter ? viewportHeight / 2 : viewportHeight;
            first -= std::min(first, std::max(0, room / h - 1));  // The rows above that fit with it show too.
        }
        verticalScrollBar()->setValue(first);
    }
    update(index);
}

void ListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect r = rect.normalized();
    // In a right-to-left layout the first column is on the right, so the corners are swapped to
    // keep tl the lower column. If either corner misses the cells or hits a disabled one, the
    // selection stays as it was.
    const QModelIndex tl = indexAt(isRightToLeft() ? r.topRight() : r.topLeft());
    const QModelIndex br = indexAt(isRightToLeft() ? r.bottomLeft() : r.bottomRight());
    if (!selectionModel() || !tl.isValid() || !br.isValid())
        return;
    if (!(m_model->flags(tl) & Qt::ItemIsEnabled) || !(m_model->flags(br) & Qt::ItemIsEnabled))
        return;
    selectionModel()->select(QItemSelection(tl, br), command);
}

QRegion ListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int h = rowHeight();
    // Ranges are cut to the rows in sight, so a selection of the whole list costs no more than one
    // of a screenful. The extra row at the bottom covers rows shown in part: offset 110, rows of
    // 20 and a height of 90 give rows 5 to 10.
    const int top = verticalOffset() / h;
    const int bottom = top + viewport()->height() / h + 1;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent().isValid() || range.model() != m_model)
            continue;
        const int from = std::max(range.top(), top);
        const int to = std::min(range.bottom(), bottom);
        if (from > to)
            continue;
        const int x1 = columnViewportPosition(range.left());
        const int x2 = columnViewportPosition(range.right()) + columnWidth(range.right());
        // Right-to-left layouts put the range's right column at the smaller x, hence the minimum
        // and maximum. A QRect made of two points includes both, hence the two subtractions of 1.
        region += QRect(QPoint(std::min(x1, x2), rowY(from)), QPoint(std::max(x1, x2) - 1, rowY(to) + h - 1));
    }
    return region;
}

void ListView::updateGeometries()
{
    // Changing the margins resizes the viewport, which can call this method again before the
    // ranges are set.
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    QHeaderView* columns = horizontalHeader();
    int height = 0;
    if (!columns->isHidden())
        height = std::min(std::max(columns->minimumHeight(), columns->sizeHint().height()), columns->maximumHeight());
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    columns->setGeometry(area.left(), area.top() - height, area.width(), height);
    if (columns->isHidden())
        QMetaObject::invokeMethod(columns, "updateGeometries");

    // The viewport has no scroll bars where everything fits without them.
    QSize room = viewport()->size();
    const QSize most = maximumViewportSize();
    const int h = rowHeight();
    const long long rowsLength = static_cast<long long>(rows()) * h;
    // Scroll bars now showing make the viewport smaller, and could by that alone seem to be
    // needed. Measuring against the largest viewport lets them go away.
    if (most.width() >= columns->length() && most.height() >= rowsLength)
        room = most;

    int columnsInRoom = 0;
    // Counts the columns that fit at the far end, from the last one back. Widths 100, 100 and 200
    // in a room of 350 give 2, and so a single step of 350 / 3 = 116 pixels.
    for (int width = 0, visual = columns->count() - 1; visual >= 0; --visual) {
        const int col = columns->logicalIndex(visual);
        if (columns->isSectionHidden(col))
            continue;
        width += columns->sectionSize(col);
        if (width > room.width())
            break;
        ++columnsInRoom;
    }
    columnsInRoom = std::max(columnsInRoom, 1);
    QScrollBar* across = horizontalScrollBar();
    across->setPageStep(room.width());
    across->setRange(0, columns->length() - room.width());
    across->setSingleStep(std::max(room.width() / (columnsInRoom + 1), 2));

    // Only whole rows count, so the bar's maximum is the first row from which the rest fit: 10
    // rows with room for 4 give a range of 0 to 6. An empty list asks for 0 to -1, which Qt turns
    // into 0 to 0.
    const int rowsInRoom = std::max(1, std::min(rows(), room.height() / h));
    QScrollBar* down = verticalScrollBar();
    down->setRange(0, rows() - rowsInRoom);
    down->setPageStep(rowsInRoom);
    down->setSingleStep(1);
    m_inGeometries = false;
    // Goes past QTableView on purpose: its version would set the vertical bar again from the row
    // header, which has no rows.
    QAbstractItemView::updateGeometries();
}

void ListView::scrollContentsBy(int dx, int dy)
{
    if (dx)
        QTableView::scrollContentsBy(dx, 0);
    if (dy)
        viewport()->update();  // At the end the rows do not move by whole rows.
}

void ListView::reset()
{
    // The bar's range depends on the row count, which may have changed with the model's contents.
    QTableView::reset();
    updateGeometries();
    viewport()->update();
}

bool ListView::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::HoverEnter:
    // paintCells compares each cell with m_hover, so it is set by this class's own indexAt before
    // the table view handles the event.
    case QEvent::HoverMove: m_hover = indexAt(static_cast<QHoverEvent*>(e)->position().toPoint()); break;
    case QEvent::HoverLeave:
    case QEvent::Leave: m_hover = QModelIndex(); break;
    default: break;
    }
    return QTableView::viewportEvent(e);
}

// Paints each cell in the area once, drawn as the table view draws one.
void ListView::paintCells(QPaintEvent* e)
{
    const QHeaderView* columns = horizontalHeader();
    if (rows() == 0 || columns->count() == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    // One bounding rectangle, not the region's separate parts, so a cell touching two parts is not
    // painted twice.
    const QRect area = e->region().boundingRect();
    // A top of -1 means the area starts below the last row and there is nothing to draw. A bottom
    // of -1 only means the area reaches past the last row, so painting stops there.
    const int top = rowAt(std::max(0, area.top()));
    if (top < 0)
        return;
    int bottom = rowAt(area.bottom());
    if (bottom < 0)
        bottom = rows() - 1;
    // Visual indexes run from right to left in a right-to-left layout, so the area's edges change
    // places to keep left <= right.
    int left = columns->visualIndexAt(isRightToLeft() ? area.right() : area.left());
    int right = columns->visualIndexAt(isRightToLeft() ? area.left() : area.right());
    if (left < 0)
        left = 0;
    if (right < 0)
        right = columns->count() - 1;
    for (int row = top; row <= bottom; ++row) {
        for (int visual = left; visual <= right; ++visual) {
            const int col = columns->logicalIndex(visual);
            if (columns->isSectionHidden(col))
                continue;
            const QModelIndex index = m_model->index(row, col);
            option.rect = visualRect(index);
            // The option is shared by all cells, so its state starts afresh for each; otherwise
            // one selected cell would mark those after it.
            option.state = state;
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (index == m_hover)
                option.state |= QStyle::State_MouseOver;
            if (state & QStyle::State_Enabled) {
                const bool enabled = (m_model->flags(index) & Qt::ItemIsEnabled) != 0;
                if (!enabled)
                    option.state &= ~QStyle::State_Enabled;
                // Set for enabled cells too, since the palette is not restored between cells.
                option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
            }
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

}  // namespace qm
