#include "SortKeys.h"

#include "RadixSort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace qm {

namespace {

// How many keys ahead a walk through keys scattered in memory has fetched into the caches.
constexpr std::size_t kReadAhead = 16;

uint64_t PrefixAt(const Keyed& k, uint32_t offset)
{
    static_assert(std::endian::native == std::endian::little);
    if (k.length >= offset + 8) {
        uint64_t bytes;
        std::memcpy(&bytes, k.key + offset, 8);
        return __builtin_bswap64(bytes);
    }
    uint64_t prefix = 0;
    for (uint32_t b = offset; b < offset + 8; ++b)
        prefix = prefix << 8 | (b < k.length ? k.key[b] : 0u);
    return prefix;
}

// Orders keys whose first offset bytes are equal.
bool LaterBytesLess(const Keyed& a, const Keyed& b, uint32_t offset)
{
    const uint32_t common = std::min(a.length, b.length);
    const int c = common > offset ? std::memcmp(a.key + offset, b.key + offset, common - offset) : 0;
    return c != 0 ? c < 0 : a.length < b.length;
}

// Sorts keys alike in their first offset bytes, 8 more bytes at a time, so that a comparison
// seldom reads a key's own bytes.
void SortFrom(Keyed* begin, Keyed* end, uint32_t offset)
{
    const auto n = static_cast<std::size_t>(end - begin);
    if (std::all_of(begin, end, [offset](const Keyed& k) { return k.length <= offset; }) || n <= 8) {
        std::sort(begin, end, [offset](const Keyed& a, const Keyed& b) { return LaterBytesLess(a, b, offset); });
        return;
    }
    struct Next {
        uint64_t prefix;  // the key's 8 bytes from offset on
        std::size_t at;
    };
    std::vector<Next> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kReadAhead < n)
            __builtin_prefetch(begin[i + kReadAhead].key + offset);
        items[i] = {PrefixAt(begin[i], offset), i};
    }
    std::sort(items.begin(), items.end(), [](const Next& a, const Next& b) { return a.prefix < b.prefix; });
    std::vector<Keyed> sorted(n);
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = begin[items[i].at];
    std::copy(sorted.begin(), sorted.end(), begin);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && items[j].prefix == items[i].prefix)
            ++j;
        if (j - i > 1)
            SortFrom(begin + i, begin + j, offset + 8);
        i = j;
    }
}

// A key's first 16 bytes, big-endian, zero beyond its end: most keys of names are no longer,
// so that sorting them by these alone seldom reads a key's own bytes again.
struct Prefixed {
    uint64_t high, low;
    Keyed keyed;  // carried along: gathered afterwards, each would be a miss of the caches
    unsigned Digit(int d) const { return static_cast<unsigned>((d < 8 ? low >> (8 * d) : high >> (8 * (d - 8))) & 0xFF); }
    bool SamePrefix(const Prefixed& other) const { return high == other.high && low == other.low; }
};

bool PrefixLess(const Prefixed& a, const Prefixed& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

}  // namespace

void SortKeys(std::vector<Keyed>& keyed, std::vector<uint8_t>& tied)
{
    const std::size_t n = keyed.size();
    std::vector<Prefixed> items(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i] = {PrefixAt(keyed[i], 0), PrefixAt(keyed[i], 8), keyed[i]};
    std::vector<Prefixed> scratch;
    // a byte at a time in place while a run is large, through the caches once small
    radix::SortFrom<16>(items.data(), n, 15, scratch, {32, 4096}, PrefixLess);
    for (std::size_t i = 0; i < n; ++i)
        keyed[i] = items[i].keyed;
    tied.assign(n, 0);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && items[j].SamePrefix(items[i]))
            ++j;
        if (j - i > 1) {
            const auto longer = [](const Keyed& k) { return k.length > 16; };
            if (std::any_of(keyed.begin() + static_cast<std::ptrdiff_t>(i), keyed.begin() + static_cast<std::ptrdiff_t>(j),
                            longer))
                SortFrom(keyed.data() + i, keyed.data() + j, 16);
            else  // keys no longer than their prefix: by length alone
                std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(i), keyed.begin() + static_cast<std::ptrdiff_t>(j),
                          [](const Keyed& a, const Keyed& b) { return a.length < b.length; });
            for (std::size_t k = i + 1; k < j; ++k)
                tied[k] = SameKey(keyed[k - 1], keyed[k]) ? 1 : 0;
        }
        i = j;
    }
}

bool SameKey(const Keyed& a, const Keyed& b)
{
    return a.length == b.length && std::memcmp(a.key, b.key, a.length) == 0;
}

}  // namespace qm
