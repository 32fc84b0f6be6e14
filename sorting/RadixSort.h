// Radix sorts on the bytes of a key an item carries: item.Digit(d) is its key's byte d,
// 0 the least significant. Used by the store's indexes and by the layer's collation.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace radix {

// How a sort splits its work: up to few items go to std::sort, up to throughScratch through a
// second array least significant byte first (faster than in place while the two stay in the
// caches), more in place a byte a level.
struct Limits {
    std::size_t few;
    std::size_t throughScratch;
};

// LSD radix sort of n items on their bytes from digit down, through scratch.
template <int Digits, class Item> void SortThrough(Item* items, std::size_t n, int digit, std::vector<Item>& scratch)
{
    std::array<std::array<uint32_t, 256>, Digits> counts{};
    for (std::size_t i = 0; i < n; ++i)
        for (int d = 0; d <= digit; ++d)
            ++counts[static_cast<std::size_t>(d)][items[i].Digit(d)];
    scratch.resize(n);
    Item* from = items;
    Item* to = scratch.data();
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

// Sorts n items whose bytes above digit agree by their bytes from digit down: in place (the
// American flag sort) while a run is large, which holds no second array the size of the
// input, then each bucket on its own. Ties come out in any order; less orders the few.
template <int Digits, class Item, class Less>
void SortFrom(Item* items, std::size_t n, int digit, std::vector<Item>& scratch, Limits limits, Less less)
{
    if (n <= limits.few) {
        std::sort(items, items + n, less);
        return;
    }
    if (n <= limits.throughScratch) {
        SortThrough<Digits>(items, n, digit, scratch);
        return;
    }
    for (; digit >= 0; --digit) {
        std::array<std::size_t, 256> counts{};
        for (std::size_t i = 0; i < n; ++i)
            ++counts[items[i].Digit(digit)];
        if (counts[items[0].Digit(digit)] == n)
            continue;  // every key has this byte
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
        if (digit > 0)
            for (std::size_t d = 0, from = 0; d < 256; from += counts[d++])
                if (counts[d] > 1)
                    SortFrom<Digits>(items + from, counts[d], digit - 1, scratch, limits, less);
        return;
    }
}

}  // namespace radix
