#include "KeyIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace {

struct SortItem {
    uint64_t key;
    int32_t position;
    uint32_t length; // of a text key
};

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
            ++counts[d][(item.key >> (8 * d)) & 0xFF];

    std::vector<SortItem> scratch(n);
    SortItem* from = items.data();
    SortItem* to = scratch.data();
    for (int d = 0; d < 8; ++d) {
        auto& count = counts[d];
        if (count[(from[0].key >> (8 * d)) & 0xFF] == n)
            continue;
        uint32_t offset = 0;
        for (uint32_t& c : count) {
            const uint32_t here = c;
            c = offset;
            offset += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[count[(from[i].key >> (8 * d)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != items.data())
        std::copy(from, from + n, items.data());
}

template <class KeyOf> std::vector<SortItem> SortedByKey(std::size_t n, KeyOf keyOf)
{
    std::vector<SortItem> items(n);
    for (std::size_t p = 0; p < n; ++p)
        items[p] = {keyOf(p), static_cast<int32_t>(p), 0};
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

PositionList PositionGroups::ListAt(std::size_t group) const
{
    const auto positions = PositionsAt(group);
    return PositionList(positions.begin(), positions.end());
}

// --- ages ---

void AgeIndex::Clear()
{
    PositionGroups::Clear();
    m_keys = {};
}

void AgeIndex::Build(const std::vector<StudentRecord>& records)
{
    const auto items = SortedByKey(records.size(), [&](std::size_t p) {
        return static_cast<uint64_t>(static_cast<uint32_t>(records[p].nAge) ^ 0x80000000u);
    });
    m_keys.clear();
    Group(PositionsOf(items), [&](std::size_t i) { return items[i].key != items[i - 1].key; });
    m_keys.reserve(size());
    for (std::size_t g = 0; g < size(); ++g)
        m_keys.push_back(records[m_positions[m_starts[g]]].nAge);
}

PositionList AgeIndex::Lookup(int32_t age) const
{
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), age);
    if (it == m_keys.end() || *it != age)
        return {};
    return ListAt(static_cast<std::size_t>(it - m_keys.begin()));
}

// --- GPAs ---

uint64_t GpaIndex::OrderKey(double value)
{
    if (std::isnan(value))
        return std::numeric_limits<uint64_t>::max();
    if (value == 0.0)
        value = 0.0; // -0.0 and 0.0 are one key
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}

void GpaIndex::Clear()
{
    PositionGroups::Clear();
    m_keys = {};
}

void GpaIndex::Build(const std::vector<StudentRecord>& records)
{
    const auto items = SortedByKey(records.size(), [&](std::size_t p) { return OrderKey(records[p].dGPA); });
    m_keys.clear();
    Group(PositionsOf(items), [&](std::size_t i) { return items[i].key != items[i - 1].key; });
    m_keys.reserve(size());
    for (std::size_t g = 0; g < size(); ++g)
        m_keys.push_back(records[m_positions[m_starts[g]]].dGPA);
}

PositionList GpaIndex::Lookup(double gpa) const
{
    const uint64_t key = OrderKey(gpa);
    const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key,
                                     [](double k, uint64_t wanted) { return OrderKey(k) < wanted; });
    if (it == m_keys.end() || OrderKey(*it) != key)
        return {};
    return ListAt(static_cast<std::size_t>(it - m_keys.begin()));
}

// --- texts ---

void TextIndex::Clear()
{
    PositionGroups::Clear();
    m_arena = {};
    m_keyStarts = {};
}

void TextIndex::Build(const std::vector<StudentRecord>& records, char (StudentRecord::*field)[kTextFieldSize])
{
    auto textAt = [&](int32_t p) { return FieldText(records[p].*field); };
    std::vector<SortItem> items(records.size());
    for (std::size_t p = 0; p < records.size(); ++p) {
        const std::string_view text = textAt(static_cast<int32_t>(p));
        items[p] = {TextPrefix(text), static_cast<int32_t>(p), static_cast<uint32_t>(text.size())};
    }
    RadixSort(items);

    // Texts have no zero bytes, so equal first eight bytes mean either equal texts
    // shorter than eight bytes or texts of eight bytes or more: the records
    // themselves (scattered in memory) are read only for those.
    m_starts.clear();
    for (std::size_t a = 0; a < items.size();) {
        std::size_t b = a + 1;
        while (b < items.size() && items[b].key == items[a].key)
            ++b;
        m_starts.push_back(static_cast<uint32_t>(a));
        if (items[a].length >= 8) {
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

    m_arena.clear();
    m_keyStarts.clear();
    m_keyStarts.reserve(size() + 1);
    for (std::size_t g = 0; g < size(); ++g) {
        m_keyStarts.push_back(static_cast<uint32_t>(m_arena.size()));
        const SortItem& first = items[m_starts[g]];
        if (first.length < 8) { // the prefix holds the whole text
            for (uint32_t i = 0; i < first.length; ++i)
                m_arena.push_back(static_cast<char>(first.key >> (56 - 8 * i)));
        } else {
            m_arena += textAt(first.position);
        }
    }
    m_keyStarts.push_back(static_cast<uint32_t>(m_arena.size()));
    m_arena.shrink_to_fit();
    m_positions = PositionsOf(items);
}

PositionList TextIndex::Lookup(std::string_view text) const
{
    std::size_t lo = 0, hi = size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (KeyAt(mid) < text)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == size() || KeyAt(lo) != text)
        return {};
    return ListAt(lo);
}
