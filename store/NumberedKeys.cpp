/*
 * Builds and updates a numbering of the records by key, and answers a lookup by turning the key
 * into its number and collecting the records that hold it. A build numbers the keys as they first
 * appear, through a hash table, and then sorts only the numbers. Later, Unnumber takes a record
 * out of its key's count, and Number finds or makes the number of the key a record now holds. Keys
 * are compared by reading the records that m_firsts names, so those positions must be right before
 * RankOf searches.
 */
#include "NumberedKeys.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <functional>

namespace {

inline std::size_t HashOf(uint64_t key)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
}

inline std::size_t HashOf(std::string_view key)
{
    return std::hash<std::string_view>()(key);
}

// Numbers the keys of positions 0..n-1 without sorting anything, for as long as there are
// few distinct keys: a hash table small enough to stay in the core's cache gives each
// position its key's number (in ids, scratch the caller may reuse for the next index),
// in the order the keys first appear.
template <class Order> class FewKeys {
public:
    static constexpr std::size_t kMostKeys = 4096;

    FewKeys(std::vector<uint16_t>& ids, std::size_t mostKeys) : m_slots(kSlots, kEmpty), m_ids(ids), m_mostKeys(mostKeys) {}

    // Returns false, from then on, once there are too many distinct keys.
    bool Add(const Order& key)
    {
        // The probe goes slot by slot and wraps, 8191 being followed by 0. It ends because at most
        // 4096 of the 8192 slots are filled, so a key not yet seen comes to an empty one.
        for (std::size_t h = HashOf(key) & (kSlots - 1);; h = (h + 1) & (kSlots - 1)) {
            uint16_t id = m_slots[h];
            if (id == kEmpty) {
                if (keys.size() == m_mostKeys)
                    return false;
                id = static_cast<uint16_t>(keys.size());
                m_slots[h] = id;
                keys.push_back(key);
                counts.push_back(0);
                // The id is appended only below, so the size of m_ids is still the position being
                // added; Build starts from a cleared scratch and adds positions in order.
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

// Returns the width that holds every number up to most.
unsigned BitsFor(std::size_t most)
{
    return std::max(1u, static_cast<unsigned>(std::bit_width(most)));
}

}  // namespace

// The number of keys stays within what the numbering's table holds.
template <class Field>
NumberedKeys<Field>::NumberedKeys(std::size_t mostKeys) : m_mostKeys(std::min(mostKeys, FewKeys<Order>::kMostKeys))
{
}

template <class Field> bool NumberedKeys<Field>::Build(const Keys& keys, std::vector<uint16_t>& scratch)
{
    const std::size_t n = keys.size();
    // The scratch is reserved, not filled: a field of many keys touches only the part it got through.
    scratch.clear();
    scratch.reserve(n);
    FewKeys<Order> few(scratch, m_mostKeys);
    for (std::size_t p = 0; p < n; ++p)
        if (!few.Add(keys.OrderAt(static_cast<int32_t>(p))))
            return false;
    *this = NumberedKeys(m_mostKeys);
    m_order.resize(few.keys.size());
    for (std::size_t id = 0; id < m_order.size(); ++id)
        m_order[id] = static_cast<uint16_t>(id);
    // Only m_order is sorted, so the numbers in scratch stay valid: keys met as 30, 20, 25 are
    // numbered 0, 1, 2, and m_order becomes 1, 2, 0.
    std::sort(m_order.begin(), m_order.end(), [&](uint16_t a, uint16_t b) { return few.keys[a] < few.keys[b]; });
    m_counts = std::move(few.counts);
    m_firsts = std::move(few.firsts);
    // The width is set before Resize makes the blocks, so that they start wide enough: with five
    // keys the highest number is 4, which takes 3 bits.
    m_ids.Widen(BitsFor(m_order.empty() ? 0 : m_order.size() - 1));
    m_ids.Resize(n);
    for (std::size_t p = 0; p < n; ++p)
        m_ids.Set(p, scratch[p]);
    return true;
}

template <class Field> std::size_t NumberedKeys<Field>::RankOf(const Keys& keys, const Order& order) const
{
    const auto it = std::lower_bound(m_order.begin(), m_order.end(), order,
                                     [&](uint16_t id, const Order& o) { return keys.OrderAt(m_firsts[id]) < o; });
    return static_cast<std::size_t>(it - m_order.begin());
}

template <class Field> PositionList NumberedKeys<Field>::Lookup(const Keys& keys, const Order& order) const
{
    const std::size_t rank = RankOf(keys, order);
    if (rank == m_order.size() || !(keys.OrderAt(m_firsts[m_order[rank]]) == order))
        return {};
    return PositionsWithId(m_order[rank]);
}

template <class Field> bool NumberedKeys<Field>::Appended(const Keys& keys, std::size_t first)
{
    const std::size_t n = keys.size();
    m_ids.Resize(n);
    for (std::size_t p = first; p < n; ++p)
        if (!Number(keys, static_cast<int32_t>(p)))
            return false;
    return true;
}

template <class Field> bool NumberedKeys<Field>::Replaced(const Keys& keys, int32_t position, const Order&)
{
    // The old number is taken from m_ids, as the record already shows its new key. This comes
    // first because, were position still the old key's first, the search in Number would read the
    // new key in its place.
    Unnumber(position);
    return Number(keys, position);
}

template <class Field> void NumberedKeys<Field>::Erased(const Keys&, int32_t position, const Order&)
{
    // This needs the record's number, so it runs before EraseAt. It may move the key's first to a
    // later record, which the loop below then lowers: with position 4 erased and the key's next
    // record at 9, the first becomes 9 and then 8.
    Unnumber(position);
    m_ids.EraseAt(static_cast<std::size_t>(position));
    for (const uint16_t id : m_order)
        m_firsts[id] -= m_firsts[id] > position ? 1 : 0;
}

template <class Field> bool NumberedKeys<Field>::Inserted(const Keys& keys, int32_t position)
{
    // The 0 only holds the place until Number sets it. The firsts move up before Number searches,
    // since the records have already moved.
    m_ids.InsertAt(static_cast<std::size_t>(position), 0);
    for (const uint16_t id : m_order)
        m_firsts[id] += m_firsts[id] >= position ? 1 : 0;
    return Number(keys, position);
}

template <class Field> void NumberedKeys<Field>::Truncated(std::size_t limit)
{
    // The counts are lowered by reading the numbers to be cut off, so this comes before Resize
    // drops them.
    for (std::size_t p = limit; p < m_ids.size(); ++p)
        --m_counts[m_ids[p]];
    // A key's first position is its least: a key that keeps a record keeps its first.
    std::erase_if(m_order, [this](uint16_t id) { return m_counts[id] == 0; });
    m_ids.Resize(limit);
}

template <class Field> bool NumberedKeys<Field>::Number(const Keys& keys, int32_t position)
{
    const Order order = keys.OrderAt(position);
    const std::size_t rank = RankOf(keys, order);
    uint32_t id;
    if (rank < m_order.size() && keys.OrderAt(m_firsts[m_order[rank]]) == order) {
        id = m_order[rank];
        // A replaced or inserted record may stand before the key's first: a first of 7 becomes 3
        // when position 3 takes the key.
        m_firsts[id] = std::min(m_firsts[id], position);
    } else {
        if (m_order.size() >= m_mostKeys)
            return false;
        // The smallest free number is the first with a count of 0: counts of 3, 0, 5 give 1. With
        // none free, the search ends at the size, which becomes the new number.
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

template <class Field> void NumberedKeys<Field>::Unnumber(int32_t position)
{
    const uint32_t id = m_ids[static_cast<std::size_t>(position)];
    if (--m_counts[id] == 0) {
        m_order.erase(std::find(m_order.begin(), m_order.end(), static_cast<uint16_t>(id)));
        return;
    }
    if (m_firsts[id] == position) {
        // The count is still above 0 and position was the least holder, so another lies above it
        // and the loop needs no bound.
        auto p = static_cast<std::size_t>(position) + 1;
        while (m_ids[p] != id)
            ++p;
        m_firsts[id] = static_cast<int32_t>(p);
    }
}

template <class Field> PositionList NumberedKeys<Field>::PositionsWithId(uint32_t id) const
{
    std::vector<uint8_t> take(m_counts.size(), 0);
    take[id] = 1;
    return Collect(take, m_counts[id]);
}

template <class Field> PositionList NumberedKeys<Field>::Collect(const std::vector<uint8_t>& take, std::size_t count) const
{
    // The scan writes each position before it knows whether to keep it, so it may write one place
    // past the last match.
    PositionList found(count + 1);
    found.resize(m_ids.Collect(take.data(), found.data()));
    return found;
}

template <class Field> void NumberedKeys<Field>::CheckInvariants([[maybe_unused]] const Keys& keys) const
{
#ifndef NDEBUG
    const std::size_t n = keys.size();
    assert(m_ids.size() == n);
    assert(m_order.size() <= m_mostKeys);
    assert(m_counts.size() == m_firsts.size());
    // The counts are made afresh from the numbers, so that each record's number names its own key.
    std::vector<uint32_t> counts(m_counts.size(), 0);
    std::vector<int32_t> firsts(m_counts.size(), -1);
    for (std::size_t p = 0; p < n; ++p) {
        const uint32_t id = m_ids[p];
        assert(id < m_counts.size());
        if (counts[id]++ == 0)
            firsts[id] = static_cast<int32_t>(p);
        assert(keys.OrderAt(static_cast<int32_t>(p)) == keys.OrderAt(m_firsts[id]));
    }
    assert(counts == m_counts);
    std::size_t inUse = 0;
    for (std::size_t id = 0; id < m_counts.size(); ++id)
        if (m_counts[id] > 0) {
            ++inUse;
            assert(m_firsts[id] == firsts[id]);
        }
    assert(inUse == m_order.size());
    for (std::size_t rank = 0; rank < m_order.size(); ++rank) {
        assert(m_counts[m_order[rank]] > 0);
        // Strict order also rules out a number listed twice, so with the sizes equal m_order holds
        // exactly the numbers in use.
        assert(rank == 0 || keys.OrderAt(m_firsts[m_order[rank - 1]]) < keys.OrderAt(m_firsts[m_order[rank]]));
    }
#endif
}

template class NumberedKeys<AgeField>;
template class NumberedKeys<GpaField>;
template class NumberedKeys<TextField>;
