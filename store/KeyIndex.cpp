#include "KeyIndex.h"

#include "KeySort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>

namespace {

inline std::size_t HashOf(uint64_t key)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
}

inline std::size_t HashOf(std::string_view key)
{
    return std::hash<std::string_view>()(key);
}

template <class T> struct Piece {
    std::size_t at; // the values go before the element now at this index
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
    std::size_t end = oldSize; // the old elements before end have not moved yet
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

// Numbers the keys of positions 0..n-1 without sorting anything, for as long as there are
// few distinct keys: a hash table small enough to stay in the core's cache gives each
// position its key's number (in ids, scratch the caller may reuse for the next index),
// in the order the keys first appear.
template <class Order> class FewKeys {
public:
    static constexpr std::size_t kMostKeys = 4096;

    FewKeys(std::vector<uint16_t>& ids, std::size_t mostKeys) : m_slots(kSlots, kEmpty), m_ids(ids), m_mostKeys(mostKeys) {}

    // False, from then on, once there are too many distinct keys.
    bool Add(const Order& key)
    {
        for (std::size_t h = HashOf(key) & (kSlots - 1);; h = (h + 1) & (kSlots - 1)) {
            uint16_t id = m_slots[h];
            if (id == kEmpty) {
                if (keys.size() == m_mostKeys)
                    return false;
                id = static_cast<uint16_t>(keys.size());
                m_slots[h] = id;
                keys.push_back(key);
                counts.push_back(0);
                firsts.push_back(static_cast<int32_t>(m_ids.size()));
            } else if (!(keys[id] == key)) {
                continue;
            }
            m_ids.push_back(id);
            ++counts[id];
            return true;
        }
    }

    std::vector<Order> keys;
    std::vector<uint32_t> counts;
    std::vector<int32_t> firsts;

private:
    static constexpr std::size_t kSlots = 2 * kMostKeys;
    static constexpr uint16_t kEmpty = 0xFFFF;

    std::vector<uint16_t> m_slots;
    std::vector<uint16_t>& m_ids;
    std::size_t m_mostKeys;
};

// The most keys an index keeps as numbers: as set, within what the numbering's table holds.
std::size_t MostNumberedKeys()
{
    return std::min(IndexLayout::columnKeys, FewKeys<uint64_t>::kMostKeys);
}

// The width that holds every number up to most.
unsigned BitsFor(std::size_t most)
{
    return std::max(1u, static_cast<unsigned>(std::bit_width(most)));
}

// A walk in key order reads records all over the array, each a miss of the caches: the
// record of an entry well ahead is fetched while the caller works on this one, both ends
// of its field, as a text field often straddles two cache lines.
constexpr std::size_t kReadAhead = 32;

} // namespace

uint64_t GpaField::OrderOf(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<uint64_t>::max();
    if (value == 0.0)
        value = 0.0; // -0.0 and 0.0 are one key
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}

template <class Field> KeyIndex<Field>& KeyIndex<Field>::operator=(const KeyIndex& other)
{
    if (this == &other)
        return *this;
    m_field = other.m_field;
    m_byKey = other.m_byKey;
    m_ids = other.m_ids;
    m_counts = other.m_counts;
    m_firsts = other.m_firsts;
    m_order = other.m_order;
    m_positions = other.m_positions;
    m_groups = other.m_groups;
    return *this;
}

template <class Field> void KeyIndex<Field>::Clear()
{
    m_byKey = false;
    m_ids.Clear();
    m_counts = {};
    m_firsts = {};
    m_order = {};
    m_positions = {};
    m_groups = 0;
}

template <class Field> void KeyIndex<Field>::Build()
{
    std::vector<uint16_t> scratch;
    Build(scratch);
}

template <class Field> void KeyIndex<Field>::Build(std::vector<uint16_t>& scratch)
{
    Clear();
    if (!BuildNumbered(scratch))
        BuildByKey();
}

template <class Field> typename KeyIndex<Field>::Key KeyIndex<Field>::KeyAtCursor(std::size_t at) const
{
    return m_byKey ? KeyAt(PositionAt(at)) : KeyAt(m_firsts[m_order[at]]);
}

template <class Field> std::size_t KeyIndex<Field>::NextCursor(std::size_t at, Key& key) const
{
    if (!m_byKey)
        at += 1;
    else {
        if (at + kReadAhead < m_positions.size())
            if (const auto p = static_cast<std::size_t>(PositionAt(at + kReadAhead)); p < m_records->size()) {
                const char* field = static_cast<const char*>(m_field.In((*m_records)[p]));
                __builtin_prefetch(field);
                __builtin_prefetch(field + kTextFieldSize - 1);
            }
        at = GroupEnd(at);
    }
    if (at != end().m_at)
        key = KeyAtCursor(at);
    return at;
}

