/*
 * Checks the indexes of a store against expected ones, key by key in walking order, and returns
 * the first difference as a gtest result whose message names the index and the key's number.
 * IndexesMatchRecords rebuilds the indexes of a copy and passes each pair to SameEntries, which
 * compares the sizes, then each key through SameKey, then its positions. Positions must agree in
 * order as well as in content.
 */
#pragma once

#include "StudentStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <vector>

namespace index_check {

// Doubles are compared by their bits, so -0.0 differs from 0.0 and a NaN equals one with the same
// bits. With == both would come out the other way.
inline bool SameKey(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
template <class Key> bool SameKey(const Key& a, const Key& b)
{
    return a == b;
}

template <class Index>::testing::AssertionResult SameEntries(const char* name, const Index& actual, const Index& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << name << ": " << actual.size() << " keys where " << expected.size() << " were expected";
    // The size is checked before the loop, which reads firsts[g] for each key.
    const std::vector<int32_t> firsts = actual.Firsts();
    if (firsts.size() != actual.size())
        return ::testing::AssertionFailure()
               << name << ": " << firsts.size() << " first records for " << actual.size() << " keys";
    std::size_t g = 0;
    // The sizes are already equal here, so meeting actual's end early means its walk gives fewer
    // keys than its size() tells.
    for (auto a = actual.begin(), e = expected.begin(); e != expected.end(); ++a, ++e, ++g) {
        if (a == actual.end())
            return ::testing::AssertionFailure() << name << ": key " << g << " is missing";
        if (!SameKey((*a).key, (*e).key))
            return ::testing::AssertionFailure() << name << ": key " << g << " differs";
        const PositionList got = (*a).Positions(), wanted = (*e).Positions();
        if (got != wanted) {
            std::ostringstream text;
            text << name << ": the positions of key " << g << " differ:";
            for (int32_t p : got)
                text << ' ' << p;
            text << " where expected";
            for (int32_t p : wanted)
                text << ' ' << p;
            return ::testing::AssertionFailure() << text.str();
        }
        if (!got.empty() && firsts[g] != got.front())
            return ::testing::AssertionFailure()
                   << name << ": key " << g << " is read from " << firsts[g] << ", not its first record " << got.front();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace index_check

// Checks every index of store, entry by entry, against the same indexes built afresh from its records.
inline ::testing::AssertionResult IndexesMatchRecords(const CStudentStore& store)
{
    // The rebuild is done on a copy, so the store under test keeps the indexes that are being
    // checked.
    CStudentStore reference = store;
    reference.RebuildIndexes();
    using index_check::SameEntries;
    for (auto result :
         {SameEntries("age", store.Ages(), reference.Ages()), SameEntries("GPA", store.Gpas(), reference.Gpas()),
          SameEntries("name", store.Names(), reference.Names()), SameEntries("city", store.Cities(), reference.Cities()),
          SameEntries("country", store.Countries(), reference.Countries())})
        if (!result)
            return result;
    return ::testing::AssertionSuccess();
}
