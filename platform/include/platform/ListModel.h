// CListCtrl shows this model. It holds no texts, only the columns and the row count: a cell's text
// is asked of the owner when someone reads it, so a list of millions costs nothing to fill. A new
// count is published to the view in batches: the first change after a publication schedules one
// publication for when the event loop next runs; reading the selection publishes at once. A
// publication is one model reset.
#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class ListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The owner writes a cell's text into the buffer (or points the result elsewhere).
    using CellSource = std::function<std::string_view(int row, int col, std::string& buffer)>;
    explicit ListModel(CellSource source, QObject* parent = nullptr);

    int columns() const { return static_cast<int>(m_headings.size()); }
    int rows() const { return m_itemCount; }
    int insertColumn(int col, std::string_view heading, int format);
    void setItemCount(int count);  // The rows are 0 .. count-1.
    std::string_view text(int row, int col) const;

    // Publishes the pending changes now.
    void publish();

    // Sets the column the rows are sorted by (-1: none), which the heading's accessible name tells.
    void setSortColumn(int col, bool ascending);

    // These implement QAbstractItemModel.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    CellSource m_source;
    int m_itemCount = 0;
    mutable std::string m_cellBuffer;
    std::vector<std::string> m_headings;  // The headings keep bytes.
    std::vector<int> m_formats;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    int m_published = 0;  // The view knows of this many rows.
    bool m_dirtyRows = false;
    bool m_scheduled = false;
};

}  // namespace qm
