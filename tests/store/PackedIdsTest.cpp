// These test packed numbers against a plain vector, at widths that do and do not divide a word.
#include "PackedIds.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The parameter is a width in bits.
class PackedIdsTest : public ::testing::TestWithParam<unsigned> {};

::testing::AssertionResult Holds(const PackedIds& ids, const std::vector<uint32_t>& expected)
{
    // Sizes are compared first, so that the loop below reads no number past the end of ids.
    if (ids.size() != expected.size())
        return ::testing::AssertionFailure() << ids.size() << " numbers where " << expected.size() << " were expected";
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (ids[i] != expected[i])
            return ::testing::AssertionFailure() << "number " << i << " is " << ids[i] << ", not " << expected[i];
    // ForEach is a second way to read the numbers, checked apart from operator[]. The index it
    // passes must equal the count visited so far, so a skipped or repeated position shows even
    // where the values happen to agree.
    std::vector<uint32_t> visited;
    ids.ForEach([&](std::size_t i, uint32_t id) {
        EXPECT_EQ(i, visited.size());
        visited.push_back(id);
    });
    if (visited != expected)
        return ::testing::AssertionFailure() << "a walk over the numbers reads others";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_P(PackedIdsTest, EveryChangeKeepsTheOtherNumbers)
{
    const unsigned width = GetParam();
    // A fixed seed, and % in place of a library distribution, give the same steps on each run, so
    // the step number in a failure can be reached again.
    std::mt19937 random(width);
    PackedIds ids;
    ids.Widen(width);
    std::vector<uint32_t> model;
    // The largest number of that width, 127 for 7 bits. The shift needs a width below 32.
    const uint32_t most = (uint32_t{1} << width) - 1;
    for (int step = 0; step < 3000; ++step) {
        const auto op = random() % 10;
        const auto value = static_cast<uint32_t>(random()) & most;
        // Of ten draws, three insert, two erase, three set and two resize. An empty model has to
        // insert, as the other branches draw a position with % model.size(), which would divide by
        // zero.
        if (op < 3 || model.empty()) {
            const std::size_t at = random() % (model.size() + 1);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), value);
            ids.InsertAt(at, value);
        } else if (op < 5) {
            const std::size_t at = random() % model.size();
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            ids.EraseAt(at);
        } else if (op < 8) {
            const std::size_t at = random() % model.size();
            model[at] = value;
            ids.Set(at, value);
        } else {
            // The column shrinks and grows again, and what comes back is zero.
            const std::size_t size = random() % (model.size() + 70);
            model.resize(size, 0);
            ids.Resize(size);
        }
        // The whole column is compared after each step, because a slip while shifting may damage
        // numbers far from the one changed.
        ASSERT_TRUE(Holds(ids, model)) << "step " << step;
    }
}

TEST_P(PackedIdsTest, WideningKeepsEveryNumber)
{
    const unsigned width = GetParam();
    PackedIds ids;
    ids.Widen(width);
    std::vector<uint32_t> model;
    // The product wraps at 32 bits, which is defined for unsigned numbers, and the mask keeps the
    // low bits. At width 3 the values run from 0 to 7 over and over.
    for (uint32_t i = 0; i < 1000; ++i)
        model.push_back(i * 2654435761u & ((uint32_t{1} << width) - 1));
    ids.Resize(model.size());
    for (std::size_t i = 0; i < model.size(); ++i)
        ids.Set(i, model[i]);
    ids.Widen(PackedIds::kMostBits);
    EXPECT_EQ(ids.Width(), PackedIds::kMostBits);
    EXPECT_TRUE(Holds(ids, model));
}

// Numbers lie over several blocks, some wider than the rest, so that blocks of different widths
// pass numbers to each other as the column shifts.
TEST_P(PackedIdsTest, BlocksOfDifferentWidthsKeepEveryNumber)
{
    const unsigned width = GetParam();
    std::mt19937 random(width + 100);
    PackedIds ids;
    // Three full blocks and a partial one of 17.
    std::vector<uint32_t> model(3 * PackedIds::kBlock + 17);
    for (std::size_t i = 0; i < model.size(); ++i)
        model[i] = random() % 2;
    // Widen is not called here, so the column has to make room by itself when Set or InsertAt
    // brings a number wider than those it holds.
    ids.Resize(model.size());
    for (std::size_t i = 0; i < model.size(); ++i)
        ids.Set(i, model[i]);
    for (int step = 0; step < 400; ++step) {
        // Now and then a number needs the full width, where all else is 0 or 1.
        const auto value = static_cast<uint32_t>(random() % 7 == 0 ? (uint32_t{1} << width) - 1 : random() % 2);
        const auto op = random() % 3;
        if (op == 0) {
            const std::size_t at = random() % (model.size() + 1);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), value);
            ids.InsertAt(at, value);
        } else if (op == 1) {
            const std::size_t at = random() % model.size();
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            ids.EraseAt(at);
        } else {
            const std::size_t at = random() % model.size();
            model[at] = value;
            ids.Set(at, value);
        }
        ASSERT_TRUE(Holds(ids, model)) << "step " << step;
    }
    // The table has an entry for each value of this width, 16 for 4 bits, and marks the value 1
    // alone. Collect must write the positions of marked numbers in ascending order and return how
    // many there are.
    std::vector<uint8_t> take(std::size_t{1} << width, 0);
    take[1] = 1;
    // There is room for a match at each position and one more; the resize below trims it to the
    // count returned.
    std::vector<int32_t> out(model.size() + 1), expected;
    for (std::size_t i = 0; i < model.size(); ++i)
        if (model[i] == 1)
            expected.push_back(static_cast<int32_t>(i));
    out.resize(ids.Collect(take.data(), out.data()));
    EXPECT_EQ(out, expected);
}

// No name generator is given, so test names end in the place in this list, not the width: /3 is
// width 7.
INSTANTIATE_TEST_SUITE_P(Widths, PackedIdsTest, ::testing::Values(1u, 3u, 4u, 7u, 9u, 12u, 16u));
