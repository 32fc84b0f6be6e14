#include "SortedPositions.h"

#include "KeySort.h"

#include <cassert>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace {

template <class T> struct Piece {
    std::size_t at;  // The values go before the element now at this index.
    std::span<const T> values;
};

// A container that must grow gets a little room beyond, so that the next few
// changes do not each move all of it.
template <class Container> void MakeRoom(Container& c, std::size_t size)
{
    if (c.capacity() < size)
        c.reserve(size + size / 64);
}

// Inserts all pieces in one backward pass; pieces come in order of at, and those
// with the same at keep their order.
template <class Container, class T> void InsertPieces(Container& c, std::span<const Piece<T>> pieces)
{
    std::size_t added = 0;
    for (const Piece<T>& piece : pieces)
        added += piece.values.size();
    if (added == 0)
        return;
    const std::size_t oldSize = c.size();
    MakeRoom(c, oldSize + added);
    c.resize(oldSize + added);
    T* data = c.data();
    std::size_t end = oldSize;  // The old elements before end have not moved yet.
    std::size_t write = oldSize + added;
    for (std::size_t i = pieces.size(); i-- > 0;) {
        const Piece<T>& piece = pieces[i];
        const std::size_t moved = end - piece.at;
        write -= moved;
        std::memmove(data + write, data + piece.at, moved * sizeof(T));
        write -= piece.values.size();
        if (!piece.values.empty())
            std::memcpy(data + write, piece.values.data(), piece.values.size() * sizeof(T));
        end = piece.at;
    }
}

// A walk in key order reads records all over the array, each a miss of the caches: the
// record of an entry well ahead is fetched while the caller works on this one, both ends
// of its field, as a text field often straddles two cache lines.
constexpr std::size_t kReadAhead = 32;

}  // namespace

template <class Field> void SortedPositions<Field>::Build(const Keys& keys)
{
    m_entries = {};  // The old entries go first, so that they are not held beside the new ones.
    const std::size_t n = keys.size();
    std::vector<bool> starts;  // Each entry that starts a group is marked here.
    // The array gets the room that a change leaves (see MakeRoom), so that the first change
    // does not hold the old array and its larger copy at once.
    MakeRoom(m_entries, n + 1);
    if constexpr (std::is_same_v<Order, uint64_t>) {
        std::vector<SortItem> items(n);
        for (std::size_t p = 0; p < n; ++p)
            items[p] = SortItem(keys.OrderAt(static_cast<int32_t>(p)), static_cast<int32_t>(p));
        SortByKey(items);
        starts.resize(n);
        m_entries.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            starts[i] = i == 0 || items[i].Key() != items[i - 1].Key();
            m_entries[i] = items[i].position;
        }
    } else {
        SortByText(n, {n == 0 ? nullptr : keys.FieldAt(0), sizeof(StudentRecord)}, m_entries, starts);
    }
    m_groups = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (starts[i])
            m_entries[i] = GroupStart(m_entries[i]);
        m_groups += starts[i] ? 1 : 0;
    }
}

template <class Field> std::size_t SortedPositions<Field>::Next(const Keys& keys, std::size_t at) const
{
    if (at + kReadAhead < m_entries.size()) {
        const char* field = keys.FieldAt(PositionAt(at + kReadAhead));
        __builtin_prefetch(field);
        __builtin_prefetch(field + kTextFieldSize - 1);
    }
    return GroupEnd(at);
}

template <class Field> PositionList SortedPositions<Field>::PositionsAt(std::size_t at) const
{
    const std::size_t end = GroupEnd(at);
    PositionList found;
    found.reserve(end - at);
    for (; at < end; ++at)
        found.push_back(PositionAt(at));
    return found;
}

template <class Field> PositionList SortedPositions<Field>::Lookup(const Keys& keys, const Order& order) const
{
    const std::size_t at = LowerEntry(order, [&](int32_t p) { return keys.OrderAt(p); });
    if (at == m_entries.size() || !(keys.OrderAt(PositionAt(at)) == order))
        return {};
    return PositionsAt(at);
}

template <class Field> bool SortedPositions<Field>::Appended(const Keys& keys, std::size_t first)
{
    std::vector<int32_t> positions;
    positions.reserve(keys.size() - first);
    for (std::size_t p = first; p < keys.size(); ++p)
        positions.push_back(static_cast<int32_t>(p));
    Add(keys, std::move(positions));
    return true;
}

template <class Field> bool SortedPositions<Field>::Replaced(const Keys& keys, int32_t position, const Order& old)
{
    Remove(keys, position, old, false);
    Add(keys, {position});
    return true;
}

template <class Field> void SortedPositions<Field>::Erased(const Keys& keys, int32_t position, const Order& old)
{
    Remove(keys, position, old, true);
    ShiftPositions(position + 1, -1);
}

template <class Field> bool SortedPositions<Field>::Inserted(const Keys& keys, int32_t position)
{
    ShiftPositions(position, +1);
    Add(keys, {position});
    return true;
}

