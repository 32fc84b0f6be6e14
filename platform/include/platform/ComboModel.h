// CComboBox keeps its items in this compact store: one byte arena, one 32-bit offset per item (the
// arena holds at most 4 GiB). An owner-data box's store holds only the item count and asks its
// source for an item's text whenever it is read. Like the list, it publishes its changes with one
// model reset when the event loop next runs; while changes are pending the selection is kept here
// and put on the box at publication.
#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;

namespace qm {

class ComboModel final : public QAbstractListModel {
    Q_OBJECT
public:
    // The owner writes an item's text into the buffer (or points the result elsewhere).
    using ItemSource = std::function<std::string_view(int item, std::string& buffer)>;
    // With a source, the items are the owner's (setItemCount); without one, they are the store's own.
    explicit ComboModel(QComboBox* box, ItemSource source = {});

    bool ownerData() const { return static_cast<bool>(m_source); }
    int count() const { return ownerData() ? m_itemCount : static_cast<int>(m_items.size()); }
    // The text stays valid until the next call.
    std::string_view item(int i) const;
    // Only a store of its own items takes these; an owner-data store refuses them (-1, false).
    int add(std::string_view text);  // Returns the index, or -1 when the arena is full.
    // With owner data, the items are 0 .. count-1, and none is selected.
    void setItemCount(int count);
    void clear();  // It clears every item, and the memory they took.
    // Makes room for this many more items and bytes of text, so that filling moves nothing.
    void reserve(std::size_t items, std::size_t bytes);

    int currentSelection() const;
    bool setSelection(int i);  // -1 clears; it returns false when out of range (and then clears).

    void publish();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void touch();
    QComboBox* m_box;
    ItemSource m_source;
    int m_itemCount = 0;                 // Only an owner-data box counts its items here.
    mutable std::string m_textBuffer;    // An owner-data box's item text is read into this.
    std::string m_arena;                 // Each item's bytes lie here, then a zero byte.
    std::vector<std::uint32_t> m_items;  // Each item's text starts at its offset in m_arena.
    int m_published = 0;
    int m_cur = -1;  // The kept selection counts only while m_dirty is set.
    bool m_dirty = false;
    bool m_scheduled = false;
};

}  // namespace qm
