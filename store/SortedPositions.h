#pragma once

#include "IndexFields.h"
#include "PositionList.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// An index lays out a field of many keys like this: every position, sorted by key and then
// position; a lookup is a search.
//
// Between any two calls:
//  - m_entries holds each record's position once, in the order of the records' keys, and
//    the positions of one key (a group) ascending;
//  - an entry carries kGroupStart exactly when it is the first of its group, so a group's
//    key is read from the record at its least position;
//  - m_groups is the number of entries that carry it.
// The records are those that RecordKeys reads, as they are after each change.
template <class Field> class SortedPositions {
public:
    using Key = typename Field::Key;
    using Order = typename Field::Order;
    using Keys = RecordKeys<Field>;

    void Build(const Keys& keys);

    std::size_t size() const { return m_groups; }
    // A cursor is the entry a group starts at; End() is that past the last entry.
    std::size_t End() const { return m_entries.size(); }
    Key KeyAt(const Keys& keys, std::size_t at) const { return keys.At(PositionAt(at)); }
    std::size_t Next(const Keys& keys, std::size_t at) const;
    PositionList PositionsAt(std::size_t at) const;
    // Returns each key's least position, in key order.
    std::vector<int32_t> Firsts() const
    {
        std::vector<int32_t> firsts;
        firsts.reserve(m_groups);
        for (const int32_t entry : m_entries)
            if (StartsGroup(entry))
                firsts.push_back(PositionOf(entry));
        return firsts;
    }

    PositionList Lookup(const Keys& keys, const Order& order) const;
    template <class Keep> PositionList LookupWhere(const Keys& keys, Keep keep) const;

    // KeyIndex passes on the changes it is told of; this layout takes every key (true).
    bool Appended(const Keys& keys, std::size_t first);
    bool Replaced(const Keys& keys, int32_t position, const Order& old);
    void Erased(const Keys& keys, int32_t position, const Order& old);
    bool Inserted(const Keys& keys, int32_t position);
    void Truncated(std::size_t limit);

    // Asserts the invariants above against the records in a debug build, and does nothing
    // otherwise. It reads every record.
    void CheckInvariants(const Keys& keys) const;

private:
    // An entry is a position, with the top bit set where a group starts.
    static constexpr uint32_t kGroupStart = 0x80000000u;
    static int32_t PositionOf(int32_t entry) { return static_cast<int32_t>(static_cast<uint32_t>(entry) & ~kGroupStart); }
    static bool StartsGroup(int32_t entry) { return (static_cast<uint32_t>(entry) & kGroupStart) != 0; }
    static int32_t GroupStart(int32_t position) { return static_cast<int32_t>(static_cast<uint32_t>(position) | kGroupStart); }
    int32_t PositionAt(std::size_t at) const { return PositionOf(m_entries[at]); }

    // Returns the first entry whose key is not below order; orderAt reads the order of a position.
    template <class OrderOfPosition> std::size_t LowerEntry(const Order& order, OrderOfPosition orderAt) const;
    // Returns the entry just past the group that the entry at belongs to.
    std::size_t GroupEnd(std::size_t at) const;
    void Add(const Keys& keys, std::vector<int32_t> positions);
    // Removes the record at position, whose key was old. When it was erased, those above it sit
    // one lower in the records, while the entries still hold the positions from before.
    void Remove(const Keys& keys, int32_t position, const Order& old, bool erased);
    void ShiftPositions(int32_t from, int32_t delta);

    std::vector<int32_t> m_entries;
    std::size_t m_groups = 0;
};

template <class Field> template <class Keep> PositionList SortedPositions<Field>::LookupWhere(const Keys& keys, Keep keep) const
{
    PositionList found;
    for (std::size_t at = 0; at < m_entries.size();) {
        const std::size_t end = GroupEnd(at);
        if (keep(keys.At(PositionAt(at))))
            for (; at < end; ++at)
                found.push_back(PositionAt(at));
        at = end;
    }
    std::sort(found.begin(), found.end());
    return found;
}
