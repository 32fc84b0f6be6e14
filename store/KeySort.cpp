#include "KeySort.h"

#include "StudentRecord.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// How many records ahead of the one whose text is read next are fetched into the caches.
constexpr std::size_t kReadAhead = 16;

bool ItemBefore(const SortItem& a, const SortItem& b)
{
    return a.Key() != b.Key() ? a.Key() < b.Key() : a.position < b.position;
}

// LSD radix sort on the key bytes from digit down, through a second array of n items.
void RadixSortThrough(SortItem* items, std::size_t n, int digit, std::vector<SortItem>& scratch)
{
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (std::size_t i = 0; i < n; ++i)
        for (int d = 0; d <= digit; ++d)
            ++counts[static_cast<std::size_t>(d)][items[i].Digit(d)];
    scratch.resize(n);
    SortItem* from = items;
    SortItem* to = scratch.data();
    for (int d = 0; d <= digit; ++d) {
        auto& count = counts[static_cast<std::size_t>(d)];
        if (count[from[0].Digit(d)] == n)
            continue;
        uint32_t offset = 0;
        for (uint32_t& c : count)
            offset += std::exchange(c, offset);
        for (std::size_t i = 0; i < n; ++i)
            to[count[from[i].Digit(d)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

// MSD radix sort on the key bytes from digit down, a byte a level, in place (the American
// flag sort) until the buckets are small: no second array the size of the input, which at
// its peak would hold as much memory again as the items. Ties come out in any order.
void RadixSortFrom(SortItem* items, std::size_t n, int digit, std::vector<SortItem>& scratch)
{
    constexpr std::size_t kFew = 48, kScratch = std::size_t{1} << 16;
    if (n <= kFew) {
        std::sort(items, items + n, ItemBefore);
        return;
    }
    // Buckets small enough go through a small second array, which is faster than in place.
    if (n <= kScratch) {
        RadixSortThrough(items, n, digit, scratch);
        return;
    }
    for (; digit >= 0; --digit) {
        std::array<std::size_t, 256> counts{};
        for (std::size_t i = 0; i < n; ++i)
            ++counts[items[i].Digit(digit)];
        if (counts[items[0].Digit(digit)] == n)
            continue;  // every key has this byte
        std::array<std::size_t, 256> next{}, end{};
        std::size_t offset = 0;
        for (std::size_t d = 0; d < 256; ++d) {
            next[d] = offset;
            offset += counts[d];
            end[d] = offset;
        }
        for (std::size_t d = 0; d < 256; ++d)
            while (next[d] < end[d]) {
                SortItem item = items[next[d]];
                unsigned to = item.Digit(digit);
                while (to != d) {
                    std::swap(item, items[next[to]++]);
                    to = item.Digit(digit);
                }
                items[next[d]++] = item;
            }
        if (digit > 0)
            for (std::size_t d = 0, from = 0; d < 256; from += counts[d++])
                if (counts[d] > 1)
                    RadixSortFrom(items + from, counts[d], digit - 1, scratch);
        return;
    }
}

// Each run of equal keys in ascending position.
void SortTiesByPosition(std::span<SortItem> items)
{
    for (std::size_t a = 0; a < items.size();) {
        std::size_t b = a + 1;
        while (b < items.size() && items[b].Key() == items[a].Key())
            ++b;
        if (b - a > 1)
            std::sort(items.begin() + static_cast<std::ptrdiff_t>(a), items.begin() + static_cast<std::ptrdiff_t>(b),
                      [](const SortItem& x, const SortItem& y) { return x.position < y.position; });
        a = b;
    }
}

// Eight bytes of a text field from offset on (the text going on at least to offset), big-endian
// so that numeric order is byte order; everything from the text's end on reads as zero.
uint64_t FieldPrefix(const char* field, std::size_t offset)
{
    static_assert(std::endian::native == std::endian::little);
    uint64_t bytes;  // the text's first byte lowest
    std::memcpy(&bytes, field + offset, sizeof bytes);
    // The lowest marked byte is the text's end (marks above it may be false).
    const uint64_t zeroes = (bytes - 0x0101010101010101ull) & ~bytes & 0x8080808080808080ull;
    if (zeroes != 0)
        bytes &= ((zeroes & (~zeroes + 1)) >> 7) - 1;
    return __builtin_bswap64(bytes);
}

// Texts sorted eight bytes at a time: items[a, b) agree in their first `offset` bytes and hold
// the next eight as their keys, sorted. Texts have no zero bytes, so equal keys whose last byte
// is zero are equal texts; the others are keyed on their next eight bytes and sorted again,
// which costs one read of each such record a round whatever the texts' shape (at most four
// rounds in a field of 32 bytes). Equal texts end in ascending position; starts marks where
// each text begins.
void SortTexts(std::span<SortItem> items, std::size_t offset, TextColumn column, std::vector<bool>::iterator starts,
               std::vector<SortItem>& scratch)
{
    for (std::size_t i = 0; i < items.size();) {
        const uint64_t key = items[i].Key();
        std::size_t j = i + 1;
        while (j < items.size() && items[j].Key() == key)
            ++j;
        const std::span<SortItem> run = items.subspan(i, j - i);
        starts[static_cast<std::ptrdiff_t>(i)] = true;
        if (run.size() > 1) {
            const std::size_t next = offset + 8;
            if ((key & 0xFF) == 0 || next >= kTextFieldSize) {
                // one text: by position, which no two share (the keys are not needed any more)
                for (SortItem& item : run)
                    item = SortItem(static_cast<uint32_t>(item.position), item.position);
                RadixSortFrom(run.data(), run.size(), 3, scratch);
            } else {
                for (std::size_t k = 0; k < run.size(); ++k) {
                    if (k + kReadAhead < run.size())
                        __builtin_prefetch(column.At(run[k + kReadAhead].position) + next);
                    run[k] = SortItem(FieldPrefix(column.At(run[k].position), next), run[k].position);
                }
                RadixSortFrom(run.data(), run.size(), 7, scratch);
                SortTexts(run, next, column, starts + static_cast<std::ptrdiff_t>(i), scratch);
            }
        }
        i = j;
    }
}

// A text's first two bytes, big-endian, zero from its end on.
std::size_t LeadingPair(const char* field)
{
    const auto first = static_cast<unsigned char>(field[0]);
    return first == 0 ? 0 : std::size_t{first} << 8 | static_cast<unsigned char>(field[1]);
}

}  // namespace

void SortByKey(std::span<SortItem> items)
{
    std::vector<SortItem> scratch;
    RadixSortFrom(items.data(), items.size(), 7, scratch);
    SortTiesByPosition(items);
}

void SortByText(std::size_t count, TextColumn column, std::vector<int32_t>& positions, std::vector<bool>& starts)
{
    // First by the texts' first two bytes, counted straight into the positions; then each
    // bucket through sort items of its own. A sort item is three times a position: held for
    // every record at once, they would be most of the memory the program ever takes beyond
    // the records.
    constexpr std::size_t kBuckets = 65536;
    const auto bucketOf = [&](std::size_t p) { return LeadingPair(column.At(static_cast<int32_t>(p))); };
    std::vector<uint32_t> next(kBuckets + 1, 0);
    for (std::size_t p = 0; p < count; ++p)
        ++next[bucketOf(p) + 1];
    for (std::size_t b = 0; b < kBuckets; ++b)
        next[b + 1] += next[b];
    const std::vector<uint32_t> begins = next;
    positions.resize(count);
    for (std::size_t p = 0; p < count; ++p)
        positions[next[bucketOf(p)]++] = static_cast<int32_t>(p);
    starts.assign(count, false);
    std::vector<SortItem> items, scratch;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        const std::size_t begin = begins[b], size = begins[b + 1] - begin;
        if (size == 0)
            continue;
        starts[begin] = true;
        if (size == 1 || (b & 0xFF) == 0)
            continue;  // a text that ends within its first two bytes: one text, its positions ascending
        const int32_t* bucket = positions.data() + begin;
        items.resize(size);
        for (std::size_t k = 0; k < size; ++k) {
            if (k + kReadAhead < size)
                __builtin_prefetch(column.At(bucket[k + kReadAhead]));
            items[k] = SortItem(FieldPrefix(column.At(bucket[k]), 0), bucket[k]);
        }
        RadixSortFrom(items.data(), size, 5, scratch);  // the two highest bytes agree
        SortTexts(items, 0, column, starts.begin() + static_cast<std::ptrdiff_t>(begin), scratch);
        for (std::size_t k = 0; k < size; ++k)
            positions[begin + k] = items[k].position;
    }
}