template <class Field> PositionList KeyIndex<Field>::PositionsAt(std::size_t at) const
{
    if (!m_byKey)
        return PositionsWithId(m_order[at]);
    const std::size_t end = GroupEnd(at);
    PositionList found;
    found.reserve(end - at);
    for (; at < end; ++at)
        found.push_back(PositionAt(at));
    return found;
}

template <class Field> PositionList KeyIndex<Field>::Lookup(const Key& key) const
{
    const Order order = OrderOf(key);
    if (!m_byKey) {
        const std::optional<uint32_t> id = IdOf(order);
        return id ? PositionsWithId(*id) : PositionList();
    }
    const std::size_t at = LowerEntry(order, [this](int32_t p) { return OrderAt(p); });
    if (at == m_positions.size() || !(OrderAt(PositionAt(at)) == order))
        return {};
    return PositionsAt(at);
}

template <class Field> void KeyIndex<Field>::Add(int32_t position)
{
    if (m_byKey)
        AddByKey({position});
    else if (!Number(position))
        SwitchToByKey();
}

template <class Field> void KeyIndex<Field>::SwitchToByKey()
{
    Clear();
    BuildByKey();
}

template <class Field> void KeyIndex<Field>::Appended(std::size_t first)
{
    const std::size_t n = m_records->size();
    if (m_byKey) {
        std::vector<int32_t> positions;
        positions.reserve(n - first);
        for (std::size_t p = first; p < n; ++p)
            positions.push_back(static_cast<int32_t>(p));
        AddByKey(std::move(positions));
        return;
    }
    m_ids.Resize(n);
    for (std::size_t p = first; p < n; ++p)
        if (!Number(static_cast<int32_t>(p))) {
            SwitchToByKey();
            return;
        }
}

template <class Field> void KeyIndex<Field>::Replaced(int32_t position, const StudentRecord& old)
{
    if (OrderOf(m_field.Of(old)) == OrderAt(position))
        return; // the same key; its value, if it differs, is read from the records
    if (m_byKey)
        RemoveByKey(position, old, false);
    else
        Unnumber(position);
    Add(position);
}

template <class Field> void KeyIndex<Field>::Erased(int32_t position, const StudentRecord& old)
{
    if (m_byKey) {
        RemoveByKey(position, old, true);
        ShiftPositions(position + 1, -1);
        return;
    }
    Unnumber(position);
    m_ids.EraseAt(static_cast<std::size_t>(position));
    for (const uint16_t id : m_order)
        m_firsts[id] -= m_firsts[id] > position ? 1 : 0;
}

template <class Field> void KeyIndex<Field>::Inserted(int32_t position)
{
    if (m_byKey) {
        ShiftPositions(position, +1);
    } else {
        m_ids.InsertAt(static_cast<std::size_t>(position), 0);
        for (const uint16_t id : m_order)
            m_firsts[id] += m_firsts[id] >= position ? 1 : 0;
    }
    Add(position);
}

template <class Field> void KeyIndex<Field>::Truncated()
{
    const auto limit = static_cast<int32_t>(m_records->size());
    if (!m_byKey) {
        for (std::size_t p = static_cast<std::size_t>(limit); p < m_ids.size(); ++p)
            --m_counts[m_ids[p]];
        // A key's first position is its smallest: a key that keeps a record keeps its first.
        std::erase_if(m_order, [this](uint16_t id) { return m_counts[id] == 0; });
        m_ids.Resize(static_cast<std::size_t>(limit));
        return;
    }
    // A group's positions ascend, so what goes is the end of each group: a group that
    // loses its first entry loses all of them.
    std::erase_if(m_positions, [&](int32_t entry) {
        const bool gone = PositionOf(entry) >= limit;
        m_groups -= gone && StartsGroup(entry) ? 1 : 0;
        return gone;
    });
}

// --- few keys ---

