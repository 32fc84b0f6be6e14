#include "SortKeys.h"

#include "RadixSort.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qm {

namespace {

static_assert(std::endian::native == std::endian::little);

// Returns a key's 8 bytes from offset on, big-endian, zero beyond its end.
uint64_t WordAt(const uint8_t* key, uint32_t length, uint32_t offset)
{
    if (length >= offset + 8) {
        uint64_t bytes;
        std::memcpy(&bytes, key + offset, 8);
        return __builtin_bswap64(bytes);
    }
    uint64_t word = 0;
    for (uint32_t b = offset; b < offset + 8; ++b)
        word = word << 8 | (b < length ? key[b] : 0u);
    return word;
}

// Does the same beyond the prefix, where the key's bytes are kept aside.
uint64_t TailWordAt(const KeyItem& item, const KeyTails& tails, uint32_t offset)
{
    if (item.length <= offset)
        return 0;
    return WordAt(tails.Of(item.index), item.length - kPrefixBytes, offset - kPrefixBytes);
}

// Orders keys whose first offset bytes (offset beyond the prefix) are equal.
bool LaterBytesLess(const KeyItem& a, const KeyItem& b, const KeyTails& tails, uint32_t offset)
{
    const uint32_t common = std::min(a.length, b.length);
    const int c = common > offset ? std::memcmp(tails.Of(a.index) + (offset - kPrefixBytes),
                                                tails.Of(b.index) + (offset - kPrefixBytes), common - offset)
                                  : 0;
    return c != 0 ? c < 0 : a.length < b.length;
}

// Sorts keys alike in their first offset bytes (offset beyond the prefix), 8 more bytes at a
// time, so that a comparison seldom reads a key's own bytes.
void SortBeyondPrefix(KeyItem* begin, KeyItem* end, const KeyTails& tails, uint32_t offset)
{
    const auto n = static_cast<std::size_t>(end - begin);
    if (n <= 8 || std::all_of(begin, end, [offset](const KeyItem& k) { return k.length <= offset; })) {
        std::sort(begin, end, [&](const KeyItem& a, const KeyItem& b) { return LaterBytesLess(a, b, tails, offset); });
        return;
    }
    struct Next {
        uint64_t word;  // The key's 8 bytes from offset on go here.
        KeyItem item;
    };
    std::vector<Next> items(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i] = {TailWordAt(begin[i], tails, offset), begin[i]};
    std::sort(items.begin(), items.end(), [](const Next& a, const Next& b) { return a.word < b.word; });
    for (std::size_t i = 0; i < n; ++i)
        begin[i] = items[i].item;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && items[j].word == items[i].word)
            ++j;
        if (j - i > 1)
            SortBeyondPrefix(begin + i, begin + j, tails, offset + 8);
        i = j;
    }
}

// The order is a type of its own, not a function's address, so that the sorts it is given to inline it.
struct PrefixLess {
    bool operator()(const KeyItem& a, const KeyItem& b) const
    {
        for (int w = 0; w < kPrefixWords; ++w)
            if (a.words[w] != b.words[w])
                return a.words[w] < b.words[w];
        return false;
    }
};

}  // namespace

KeyItem MakeKeyItem(uint32_t index, const uint8_t* key, uint32_t length)
{
    KeyItem item;
    for (int w = 0; w < kPrefixWords; ++w) {
        uint64_t bytes;
        std::memcpy(&bytes, key + 8 * w, 8);
        item.words[w] = __builtin_bswap64(bytes);
    }
    item.index = index;
    item.length = length;
    return item;
}

KeyTails::KeyTails(std::size_t texts, std::size_t secondFrom) : m_secondFrom(secondFrom), m_at(new uint32_t[texts])
{
    // Room that is never written is never given pages either.
    m_bytes[0].reserve(8 * secondFrom);
    m_bytes[1].reserve(8 * (texts - secondFrom));
}

void KeyTails::Keep(uint32_t index, const uint8_t* key, uint32_t length)
{
    if (length <= kPrefixBytes)
        return;
    std::vector<uint8_t>& bytes = m_bytes[index >= m_secondFrom];
    m_at[index] = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), key + kPrefixBytes, key + length);
}

void SortKeys(KeyItem* items, KeyItem* spare, std::size_t n, int lowest, const KeyTails& tails)
{
    std::vector<KeyItem> scratch;
    radix::SortApart<kPrefixBytes>(items, spare, n, kPrefixBytes - 3, true, scratch, {32, 4096, lowest, 4}, PrefixLess{});
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && items[j].SamePrefix(items[i]))
            ++j;
        if (j - i > 1) {
            if (std::any_of(items + i, items + j, [](const KeyItem& k) { return k.length > kPrefixBytes; }))
                SortBeyondPrefix(items + i, items + j, tails, kPrefixBytes);
            else  // Keys no longer than their prefix sort by length alone.
                std::sort(items + i, items + j, [](const KeyItem& a, const KeyItem& b) { return a.length < b.length; });
        }
        i = j;
    }
}

bool SameKey(const KeyItem& a, const KeyItem& b, const KeyTails& tails)
{
    if (!a.SamePrefix(b) || a.length != b.length)
        return false;
    return a.length <= kPrefixBytes || std::memcmp(tails.Of(a.index), tails.Of(b.index), a.length - kPrefixBytes) == 0;
}

}  // namespace qm
