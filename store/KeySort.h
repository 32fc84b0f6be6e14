#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// An index of many keys is built with these sorts: record positions by a 64-bit key, or by the text
// a field of each record holds.

// An item takes twelve bytes, so that sorting a million of them moves and holds a quarter less
// memory than with the key as one aligned 64-bit member.
struct SortItem {
    uint32_t keyLow, keyHigh;
    int32_t position;

    SortItem() = default;
    SortItem(uint64_t key, int32_t p) : keyLow(static_cast<uint32_t>(key)), keyHigh(static_cast<uint32_t>(key >> 32)), position(p)
    {
    }
    uint64_t Key() const { return (uint64_t{keyHigh} << 32) | keyLow; }
    unsigned Digit(int d) const { return static_cast<unsigned>(Key() >> (8 * d)) & 0xFFu; }
};
static_assert(sizeof(SortItem) == 12);

// Sorts by key, and equal keys by ascending position.
void SortByKey(std::span<SortItem> items);

// A column holds text fields of kTextFieldSize bytes, one every stride bytes from first on: the
// field of the record at position p. A text ends at its first zero byte or at the field's end.
struct TextColumn {
    const char* first;
    std::size_t stride;
    const char* At(int32_t position) const { return first + static_cast<std::size_t>(position) * stride; }
};

// Sorts positions 0..count-1 into positions (whose room is kept) by their texts in the order of
// their unsigned bytes, shorter prefix first, and equal texts by ascending position; starts[i]
// tells whether the position at i begins a text (is the first of its equal texts).
void SortByText(std::size_t count, TextColumn column, std::vector<int32_t>& positions, std::vector<bool>& starts);
