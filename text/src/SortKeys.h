// The locale's order of the texts is worked out from their keys, sorted in the order of their bytes
// (memcmp's, a key that is a prefix of another first). A key's first 24 bytes travel with it; the
// keys that are longer keep the rest aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

constexpr int kPrefixWords = 3;
constexpr uint32_t kPrefixBytes = 8 * kPrefixWords;

struct KeyItem {
    uint64_t words[kPrefixWords];  // The key's first bytes go here big-endian, zero beyond its end.
    uint32_t index;                // The item's text has this index.
    uint32_t length;               // The key takes this many bytes.

    // Returns the prefix's byte d, 0 the last: the radix sort's digit.
    unsigned Digit(int d) const { return static_cast<unsigned>(words[kPrefixWords - 1 - d / 8] >> (8 * (d % 8)) & 0xFF); }
    // Returns the highest digit in which the two prefixes differ, -1 where they do not.
    int HighestDiffering(const KeyItem& other) const
    {
        for (int w = 0; w < kPrefixWords; ++w)
            if (const uint64_t x = words[w] ^ other.words[w])
                return static_cast<int>(kPrefixBytes) - 1 - (8 * w + __builtin_clzll(x) / 8);
        return -1;
    }
    bool SamePrefix(const KeyItem& other) const
    {
        for (int w = 0; w < kPrefixWords; ++w)
            if (words[w] != other.words[w])
                return false;
        return true;
    }
};

// Makes the item of a key whose bytes are followed by zeros up to its prefix's end, at least.
KeyItem MakeKeyItem(uint32_t index, const uint8_t* key, uint32_t length);

// KeyTails keeps each text's key bytes from its prefix on: the texts [0, secondFrom) keep theirs in
// one array, the others in a second, so that two threads can write them.
class KeyTails {
public:
    KeyTails(std::size_t texts, std::size_t secondFrom);

    // Keeps the key's bytes beyond its prefix, if any.
    void Keep(uint32_t index, const uint8_t* key, uint32_t length);
    const uint8_t* Of(uint32_t index) const { return m_bytes[index >= m_secondFrom].data() + m_at[index]; }

private:
    // Each array is on a cache line of its own, because two threads add to them.
    struct alignas(64) Bytes : std::vector<uint8_t> {};

    std::size_t m_secondFrom;
    Bytes m_bytes[2];
    std::unique_ptr<uint32_t[]> m_at;  // Only the texts whose keys are longer than their prefix get an entry set.
};

// Sorts the n items at spare, whose keys agree in their first two bytes, by their keys into
// items. The last lowest bytes of every item's prefix are zero.
void SortKeys(KeyItem* items, KeyItem* spare, std::size_t n, int lowest, const KeyTails& tails);

bool SameKey(const KeyItem& a, const KeyItem& b, const KeyTails& tails);

}  // namespace qm
