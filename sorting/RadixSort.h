// Radix sorts on the bytes of a key that an item carries: item.Digit(d) is its key's byte d, 0
// the least significant. An item may also tell item.HighestDiffering(other), the highest digit
// in which the two differ (-1 for none). The store's indexes and the text engine's collation
// use these sorts.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace radix {

// These limits say how a sort splits its work. Up to few items go to std::sort. Up to
// throughScratch items with at most throughBytes bytes left go through a second array, least
// significant byte first, which is faster than in place while both arrays stay in the caches.
// More items are sorted in place, a byte a level. The bytes below lowest are alike in every
// item.
struct Limits {
    std::size_t few;
    std::size_t throughScratch;
    int lowest = 0;
    int throughBytes = 64;

    bool Through(std::size_t n, int digit) const { return n <= throughScratch && digit - lowest < throughBytes; }
};

// Counts how many of the n items hold each value in their byte digit.
template <class Item> std::array<std::size_t, 256> CountsOf(const Item* items, std::size_t n, int digit)
{
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < n; ++i)
        ++counts[items[i].Digit(digit)];
    return counts;
}

// Sorts n items by LSD radix on their bytes from digit down, through scratch.
template <int Digits, class Item> void SortThrough(Item* items, std::size_t n, int digit, int lowest, std::vector<Item>& scratch)
{
    std::array<std::array<uint32_t, 256>, Digits> counts;
    for (int d = lowest; d <= digit; ++d)
        counts[static_cast<std::size_t>(d)].fill(0);
    for (std::size_t i = 0; i < n; ++i)
        for (int d = lowest; d <= digit; ++d)
            ++counts[static_cast<std::size_t>(d)][items[i].Digit(d)];
    scratch.resize(n);
    Item* from = items;
    Item* to = scratch.data();
    for (int d = lowest; d <= digit; ++d) {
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

// Sorts n items whose bytes above digit agree by their bytes from digit down. While a run is
// large it sorts in place (the American flag sort), which holds no second array the size of the
// input, then sorts each bucket on its own. Ties come out in any order; less orders the few.
template <int Digits, class Item, class Less>
void SortFrom(Item* items, std::size_t n, int digit, std::vector<Item>& scratch, Limits limits, Less less)
{
    if (n <= limits.few) {
        std::sort(items, items + n, less);
        return;
    }
    if (limits.Through(n, digit)) {
        SortThrough<Digits>(items, n, digit, limits.lowest, scratch);
        return;
    }
    for (; digit >= limits.lowest; --digit) {
        const std::array<std::size_t, 256> counts = CountsOf(items, n, digit);
        if (counts[items[0].Digit(digit)] == n)
            continue;  // Every key has this byte.
        std::array<std::size_t, 256> next{}, end{};
        for (std::size_t d = 0, offset = 0; d < 256; ++d) {
            next[d] = offset;
            offset += counts[d];
            end[d] = offset;
        }
        for (std::size_t d = 0; d < 256; ++d)
            while (next[d] < end[d]) {
                Item item = items[next[d]];
                for (unsigned to = item.Digit(digit); to != d; to = item.Digit(digit))
                    std::swap(item, items[next[to]++]);
                items[next[d]++] = item;
            }
        if (digit > limits.lowest)
            for (std::size_t d = 0, from = 0; d < 256; from += counts[d++])
                if (counts[d] > 1)
                    SortFrom<Digits>(items + from, counts[d], digit - 1, scratch, limits, less);
        return;
    }
}

// Does the same with a spare array as large, for items too many for the caches. It moves them a
// byte a level from one array to the other, because in place each move would wait for the miss
// of the one before, until few are left or they can go through the second array. The items
// start at spare if inSpare, and end at items.
template <int Digits, class Item, class Less>
void SortApart(Item* items, Item* spare, std::size_t n, int digit, bool inSpare, std::vector<Item>& scratch, Limits limits,
               Less less)
{
    Item* const from = inSpare ? spare : items;
    Item* const to = inSpare ? items : spare;
    if (n <= limits.few || limits.Through(n, digit)) {
        if (inSpare)
            std::copy(spare, spare + n, items);
        SortFrom<Digits>(items, n, digit, scratch, limits, less);
        return;
    }
    for (; digit >= limits.lowest; --digit) {
        const std::array<std::size_t, 256> counts = CountsOf(from, n, digit);
        if (counts[from[0].Digit(digit)] == n) {  // Every key has this byte.
            if constexpr (requires(const Item& item) { item.HighestDiffering(item); }) {
                // The next few bytes may be alike too, as in texts that begin alike: one walk
                // finds the next that differs.
                int differing = -1;
                for (std::size_t i = 1; i < n; ++i)
                    differing = std::max(differing, from[i].HighestDiffering(from[0]));
                digit = std::max(differing, limits.lowest - 1) + 1;
            }
            continue;
        }
        std::array<std::size_t, 256> next;
        for (std::size_t d = 0, offset = 0; d < 256; offset += counts[d++])
            next[d] = offset;
        for (std::size_t i = 0; i < n; ++i)
            to[next[from[i].Digit(digit)]++] = from[i];
        for (std::size_t d = 0, first = 0; d < 256; first += counts[d++]) {
            if (counts[d] > 1 && digit > limits.lowest)
                SortApart<Digits>(items + first, spare + first, counts[d], digit - 1, !inSpare, scratch, limits, less);
            else if (!inSpare)  // This bucket is sorted, but in spare.
                std::copy(spare + first, spare + first + counts[d], items + first);
        }
        return;
    }
    if (inSpare)  // Every byte was alike, so they are in order already.
        std::copy(spare, spare + n, items);
}

}  // namespace radix