template <class Field> bool KeyIndex<Field>::BuildNumbered(std::vector<uint16_t>& scratch)
{
    const std::size_t n = m_records->size();
    // Reserved, not filled: a field of many keys touches only the part it got through.
    scratch.clear();
    scratch.reserve(n);
    FewKeys<Order> keys(scratch, MostNumberedKeys());
    for (std::size_t p = 0; p < n; ++p)
        if (!keys.Add(OrderAt(static_cast<int32_t>(p))))
            return false;
    m_order.resize(keys.keys.size());
    for (std::size_t id = 0; id < m_order.size(); ++id)
        m_order[id] = static_cast<uint16_t>(id);
    std::sort(m_order.begin(), m_order.end(), [&](uint16_t a, uint16_t b) { return keys.keys[a] < keys.keys[b]; });
    m_counts = std::move(keys.counts);
    m_firsts = std::move(keys.firsts);
    m_ids.Widen(BitsFor(m_order.empty() ? 0 : m_order.size() - 1));
    m_ids.Resize(n);
    for (std::size_t p = 0; p < n; ++p)
        m_ids.Set(p, scratch[p]);
    return true;
}

template <class Field> std::size_t KeyIndex<Field>::RankOf(const Order& order) const
{
    const auto it = std::lower_bound(m_order.begin(), m_order.end(), order,
                                     [this](uint16_t id, const Order& o) { return OrderAt(m_firsts[id]) < o; });
    return static_cast<std::size_t>(it - m_order.begin());
}

template <class Field> std::optional<uint32_t> KeyIndex<Field>::IdOf(const Order& order) const
{
    const std::size_t rank = RankOf(order);
    if (rank == m_order.size() || !(OrderAt(m_firsts[m_order[rank]]) == order))
        return std::nullopt;
    return m_order[rank];
}

template <class Field> bool KeyIndex<Field>::Number(int32_t position)
{
    const Order order = OrderAt(position);
    const std::size_t rank = RankOf(order);
    uint32_t id;
    if (rank < m_order.size() && OrderAt(m_firsts[m_order[rank]]) == order) {
        id = m_order[rank];
        m_firsts[id] = std::min(m_firsts[id], position);
    } else {
        if (m_order.size() >= MostNumberedKeys())
            return false;
        // the smallest free number, so that the width stays as small as the keys allow
        id = static_cast<uint32_t>(std::find(m_counts.begin(), m_counts.end(), 0u) - m_counts.begin());
        if (id == m_counts.size()) {
            m_counts.push_back(0);
            m_firsts.push_back(position);
        }
        m_firsts[id] = position;
        m_ids.Widen(BitsFor(id));
        m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(rank), static_cast<uint16_t>(id));
    }
    ++m_counts[id];
    m_ids.Set(static_cast<std::size_t>(position), id);
    return true;
}

template <class Field> void KeyIndex<Field>::Unnumber(int32_t position)
{
    const uint32_t id = m_ids[static_cast<std::size_t>(position)];
    if (--m_counts[id] == 0) {
        DropKeyOf(id);
        return;
    }
    if (m_firsts[id] == position) {
        auto p = static_cast<std::size_t>(position) + 1;
        while (m_ids[p] != id)
            ++p;
        m_firsts[id] = static_cast<int32_t>(p);
    }
}

template <class Field> void KeyIndex<Field>::DropKeyOf(uint32_t id)
{
    m_order.erase(std::find(m_order.begin(), m_order.end(), static_cast<uint16_t>(id)));
}

template <class Field> PositionList KeyIndex<Field>::PositionsWithId(uint32_t id) const
{
    std::vector<uint8_t> take(m_counts.size(), 0);
    take[id] = 1;
    return Collect(take, m_counts[id]);
}

template <class Field> PositionList KeyIndex<Field>::Collect(const std::vector<uint8_t>& take, std::size_t count) const
{
    PositionList found(count + 1);
    found.resize(m_ids.Collect(take.data(), found.data()));
    return found;
}

// --- many keys ---

template <class Field> void KeyIndex<Field>::BuildByKey()
{
    m_byKey = true;
    const RecordArray& records = *m_records;
    std::vector<SortItem> items;
    std::vector<bool> starts; // which items start a group
    if constexpr (std::is_same_v<Order, uint64_t>) {
        items.resize(records.size());
        for (std::size_t p = 0; p < items.size(); ++p)
            items[p] = SortItem(OrderOf(m_field.Of(records[p])), static_cast<int32_t>(p));
        SortByKey(items);
        starts.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            starts[i] = i == 0 || items[i].Key() != items[i - 1].Key();
    } else {
        const TextColumn column{records.empty() ? nullptr : static_cast<const char*>(m_field.In(records[0])),
                                sizeof(StudentRecord)};
        items = SortedByText(records.size(), column, starts);
    }
    // with the room that a change leaves (see MakeRoom), so that the first one does not
    // hold the old array and its larger copy at once
    MakeRoom(m_positions, items.size() + 1);
    m_positions.resize(items.size());
    m_groups = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        m_positions[i] = starts[i] ? GroupStart(items[i].position) : items[i].position;
        m_groups += starts[i] ? 1 : 0;
    }
}

