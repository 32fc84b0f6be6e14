#include "KeySort.h"

#include "StudentRecord.h"

#include "RadixSort.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// This many records ahead of the one whose text is read next are fetched into the caches.
constexpr std::size_t kReadAhead = 16;

bool ItemBefore(const SortItem& a, const SortItem& b)
{
    return a.Key() != b.Key() ? a.Key() < b.Key() : a.position < b.position;
}

// Sorts by MSD radix on the key bytes from digit down, in place until the buckets are small. It
// holds no second array the size of the input, which at its peak would hold as much memory
// again as the items.
void RadixSortFrom(SortItem* items, std::size_t n, int digit, std::vector<SortItem>& scratch)
{
    radix::SortFrom<8>(items, n, digit, scratch, {48, std::size_t{1} << 16}, ItemBefore);
}

// Sorts each run of equal keys in ascending position.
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

// Returns eight bytes of a text field from offset on (the text going on at least to offset),
// big-endian so that numeric order is byte order; everything from the text's end on reads as
// zero.
uint64_t FieldPrefix(const char* field, std::size_t offset)
{
    static_assert(std::endian::native == std::endian::little);
    uint64_t bytes;  // The text's first byte is lowest.
    std::memcpy(&bytes, field + offset, sizeof bytes);
    // The lowest marked byte is the text's end (marks above it may be false).
    const uint64_t zeroes = (bytes - 0x0101010101010101ull) & ~bytes & 0x8080808080808080ull;
    if (zeroes != 0)
        bytes &= ((zeroes & (~zeroes + 1)) >> 7) - 1;
    return __builtin_bswap64(bytes);
}

// Sorts texts eight bytes at a time: items[a, b) agree in their first `offset` bytes and hold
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
                // The run is one text, so it is sorted by position, which no two share (the
                // keys are not needed any more).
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

// Returns a text's first two bytes, big-endian, zero from its end on.
std::size_t LeadingPair(const char* field)
{
    const auto first = static_cast<unsigned char>(field[0]);
    return first == 0 ? 0 : std::size_t{first} << 8 | static_cast<unsigned char>(field[1]);
}

// Below this many texts, sorting their items whole costs less than the 65,536 counters of the
// first two bytes: a roster of a few thousand builds its indexes without touching them.
constexpr std::size_t kFewTexts = 8192;

void SortFewTexts(std::size_t count, TextColumn column, std::vector<int32_t>& positions, std::vector<bool>& starts)
{
    std::vector<SortItem> items(count), scratch;
    for (std::size_t p = 0; p < count; ++p)
        items[p] = SortItem(FieldPrefix(column.At(static_cast<int32_t>(p)), 0), static_cast<int32_t>(p));
    RadixSortFrom(items.data(), count, 7, scratch);
    starts.assign(count, false);
    SortTexts(items, 0, column, starts.begin(), scratch);
    positions.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        positions[k] = items[k].position;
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
    if (count < kFewTexts) {
        SortFewTexts(count, column, positions, starts);
        return;
    }
    // The sort goes first by the texts' first two bytes, counted straight into the positions,
    // and then through each bucket with sort items of its own. A sort item is three times a
    // position: held for every record at once, they would be most of the memory the program
    // ever takes beyond the records.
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
            continue;  // The bucket is a text that ends within its first two bytes: one text, its positions ascending.
        const int32_t* bucket = positions.data() + begin;
        items.resize(size);
        for (std::size_t k = 0; k < size; ++k) {
            if (k + kReadAhead < size)
                __builtin_prefetch(column.At(bucket[k + kReadAhead]));
            items[k] = SortItem(FieldPrefix(column.At(bucket[k]), 0), bucket[k]);
        }
        RadixSortFrom(items.data(), size, 5, scratch);  // The two highest bytes agree.
        SortTexts(items, 0, column, starts.begin() + static_cast<std::ptrdiff_t>(begin), scratch);
        for (std::size_t k = 0; k < size; ++k)
            positions[begin + k] = items[k].position;
    }
}
