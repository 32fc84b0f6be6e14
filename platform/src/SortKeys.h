// Keys of texts sorted in the order of their bytes (memcmp's, a key that is a prefix of
// another first), in which the locale's order of the texts is worked out.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

struct Keyed {
    uint32_t index;   // the text's
    uint32_t length;  // the key's, in bytes
    const uint8_t* key;
};

// Sorts the keys; tied[i] tells whether the key at i equals the one before it.
void SortKeys(std::vector<Keyed>& keyed, std::vector<uint8_t>& tied);

bool SameKey(const Keyed& a, const Keyed& b);

}  // namespace qm
