#include "KeyIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Twelve bytes, so that sorting a million of them moves and holds a quarter less
// memory than with the key as one aligned 64-bit member.
struct SortItem {
    uint32_t keyLow, keyHigh;
    int32_t position;

    SortItem() = default;
    SortItem(uint64_t key, int32_t p)
        : keyLow(static_cast<uint32_t>(key)), keyHigh(static_cast<uint32_t>(key >> 32)), position(p)
    {
    }
    uint64_t Key() const { return (uint64_t{keyHigh} << 32) | keyLow; }
    unsigned Digit(int d) const { return static_cast<unsigned>(Key() >> (8 * d)) & 0xFFu; }
};
static_assert(sizeof(SortItem) == 12);

// Stable LSD radix sort on the 64-bit key, a byte a pass; passes in which every
// key has the same byte are skipped. Positions come in ascending, so equal keys
// keep their positions ascending.
void RadixSort(std::vector<SortItem>& items)
{
    const std::size_t n = items.size();
    if (n < 2)
        return;
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (const SortItem& item : items)
        for (int d = 0; d < 8; ++d)
            ++counts[static_cast<std::size_t>(d)][item.Digit(d)];

    std::vector<SortItem> scratch(n);
    SortItem* from = items.data();
    SortItem* to = scratch.data();
    for (int d = 0; d < 8; ++d) {
        auto& count = counts[static_cast<std::size_t>(d)];
        if (count[from[0].Digit(d)] == n)
            continue;
        uint32_t offset = 0;
        for (uint32_t& c : count) {
            const uint32_t here = c;
            c = offset;
            offset += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[count[from[i].Digit(d)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items.data())
        std::copy(from, from + n, items.data());
}

template <class KeyOf> std::vector<SortItem> SortedByKey(std::size_t n, KeyOf keyOf)
{
    std::vector<SortItem> items(n);
    for (std::size_t p = 0; p < n; ++p)
        items[p] = SortItem(keyOf(p), static_cast<int32_t>(p));
    RadixSort(items);
    return items;
}

std::vector<int32_t> PositionsOf(const std::vector<SortItem>& items)
{
    std::vector<int32_t> positions(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        positions[i] = items[i].position;
    return positions;
}

// The first eight bytes of a text, big-endian, so that numeric order is byte order.
uint64_t TextPrefix(std::string_view text)
{
    uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return key;
}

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

// Elements added to groups stored as one array with a start offset per group and
// one past the last: an existing group grows at its end, a new one goes in before
// the existing group of that number. Growths come in group order.
struct Growth {
    std::size_t group;
    bool isNew;
    uint32_t count;
};

void GrowStarts(std::vector<uint32_t>& starts, std::span<const Growth> growths)
{
    std::vector<uint32_t> newStarts;
    std::vector<std::size_t> newAt;
    uint32_t before = 0; // elements added ahead of the group at g
    std::size_t g = growths.empty() ? starts.size() : growths.front().group;
    for (std::size_t i = 0; i < growths.size();) {
        const std::size_t at = growths[i].group;
        for (; g < at; ++g)
            starts[g] += before;
        for (; i < growths.size() && growths[i].group == at && growths[i].isNew; ++i) {
            newStarts.push_back(starts[at] + before);
            newAt.push_back(at);
            before += growths[i].count;
        }
        starts[at] += before;
        g = at + 1;
        if (i < growths.size() && growths[i].group == at && !growths[i].isNew)
            before += growths[i++].count;
    }
    for (; g < starts.size(); ++g)
        starts[g] += before;

    std::vector<Piece<uint32_t>> pieces;
    pieces.reserve(newStarts.size());
    for (std::size_t j = 0; j < newStarts.size(); ++j)
        pieces.push_back({newAt[j], std::span<const uint32_t>(&newStarts[j], 1)});
    InsertPieces(starts, std::span<const Piece<uint32_t>>(pieces));
}

// Removes the elements at the given ascending indexes.
template <class T> void EraseIndexes(std::vector<T>& v, std::span<const std::size_t> indexes)
{
    if (indexes.empty())
        return;
    std::size_t write = indexes.front(), next = 0;
    for (std::size_t read = indexes.front(); read < v.size(); ++read) {
        if (next < indexes.size() && indexes[next] == read) {
            ++next;
            continue;
        }
        v[write++] = v[read];
    }
    v.resize(write);
}

template <class T, class K> std::vector<Piece<T>> SinglePieces(std::span<const std::pair<std::size_t, K>> keys)
{
    std::vector<Piece<T>> pieces;
    pieces.reserve(keys.size());
    for (const auto& [at, key] : keys)
        pieces.push_back({at, std::span<const T>(&key, 1)});
    return pieces;
}

// Groups positions by key without sorting them, for as long as there are few
// distinct keys: a hash table small enough to stay in the core's cache gives each
// position its key's number (in ids, scratch the caller may reuse for the next
// index), and a counting scatter then lays the groups out.
template <class Key> class FewKeys {
public:
    explicit FewKeys(std::vector<uint16_t>& ids) : m_slots(kSlots, kEmpty), m_ids(ids) {}

    // Positions come in one after another from 0. False, from then on, once there
    // are too many distinct keys.
    bool Add(const Key& key)
    {
        for (std::size_t h = HashOf(key) & (kSlots - 1);; h = (h + 1) & (kSlots - 1)) {
            uint16_t id = m_slots[h];
            if (id == kEmpty) {
                if (m_keys.size() == kMaxKeys)
                    return false;
                id = static_cast<uint16_t>(m_keys.size());
                m_slots[h] = id;
                m_keys.push_back(key);
                m_counts.push_back(0);
            } else if (!(m_keys[id] == key)) {
                continue;
            }
            m_ids.push_back(id);
            ++m_counts[id];
            return true;
        }
    }

    // Keys in the order of their operator<; positions ascending within each.
    void Finish(std::vector<uint32_t>& starts, std::vector<int32_t>& positions) const
    {
        std::vector<uint16_t> order(m_keys.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<uint16_t>(i);
        std::sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) { return m_keys[a] < m_keys[b]; });
        std::vector<uint32_t> next(m_keys.size());
        starts.assign(m_keys.size() + 1, 0);
        for (std::size_t rank = 0; rank < order.size(); ++rank) {
            next[order[rank]] = starts[rank];
            starts[rank + 1] = starts[rank] + m_counts[order[rank]];
        }
        positions.resize(m_ids.size());
        for (std::size_t p = 0; p < m_ids.size(); ++p)
            positions[next[m_ids[p]]++] = static_cast<int32_t>(p);
    }

private:
    static constexpr std::size_t kMaxKeys = 4096, kSlots = 2 * kMaxKeys;
    static constexpr uint16_t kEmpty = 0xFFFF;

    std::vector<Key> m_keys;
    std::vector<uint32_t> m_counts;
    std::vector<uint16_t> m_slots;
    std::vector<uint16_t>& m_ids;
};

} // namespace

void PositionGroups::Clear()
{
    m_starts = {};
    m_positions = {};
}

template <class IsNewKey>
void PositionGroups::Group(std::vector<int32_t>&& sortedPositions, IsNewKey isNewKey)
{
    m_positions = std::move(sortedPositions);
    m_starts.clear();
    for (std::size_t i = 0; i < m_positions.size(); ++i)
        if (i == 0 || isNewKey(i))
            m_starts.push_back(static_cast<uint32_t>(i));
    m_starts.push_back(static_cast<uint32_t>(m_positions.size()));
    m_starts.shrink_to_fit();
}

template <class KeyOf> bool PositionGroups::GroupFewKeys(std::size_t n, KeyOf keyOf, std::vector<uint16_t>& ids)
{
    // Reserved, not filled: a field of many keys touches only the part it got through.
    ids.clear();
    ids.reserve(n);
    FewKeys<decltype(keyOf(std::size_t{}))> grouping(ids);
    for (std::size_t p = 0; p < n; ++p)
        if (!grouping.Add(keyOf(p)))
            return false;
    grouping.Finish(m_starts, m_positions);
    return true;
}

PositionList PositionGroups::ListAt(std::size_t group) const
{
    const auto positions = PositionsAt(group);
    return PositionList(positions.begin(), positions.end());
}

void PositionGroups::ShiftPositions(int32_t from, int32_t delta)
{
    for (int32_t& p : m_positions)
        p += p >= from ? delta : 0;
}

std::vector<std::size_t> PositionGroups::InsertRuns(std::span<const Run> runs)
{
    if (m_starts.empty())
        m_starts.push_back(0);
    std::vector<Piece<int32_t>> pieces;
    std::vector<Growth> growths;
    std::vector<std::size_t> newFirsts;
    growths.reserve(runs.size());
    std::size_t newGroupsBefore = 0;
    for (const Run& run : runs) {
        growths.push_back({run.group, run.isNew, static_cast<uint32_t>(run.positions.size())});
        if (run.isNew) {
            pieces.push_back({m_starts[run.group], run.positions});
            ++newGroupsBefore;
            continue;
        }
        const auto groupBegin = m_positions.begin() + m_starts[run.group];
        const auto groupEnd = m_positions.begin() + m_starts[run.group + 1];
        auto from = groupBegin;
        // Positions that land between the same two old ones go in as one piece.
        for (std::size_t j = 0; j < run.positions.size();) {
            const auto at = std::upper_bound(from, groupEnd, run.positions[j]);
            std::size_t k = j + 1;
            while (k < run.positions.size() && (at == groupEnd || run.positions[k] < *at))
                ++k;
            pieces.push_back({static_cast<std::size_t>(at - m_positions.begin()), run.positions.subspan(j, k - j)});
            if (at == groupBegin)
                newFirsts.push_back(run.group + newGroupsBefore);
            from = at;
            j = k;
        }
    }
    InsertPieces(m_positions, std::span<const Piece<int32_t>>(pieces));
    GrowStarts(m_starts, growths);
    return newFirsts;
}

bool PositionGroups::RemovePosition(std::size_t group, int32_t position)
{
    const auto groupBegin = m_positions.begin() + m_starts[group];
    const auto groupEnd = m_positions.begin() + m_starts[group + 1];
    const auto at = std::lower_bound(groupBegin, groupEnd, position);
    if (at == groupEnd || *at != position)
        return false;
    m_positions.erase(at);
    for (std::size_t g = group + 1; g < m_starts.size(); ++g)
        --m_starts[g];
    if (m_starts[group] != m_starts[group + 1])
        return false;
    m_starts.erase(m_starts.begin() + static_cast<std::ptrdiff_t>(group));
    return true;
}

std::vector<std::size_t> PositionGroups::DropPositionsFrom(int32_t limit)
{
    std::vector<std::size_t> emptied;
    if (m_starts.empty())
        return emptied;
    const std::size_t groups = size();
    std::size_t write = 0, kept = 0;
    uint32_t begin = m_starts[0];
    for (std::size_t g = 0; g < groups; ++g) {
        const uint32_t end = m_starts[g + 1];
        // A group's positions ascend: the ones that stay are a prefix.
        const auto cut = std::lower_bound(m_positions.begin() + begin, m_positions.begin() + end, limit);
        const auto count = static_cast<std::size_t>(cut - (m_positions.begin() + begin));
        if (count == 0) {
            emptied.push_back(g);
        } else {
            std::memmove(m_positions.data() + write, m_positions.data() + begin, count * sizeof(int32_t));
            m_starts[kept++] = static_cast<uint32_t>(write);
            write += count;
        }
        begin = end;
    }
    m_starts[kept] = static_cast<uint32_t>(write);
    m_starts.resize(kept + 1);
    m_positions.resize(write);
    return emptied;
}

// --- the mutations shared by every index ---

template <class Derived, class Key>
void MutableIndex<Derived, Key>::Add(std::span<const StudentRecord> records, std::vector<int32_t> positions)
{
    Derived& self = Self();
    auto keyAt = [&](int32_t p) { return self.KeyOf(records[static_cast<std::size_t>(p)]); };
    // Stable, so that the positions of one key stay ascending.
    std::stable_sort(positions.begin(), positions.end(),
                     [&](int32_t a, int32_t b) { return Derived::Less(keyAt(a), keyAt(b)); });
    std::vector<Run> runs;
    std::vector<std::pair<std::size_t, Key>> newKeys;
    for (std::size_t a = 0; a < positions.size();) {
        const Key key = keyAt(positions[a]);
        std::size_t b = a + 1;
        while (b < positions.size() && !Derived::Less(key, keyAt(positions[b])))
            ++b;
        const std::size_t group = self.LowerBound(key);
        const bool isNew = group == size() || !self.KeyEquals(group, key);
        runs.push_back({group, isNew, std::span<const int32_t>(positions.data() + a, b - a)});
        if (isNew)
            newKeys.emplace_back(group, key);
        a = b;
    }
    const std::vector<std::size_t> newFirsts = InsertRuns(runs);
    self.InsertKeys(newKeys);
    for (const std::size_t group : newFirsts)
        self.FirstChanged(group, records[static_cast<std::size_t>(m_positions[m_starts[group]])]);
}

template <class Derived, class Key>
std::optional<std::size_t> MutableIndex<Derived, Key>::GroupBefore(const Change& change) const
{
    const Derived& self = static_cast<const Derived&>(*this);
    const Key key = self.KeyOf(change.old);
    const std::size_t group = self.LowerBound(key);
    if (group == size() || !self.KeyEquals(group, key))
        return std::nullopt;
    return group;
}

template <class Derived, class Key>
std::optional<std::size_t> MutableIndex<Derived, Key>::Remove(const Change& change)
{
    Derived& self = Self();
    const std::optional<std::size_t> found = self.GroupBefore(change);
    if (!found)
        return std::nullopt;
    const std::size_t group = *found;
    const int32_t position = change.position;
    const bool wasFirst = m_positions[m_starts[group]] == position;
    if (RemovePosition(group, position)) {
        self.EraseKey(group);
        return std::nullopt;
    }
    return wasFirst ? std::optional<std::size_t>(group) : std::nullopt;
}

template <class Derived, class Key>
void MutableIndex<Derived, Key>::RefreshFirst(std::span<const StudentRecord> records,
                                              std::optional<std::size_t> group)
{
    if (group)
        Self().FirstChanged(*group, records[static_cast<std::size_t>(m_positions[m_starts[*group]])]);
}

template <class Derived, class Key>
void MutableIndex<Derived, Key>::Appended(std::span<const StudentRecord> records, std::size_t first)
{
    std::vector<int32_t> positions;
    positions.reserve(records.size() - first);
    for (std::size_t p = first; p < records.size(); ++p)
        positions.push_back(static_cast<int32_t>(p));
    Add(records, std::move(positions));
}

template <class Derived, class Key>
void MutableIndex<Derived, Key>::Replaced(std::span<const StudentRecord> records, int32_t position,
                                          const StudentRecord& old)
{
    Derived& self = Self();
    const StudentRecord& now = records[static_cast<std::size_t>(position)];
    const Key before = self.KeyOf(old), after = self.KeyOf(now);
    if (!Derived::Less(before, after) && !Derived::Less(after, before)) {
        // Same group; only a key taken from this record can differ (e.g. -0.0 for 0.0).
        const std::size_t group = self.LowerBound(after);
        if (group < size() && m_positions[m_starts[group]] == position)
            self.FirstChanged(group, now);
        return;
    }
    RefreshFirst(records, Remove({position, old, false}));
    Add(records, {position});
}

template <class Derived, class Key>
void MutableIndex<Derived, Key>::Erased(std::span<const StudentRecord> records, int32_t position,
                                        const StudentRecord& old)
{
    const std::optional<std::size_t> group = Remove({position, old, true});
    ShiftPositions(position + 1, -1);
    RefreshFirst(records, group);
}

template <class Derived, class Key>
void MutableIndex<Derived, Key>::Inserted(std::span<const StudentRecord> records, int32_t position)
{
    ShiftPositions(position, +1);
    Add(records, {position});
}

template <class Derived, class Key> PositionList MutableIndex<Derived, Key>::Lookup(const Key& key) const
{
    const Derived& self = static_cast<const Derived&>(*this);
    const std::size_t group = self.LowerBound(key);
    if (group == size() || !self.KeyEquals(group, key))
        return {};
    return ListAt(group);
}

template <class Derived, class Key>
void MutableIndex<Derived, Key>::Truncated(std::span<const StudentRecord> records)
{
    // A group's first position is its smallest, so no surviving group loses it.
    const std::vector<std::size_t> emptied = DropPositionsFrom(static_cast<int32_t>(records.size()));
    Self().EraseKeys(emptied);
}

// --- numbers ---

uint64_t GpaField::OrderKey(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<uint64_t>::max();
    if (value == 0.0)
        value = 0.0; // -0.0 and 0.0 are one key
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}

template <class Field> void NumberIndex<Field>::Clear()
{
    PositionGroups::Clear();
    m_keys = {};
}

template <class Field> void NumberIndex<Field>::Build(std::span<const StudentRecord> records)
{
    std::vector<uint16_t> ids;
    Build(records, ids);
}

template <class Field>
void NumberIndex<Field>::Build(std::span<const StudentRecord> records, std::vector<uint16_t>& ids)
{
    if (this->GroupFewKeys(records.size(), [&](std::size_t p) { return OrderKey(KeyOf(records[p])); }, ids))
        FillKeys(records);
    else
        BuildBySorting(records);
}

template <class Field> void NumberIndex<Field>::BuildBySorting(std::span<const StudentRecord> records)
{
    const auto items = SortedByKey(records.size(), [&](std::size_t p) { return OrderKey(KeyOf(records[p])); });
    this->Group(PositionsOf(items), [&](std::size_t i) { return items[i].Key() != items[i - 1].Key(); });
    FillKeys(records);
}

template <class Field> void NumberIndex<Field>::FillKeys(std::span<const StudentRecord> records)
{
    m_keys.clear();
    m_keys.reserve(this->size());
    for (std::size_t g = 0; g < this->size(); ++g)
        m_keys.push_back(KeyOf(records[static_cast<std::size_t>(this->m_positions[this->m_starts[g]])]));
}

template <class Field> std::size_t NumberIndex<Field>::LowerBound(Key key) const
{
    const uint64_t wanted = OrderKey(key);
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), wanted,
                                     [](Key k, uint64_t w) { return OrderKey(k) < w; });
    return static_cast<std::size_t>(it - m_keys.begin());
}