template <class Field>
template <class OrderOfPosition>
std::size_t KeyIndex<Field>::LowerEntry(const Order& order, OrderOfPosition orderAt) const
{
    const auto it = std::lower_bound(m_positions.begin(), m_positions.end(), order,
                                     [&](int32_t entry, const Order& o) { return orderAt(PositionOf(entry)) < o; });
    return static_cast<std::size_t>(it - m_positions.begin());
}

template <class Field> std::size_t KeyIndex<Field>::GroupEnd(std::size_t at) const
{
    const std::size_t n = m_positions.size();
    while (++at < n && !StartsGroup(m_positions[at])) {
    }
    return at;
}

template <class Field> void KeyIndex<Field>::AddByKey(std::vector<int32_t> positions)
{
    auto orderAt = [this](int32_t p) { return OrderAt(p); };
    // Stable, so that the positions of one key stay ascending.
    std::stable_sort(positions.begin(), positions.end(), [&](int32_t a, int32_t b) { return orderAt(a) < orderAt(b); });
    std::vector<Piece<int32_t>> pieces;
    for (std::size_t a = 0; a < positions.size();) {
        const Order order = orderAt(positions[a]);
        std::size_t b = a + 1;
        while (b < positions.size() && orderAt(positions[b]) == order)
            ++b;
        const std::size_t begin = LowerEntry(order, orderAt);
        const bool known = begin < m_positions.size() && orderAt(PositionAt(begin)) == order;
        const std::size_t end = known ? GroupEnd(begin) : begin;
        if (!known) {
            ++m_groups;
            positions[a] = GroupStart(positions[a]);
        } else if (positions[a] < PositionAt(begin)) {
            // the group's new first entry
            m_positions[begin] = PositionAt(begin);
            positions[a] = GroupStart(positions[a]);
        }
        // Positions that land between the same two old ones go in as one piece.
        auto from = m_positions.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto groupEnd = m_positions.begin() + static_cast<std::ptrdiff_t>(end);
        auto below = [](int32_t p, int32_t entry) { return p < PositionOf(entry); };
        for (std::size_t j = a; j < b;) {
            const auto at = std::upper_bound(from, groupEnd, PositionOf(positions[j]), below);
            std::size_t k = j + 1;
            while (k < b && (at == groupEnd || positions[k] < PositionOf(*at)))
                ++k;
            pieces.push_back({static_cast<std::size_t>(at - m_positions.begin()),
                              std::span<const int32_t>(positions.data() + j, k - j)});
            from = at;
            j = k;
        }
        a = b;
    }
    InsertPieces(m_positions, std::span<const Piece<int32_t>>(pieces));
}

template <class Field> void KeyIndex<Field>::RemoveByKey(int32_t position, const StudentRecord& old, bool erased)
{
    const Key oldKey = m_field.Of(old);
    const Order order = OrderOf(oldKey);
    auto orderBefore = [&](int32_t p) {
        if (p == position)
            return order;
        return OrderAt(erased && p > position ? p - 1 : p);
    };
    const std::size_t begin = LowerEntry(order, orderBefore);
    if (begin == m_positions.size() || !(orderBefore(PositionAt(begin)) == order))
        return; // not there: the records were changed behind the index's back
    const std::size_t end = GroupEnd(begin);
    const auto groupEnd = m_positions.begin() + static_cast<std::ptrdiff_t>(end);
    const auto at = std::lower_bound(m_positions.begin() + static_cast<std::ptrdiff_t>(begin), groupEnd, position,
                                     [](int32_t entry, int32_t p) { return PositionOf(entry) < p; });
    if (at == groupEnd || PositionOf(*at) != position)
        return;
    if (end - begin == 1)
        --m_groups;
    else if (StartsGroup(*at))
        *(at + 1) = GroupStart(*(at + 1));
    m_positions.erase(at);
}

template <class Field> void KeyIndex<Field>::ShiftPositions(int32_t from, int32_t delta)
{
    // the mark of a group's start sits above every position, and moves with it
    for (int32_t& entry : m_positions)
        entry += PositionOf(entry) >= from ? delta : 0;
}

template class KeyIndex<AgeField>;
template class KeyIndex<GpaField>;
template class KeyIndex<TextField>;
