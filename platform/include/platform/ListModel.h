// The compact row store behind CListCtrl: every row is one record in a byte arena
// (per cell: a LEB128 length and the bytes), found through one 64-bit offset per row.
// In owner-data mode it stores no rows at all, only their count: a cell's text is asked
// of the owner when someone reads it, so a list of millions costs nothing to fill.
// Changes are published to the view in batches: the first change after a publication
// schedules one publication for when the event loop next runs; reading the selection
// publishes at once. A publication that changed rows is one model reset.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class ListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QObject* parent = nullptr);

    // The owner writes a cell's text into the buffer (or points the result elsewhere).
    using CellSource = std::function<std::string_view(int row, int col, std::string& buffer)>;
    void setOwnerData(CellSource source);
    bool ownerData() const { return static_cast<bool>(m_source); }
    void setItemCount(int count);  // owner data: the rows are 0 .. count-1

    // store
    int columns() const { return static_cast<int>(m_headings.size()); }
    int rows() const { return ownerData() ? m_itemCount : static_cast<int>(m_rows.size()); }
    int insertColumn(int col, std::string_view heading, int format);
    int insertRow(int row, std::string_view firstText);
    void deleteAll();
    bool setText(int row, int col, std::string_view text);
    std::string_view text(int row, int col) const;

    // publication
    void publish();

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void touchRows();
    void touchTexts();
    void schedule();
    void readRecord(std::size_t row, std::vector<std::string_view>* cells) const;
    void compactIfWasteful();

    CellSource m_source;
    int m_itemCount = 0;
    mutable std::string m_cellBuffer;
    std::vector<std::string> m_headings;  // bytes
    std::vector<int> m_formats;
    std::string m_arena;
    std::vector<std::uint64_t> m_rows;    // offset of each row's record in m_arena
    std::size_t m_tailRow = SIZE_MAX;     // the row whose record ends the arena
    int m_tailFilled = 0;                 // its cells from this one on are still empty
    std::size_t m_wasteBytes = 0;
    int m_published = 0;                  // rows the view knows of
    bool m_dirtyRows = false;
    bool m_dirtyTexts = false;
    bool m_scheduled = false;
    std::vector<std::string_view> m_scratch;
    std::string m_scratchBytes;
    std::string m_scratchText;
};

}  // namespace qm
