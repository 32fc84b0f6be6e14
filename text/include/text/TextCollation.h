// This puts texts in the order the user's locale sorts them: QCollator's order (numbers in a
// text not read as numbers), for the bytes the program shows as text (text/BytesAsText.h).
#pragma once

#include "text/TextColumn.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qm {

class TextCollation {
public:
    // Uses the locale a QCollator made now would use.
    TextCollation();
    ~TextCollation();
    TextCollation(const TextCollation&) = delete;
    TextCollation& operator=(const TextCollation&) = delete;

    // Returns <0, 0 or >0, as QCollator::compare gives it.
    int Compare(std::string_view a, std::string_view b) const;
    struct TextOrder {
        std::vector<uint32_t> ranks;  // Texts have places among the distinct texts, from 0; texts that compare equal share one.
        std::vector<int32_t> order;   // The texts' indexes follow by rank, then index.
        std::vector<int32_t> firsts;  // By rank, it holds the first index of the texts that hold it.
    };
    // A million texts are sorted on two threads through keys that compare as the texts' first
    // level does (or as the texts, where the collator allows no such keys). Where memory runs
    // out, it throws std::bad_alloc, having given back all it took.
    TextOrder Order(const TextColumn& texts) const;

private:
    struct Collator;

    std::unique_ptr<Collator> m_collator;
};

}  // namespace qm
