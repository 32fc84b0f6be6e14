#pragma once

#include "IndexFields.h"
#include "PackedIds.h"
#include "PositionList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// An index lays out a field of few keys like this: a small number for each record, packed
// (PackedIds), and the keys' numbers in key order; a lookup reads all the numbers.
//
// Between any two calls:
//  - m_ids holds one number for each record, that of the key the record holds;
//  - m_order holds each number in use once, in the order of their keys;
//  - m_counts[id] is how many records hold number id: above 0 for a number in use,
//    0 for a free one (m_firsts of a free number means nothing);
//  - m_firsts[id] is the least position that holds number id, and the key of id is read
//    from that record; Unnumber looks for a key's next record only above it;
//  - at most m_mostKeys numbers are in use, and a new key takes the smallest free number,
//    so that the numbers stay as narrow as the keys allow;
//  - a block of m_ids never narrows: it is as wide as the widest number it has held (or
//    as the numbers a build gave), and PackedIds widens it when a number needs more.
// The records are those that RecordKeys reads, as they are after each change.
template <class Field> class NumberedKeys {
public:
    using Key = typename Field::Key;
    using Order = typename Field::Order;
    using Keys = RecordKeys<Field>;

    explicit NumberedKeys(std::size_t mostKeys);

    // Returns false, with nothing changed, when the records hold more keys than this layout
    // keeps. It works on scratch space the size of the roster, which builds of several indexes
    // can share.
    bool Build(const Keys& keys, std::vector<uint16_t>& scratch);

    std::size_t size() const { return m_order.size(); }
    // A cursor is a key's rank; End() is that past the last key.
    std::size_t End() const { return m_order.size(); }
    Key KeyAt(const Keys& keys, std::size_t at) const { return keys.At(m_firsts[m_order[at]]); }
    std::size_t Next(const Keys&, std::size_t at) const { return at + 1; }
    PositionList PositionsAt(std::size_t at) const { return PositionsWithId(m_order[at]); }
    // Returns each key's least position, in key order.
    std::vector<int32_t> Firsts() const
    {
        std::vector<int32_t> firsts;
        firsts.reserve(m_order.size());
        for (const uint16_t id : m_order)
            firsts.push_back(m_firsts[id]);
        return firsts;
    }

    PositionList Lookup(const Keys& keys, const Order& order) const;
    template <class Keep> PositionList LookupWhere(const Keys& keys, Keep keep) const;

    // KeyIndex passes on the changes it is told of. Those that may bring a key return false when
    // this layout cannot keep it; it is then left part-way, for a build in the other layout.
    bool Appended(const Keys& keys, std::size_t first);
    bool Replaced(const Keys& keys, int32_t position, const Order& old);
    void Erased(const Keys& keys, int32_t position, const Order& old);
    bool Inserted(const Keys& keys, int32_t position);
    void Truncated(std::size_t limit);

    // Asserts the invariants above against the records in a debug build, and does nothing
    // otherwise. It reads every record.
    void CheckInvariants(const Keys& keys) const;

private:
    std::size_t RankOf(const Keys& keys, const Order& order) const;  // It finds where order's key stands among m_order.
    // Gives the record at position (whose number is not counted yet) its key's number. It
    // returns false when that would need more numbers than the layout keeps.
    bool Number(const Keys& keys, int32_t position);
    // Takes the record at position out of its key's count.
    void Unnumber(int32_t position);
    PositionList PositionsWithId(uint32_t id) const;
    // Returns the positions whose number take[] marks, of which there are count.
    PositionList Collect(const std::vector<uint8_t>& take, std::size_t count) const;

    std::size_t m_mostKeys;
    PackedIds m_ids;
    std::vector<uint32_t> m_counts;  // A key's number indexes it.
    std::vector<int32_t> m_firsts;   // A key's number indexes it.
    std::vector<uint16_t> m_order;   // The numbers in use follow their keys' order.
};

template <class Field> template <class Keep> PositionList NumberedKeys<Field>::LookupWhere(const Keys& keys, Keep keep) const
{
    std::vector<uint8_t> take(m_counts.size(), 0);
    std::size_t count = 0;
    for (const uint16_t id : m_order)
        if (keep(keys.At(m_firsts[id]))) {
            take[id] = 1;
            count += m_counts[id];
        }
    return count > 0 ? Collect(take, count) : PositionList();
}