template <class Field> void NumberIndex<Field>::InsertKeys(std::span<const std::pair<std::size_t, Key>> keys)
{
    const auto pieces = SinglePieces<Key>(keys);
    InsertPieces(m_keys, std::span<const Piece<Key>>(pieces));
}

template <class Field> void NumberIndex<Field>::EraseKey(std::size_t group)
{
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(group));
}

template <class Field> void NumberIndex<Field>::EraseKeys(std::span<const std::size_t> groups)
{
    EraseIndexes(m_keys, groups);
}

template class NumberIndex<AgeField>;
template class NumberIndex<GpaField>;

// --- texts ---

TextIndex& TextIndex::operator=(const TextIndex& other)
{
    PositionGroups::operator=(other);
    m_field = other.m_field;
    return *this;
}

void TextIndex::Build()
{
    std::vector<uint16_t> ids;
    Build(ids);
}

void TextIndex::Build(std::vector<uint16_t>& ids)
{
    const RecordArray& records = *m_records;
    if (!GroupFewKeys(records.size(), [&](std::size_t p) { return KeyOf(records[p]); }, ids))
        BuildBySorting();
}

void TextIndex::BuildBySorting()
{
    const RecordArray& records = *m_records;
    auto textAt = [&](int32_t p) { return KeyOf(records[static_cast<std::size_t>(p)]); };
    std::vector<SortItem> items(records.size());
    for (std::size_t p = 0; p < records.size(); ++p)
        items[p] = SortItem(TextPrefix(textAt(static_cast<int32_t>(p))), static_cast<int32_t>(p));
    RadixSort(items);

    // Texts have no zero bytes, so equal first eight bytes mean either equal texts
    // shorter than eight bytes or texts of eight bytes or more (their eighth byte is
    // not zero): the records themselves (scattered in memory) are read only for those.
    std::size_t prefixes = items.empty() ? 0 : 1;
    for (std::size_t i = 1; i < items.size(); ++i)
        prefixes += items[i].Key() != items[i - 1].Key();
    m_starts.clear();
    m_starts.reserve(prefixes + 1);
    for (std::size_t a = 0; a < items.size();) {
        const uint64_t prefix = items[a].Key();
        std::size_t b = a + 1;
        while (b < items.size() && items[b].Key() == prefix)
            ++b;
        m_starts.push_back(static_cast<uint32_t>(a));
        if ((prefix & 0xFF) != 0) {
            const std::string_view first = textAt(items[a].position);
            bool allSame = true;
            for (std::size_t i = a + 1; i < b && allSame; ++i)
                allSame = textAt(items[i].position) == first;
            if (!allSame) {
                std::stable_sort(items.begin() + a, items.begin() + b, [&](const SortItem& x, const SortItem& y) {
                    return textAt(x.position) < textAt(y.position);
                });
                for (std::size_t i = a + 1; i < b; ++i)
                    if (textAt(items[i].position) != textAt(items[i - 1].position))
                        m_starts.push_back(static_cast<uint32_t>(i));
            }
        }
        a = b;
    }
    m_starts.push_back(static_cast<uint32_t>(items.size()));
    m_starts.shrink_to_fit();
    m_positions = PositionsOf(items);
}

template <class KeyOfGroup> std::size_t TextIndex::LowerBound(std::string_view text, KeyOfGroup keyAt) const
{
    std::size_t lo = 0, hi = size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (keyAt(mid) < text)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t TextIndex::LowerBound(std::string_view text) const
{
    return LowerBound(text, [this](std::size_t g) { return KeyAt(g); });
}

// The change's record already shows it, and after an erase the records above it sit one
// lower, while the index still holds the positions from before: each group's key is read
// from the records as they were.
std::optional<std::size_t> TextIndex::GroupBefore(const Change& change) const
{
    const std::string_view old = KeyOf(change.old);
    auto keyBefore = [&](std::size_t g) {
        const int32_t p = FirstPosition(g);
        if (p == change.position)
            return old;
        return TextAt(change.erased && p > change.position ? p - 1 : p);
    };
    const std::size_t group = LowerBound(old, keyBefore);
    if (group == size() || keyBefore(group) != old)
        return std::nullopt;
    return group;
}

template class MutableIndex<AgeIndex, int32_t>;
template class MutableIndex<GpaIndex, double>;
template class MutableIndex<TextIndex, std::string_view>;