template <class Field> void SortedPositions<Field>::Truncated(std::size_t limit)
{
    // A group's positions ascend, so what goes is the end of each group: a group that
    // loses its first entry loses all of them.
    std::erase_if(m_entries, [&](int32_t entry) {
        const bool gone = static_cast<std::size_t>(PositionOf(entry)) >= limit;
        m_groups -= gone && StartsGroup(entry) ? 1 : 0;
        return gone;
    });
}

template <class Field>
template <class OrderOfPosition>
std::size_t SortedPositions<Field>::LowerEntry(const Order& order, OrderOfPosition orderAt) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), order,
                                     [&](int32_t entry, const Order& o) { return orderAt(PositionOf(entry)) < o; });
    return static_cast<std::size_t>(it - m_entries.begin());
}

template <class Field> std::size_t SortedPositions<Field>::GroupEnd(std::size_t at) const
{
    const std::size_t n = m_entries.size();
    while (++at < n && !StartsGroup(m_entries[at])) {
    }
    return at;
}

template <class Field> void SortedPositions<Field>::Add(const Keys& keys, std::vector<int32_t> positions)
{
    auto orderAt = [&](int32_t p) { return keys.OrderAt(p); };
    // The sort is stable, so that the positions of one key stay ascending.
    std::stable_sort(positions.begin(), positions.end(), [&](int32_t a, int32_t b) { return orderAt(a) < orderAt(b); });
    std::vector<Piece<int32_t>> pieces;
    for (std::size_t a = 0; a < positions.size();) {
        const Order order = orderAt(positions[a]);
        std::size_t b = a + 1;
        while (b < positions.size() && orderAt(positions[b]) == order)
            ++b;
        const std::size_t begin = LowerEntry(order, orderAt);
        const bool known = begin < m_entries.size() && orderAt(PositionAt(begin)) == order;
        const std::size_t end = known ? GroupEnd(begin) : begin;
        if (!known) {
            ++m_groups;
            positions[a] = GroupStart(positions[a]);
        } else if (positions[a] < PositionAt(begin)) {
            // The new position is the group's new first entry, so the old first one loses its mark.
            m_entries[begin] = PositionAt(begin);
            positions[a] = GroupStart(positions[a]);
        }
        // Positions that land between the same two old ones go in as one piece.
        auto from = m_entries.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto groupEnd = m_entries.begin() + static_cast<std::ptrdiff_t>(end);
        auto below = [](int32_t p, int32_t entry) { return p < PositionOf(entry); };
        for (std::size_t j = a; j < b;) {
            const auto at = std::upper_bound(from, groupEnd, PositionOf(positions[j]), below);
            std::size_t k = j + 1;
            while (k < b && (at == groupEnd || positions[k] < PositionOf(*at)))
                ++k;
            pieces.push_back(
                {static_cast<std::size_t>(at - m_entries.begin()), std::span<const int32_t>(positions.data() + j, k - j)});
            from = at;
            j = k;
        }
        a = b;
    }
    InsertPieces(m_entries, std::span<const Piece<int32_t>>(pieces));
}

template <class Field> void SortedPositions<Field>::Remove(const Keys& keys, int32_t position, const Order& old, bool erased)
{
    auto orderBefore = [&](int32_t p) {
        if (p == position)
            return old;
        return keys.OrderAt(erased && p > position ? p - 1 : p);
    };
    const std::size_t begin = LowerEntry(old, orderBefore);
    const std::size_t end = GroupEnd(begin);
    const auto at = std::lower_bound(m_entries.begin() + static_cast<std::ptrdiff_t>(begin),
                                     m_entries.begin() + static_cast<std::ptrdiff_t>(end), position,
                                     [](int32_t entry, int32_t p) { return PositionOf(entry) < p; });
    if (end - begin == 1)
        --m_groups;
    else if (StartsGroup(*at))
        *(at + 1) = GroupStart(*(at + 1));
    m_entries.erase(at);
}

template <class Field> void SortedPositions<Field>::ShiftPositions(int32_t from, int32_t delta)
{
    // The mark of a group's start sits above every position, and moves with it.
    for (int32_t& entry : m_entries)
        entry += PositionOf(entry) >= from ? delta : 0;
}

template <class Field> void SortedPositions<Field>::CheckInvariants([[maybe_unused]] const Keys& keys) const
{
#ifndef NDEBUG
    const std::size_t n = keys.size();
    assert(m_entries.size() == n);
    std::vector<bool> seen(n, false);
    std::size_t groups = 0;
    for (std::size_t at = 0; at < n; ++at) {
        const int32_t position = PositionAt(at);
        assert(position >= 0 && static_cast<std::size_t>(position) < n && !seen[static_cast<std::size_t>(position)]);
        seen[static_cast<std::size_t>(position)] = true;
        // A group starts exactly where the key rises; within a group the positions ascend.
        const bool starts = at == 0 || keys.OrderAt(PositionAt(at - 1)) < keys.OrderAt(position);
        assert(starts == StartsGroup(m_entries[at]));
        assert(starts || (keys.OrderAt(PositionAt(at - 1)) == keys.OrderAt(position) && PositionAt(at - 1) < position));
        groups += starts ? 1 : 0;
    }
    assert(groups == m_groups);
#endif
}

template class SortedPositions<AgeField>;
template class SortedPositions<GpaField>;
template class SortedPositions<TextField>;
