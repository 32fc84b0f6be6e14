/*
 * Feeds a table view from a row count and a function that supplies cell text on demand, so no row
 * data is stored here. A new count goes into m_itemCount first and reaches the view only when
 * publish copies it to m_published, which rowCount reports. That happens from the event loop, or
 * at once when a caller needs the view's rows to be current.
 */
#include "platform/ListModel.h"

#include "platform/CString.h"
#include "platform/WinDefs.h"

#include <QMetaObject>

#include <algorithm>

namespace qm {

ListModel::ListModel(CellSource source, QObject* parent) : QAbstractTableModel(parent), m_source(std::move(source)) {}

void ListModel::setItemCount(int count)
{
    m_itemCount = std::max(count, 0);
    // Set even when the count is unchanged, so the view still resets and asks for its texts again.
    m_dirtyRows = true;
    if (m_scheduled)
        return;
    // Several calls before the event loop runs share one reset: 0 followed by 500 shows only the
    // 500.
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { publish(); }, Qt::QueuedConnection);
}

void ListModel::publish()
{
    // After a direct call the queued one still arrives; it finds no dirty rows and does nothing,
    // which keeps the selection from being reset a second time.
    m_scheduled = false;
    if (!m_dirtyRows)
        return;
    beginResetModel();
    m_published = m_itemCount;
    m_dirtyRows = false;
    endResetModel();
}

int ListModel::insertColumn(int col, std::string_view heading, int format)
{
    if (col < 0)
        return -1;
    // With three columns, a request for position 9 appends at 3. Callers must use the returned
    // position.
    if (col > columns())
        col = columns();
    beginInsertColumns({}, col, col);
    m_headings.insert(m_headings.begin() + col, std::string(heading));
    m_formats.insert(m_formats.begin() + col, format);
    endInsertColumns();
    return col;
}

std::string_view ListModel::text(int row, int col) const
{
    if (row < 0 || row >= rows() || col < 0 || col >= columns())
        return {};
    // The returned view may point into this buffer, which the next call clears, so copy the text
    // before asking for another cell.
    m_cellBuffer.clear();
    return m_source(row, col, m_cellBuffer);
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_published;
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns();
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows() || index.column() >= columns())
        return {};
    if (role == Qt::DisplayRole)
        return BytesToDisplay(text(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) {
        // Only the low two bits choose the alignment; other flags in the format are ignored.
        const int f = m_formats[static_cast<size_t>(index.column())];
        Qt::Alignment a = Qt::AlignVCenter;
        a |= (f & 3) == LVCFMT_RIGHT ? Qt::AlignRight : (f & 3) == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(a);
    }
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= columns())
        return {};
    if (role == Qt::DisplayRole)
        return BytesToDisplay(m_headings[static_cast<size_t>(section)]);
    if (role == Qt::AccessibleTextRole && section == m_sortColumn)
        return BytesToDisplay(m_headings[static_cast<size_t>(section)]) +
               (m_sortAscending ? QStringLiteral(", sorted ascending") : QStringLiteral(", sorted descending"));
    if (role == Qt::TextAlignmentRole) {
        const int f = m_formats[static_cast<size_t>(section)];
        Qt::Alignment a = Qt::AlignVCenter;
        a |= (f & 3) == LVCFMT_RIGHT ? Qt::AlignRight : (f & 3) == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(a);
    }
    return {};
}

void ListModel::setSortColumn(int col, bool ascending)
{
    m_sortColumn = col;
    m_sortAscending = ascending;
    // Both the old and the new sort column change their accessible text, so the whole header is
    // announced. Without columns the range would end at -1.
    if (columns() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columns() - 1);
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace qm
