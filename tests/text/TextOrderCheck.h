// The tests compare the engine's order with what this header makes: QCollator's own sort keys
// (ICU's ucol_getSortKey underneath), made text by text, and texts drawn at random from pieces.
#pragma once

#include "text/BytesAsText.h"
#include "text/TextCollation.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QString>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace text_check {

// Returns the order the locale's collator gives: the texts' indexes by sort key, then index,
// each text's rank among the distinct keys and the first index of each rank. As
// QCollator::compare has it, the empty text comes before every other, even one the collator
// ignores whole.
inline qm::TextCollation::TextOrder ReferenceOrder(const std::vector<std::string>& texts)
{
    QCollator collator;
    collator.setNumericMode(false);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const std::string& text : texts)
        keys.push_back(collator.sortKey(qm::BytesToDisplay(text)));
    const auto compare = [&](int32_t a, int32_t b) {
        const std::size_t x = static_cast<std::size_t>(a), y = static_cast<std::size_t>(b);
        if (texts[x].empty() || texts[y].empty())
            return int(!texts[x].empty()) - int(!texts[y].empty());
        return keys[x].compare(keys[y]);
    };
    qm::TextCollation::TextOrder expected;
    expected.order.resize(texts.size());
    std::iota(expected.order.begin(), expected.order.end(), 0);
    std::stable_sort(expected.order.begin(), expected.order.end(), [&](int32_t a, int32_t b) { return compare(a, b) < 0; });
    expected.ranks.resize(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto at = static_cast<std::size_t>(expected.order[i]);
        const bool same = i > 0 && compare(expected.order[i - 1], expected.order[i]) == 0;
        if (!same)
            expected.firsts.push_back(expected.order[i]);
        expected.ranks[at] = static_cast<uint32_t>(expected.firsts.size() - 1);
    }
    return expected;
}

inline qm::TextCollation::TextOrder EngineOrder(const std::vector<std::string>& texts)
{
    const qm::TextCollation collation;
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    return collation.Order(qm::TextColumn(views));
}

// Finds the first index at which the two orders differ, with the texts there, for a failure's message.
inline ::testing::AssertionResult SameOrder(const std::vector<std::string>& texts, const qm::TextCollation::TextOrder& got,
                                            const qm::TextCollation::TextOrder& expected)
{
    for (std::size_t i = 0; i < std::min(got.order.size(), expected.order.size()); ++i)
        if (got.order[i] != expected.order[i])
            return ::testing::AssertionFailure()
                   << "at place " << i << " the engine has \"" << texts[static_cast<std::size_t>(got.order[i])]
                   << "\", the collator \"" << texts[static_cast<std::size_t>(expected.order[i])] << "\"";
    for (std::size_t t = 0; t < std::min(got.ranks.size(), expected.ranks.size()); ++t)
        if (got.ranks[t] != expected.ranks[t])
            return ::testing::AssertionFailure()
                   << "\"" << texts[t] << "\" ranked " << got.ranks[t] << ", not " << expected.ranks[t];
    if (got.order.size() != expected.order.size() || got.ranks.size() != expected.ranks.size() || got.firsts != expected.firsts)
        return ::testing::AssertionFailure() << "the sizes or the first texts of the ranks differ";
    return ::testing::AssertionSuccess();
}

// Draws n texts of up to longest pieces each from pieces.
inline std::vector<std::string> RandomTexts(const std::vector<std::string>& pieces, std::size_t n, std::size_t longest,
                                            unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    texts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string text;
        const std::size_t length = random() % (longest + 1);
        for (std::size_t p = 0; p < length; ++p)
            text += pieces[random() % pieces.size()];
        texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace text_check
