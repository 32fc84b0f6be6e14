// Texts in the order the user's locale sorts them: QCollator's order (numbers in a text not
// read as numbers), for the bytes the layer shows as text.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qm {

class TextCollation {
public:
    // The locale a QCollator made now would use.
    TextCollation();
    ~TextCollation();
    TextCollation(const TextCollation&) = delete;
    TextCollation& operator=(const TextCollation&) = delete;

    // <0, 0, >0 as QCollator::compare gives it.
    int Compare(std::string_view a, std::string_view b) const;
    // Each text's place among the distinct texts, from 0: texts that compare equal share one.
    // A million texts are ranked on two threads through keys that compare as the texts'
    // first level does (or as the texts, where the collator allows no such keys).
    std::vector<uint32_t> Ranks(const std::vector<std::string_view>& texts) const;

private:
    struct Collator;

    std::unique_ptr<Collator> m_collator;
};

}  // namespace qm
