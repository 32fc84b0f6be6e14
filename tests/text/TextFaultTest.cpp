// These test the engine where the system fails it: no thread to be had, memory that runs out at
// any of its large allocations, and a table of weights that lacks one a text needs. This
// program replaces the global operator new so that large allocations can be made to fail on
// demand.
#include "FailingAllocations.h"
#include "TextOrderCheck.h"

#include "FaultSeams.h"
#include "OnTwo.h"

#include <QLocale>

#include <atomic>
#include <new>

namespace {

constexpr std::size_t kLarge = 64 * 1024;
// While it is not negative, it tells how many more allocations of kLarge bytes or more succeed.
std::atomic<int> g_largeLeft{-1};

const std::vector<std::string> kPieces{
    "a",  "A",    "á", "b", "Ä",        "e", "é", "o", "Ö", "z", " ", "-",  "ß",
    "李", "\xE9", "l", "·", "\xCC\x88", "ñ", "n", "c", "h", "Å", "Ł", "한", "\xF0\x9F\x98\x80"};

class TextFaultTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        failing_allocations::g_fails = [](std::size_t size) {
            return size >= kLarge && g_largeLeft.load() >= 0 && g_largeLeft.fetch_sub(1) <= 0;
        };
    }
    void TearDown() override
    {
        failing_allocations::g_fails = nullptr;
        g_largeLeft = -1;
        qm::g_noSecondThread = false;
        qm::seams::unweighedUnit = 0;
        QLocale::setDefault(QLocale::c());
    }
};

// Makes enough texts for both threads; a few of them hold a letter that a sample may miss.
std::vector<std::string> Texts(unsigned seed)
{
    return text_check::RandomTexts(kPieces, 30'000, 5, seed);
}

TEST_P(TextFaultTest, WithoutThreadsTheWorkIsDoneHere)
{
    const std::vector<std::string> texts = Texts(1);
    qm::g_noSecondThread = true;
    EXPECT_TRUE(text_check::SameOrder(texts, text_check::EngineOrder(texts), text_check::ReferenceOrder(texts)));
}

// Each large allocation in turn fails: the order throws bad_alloc, keeps nothing it took (the
// sanitizer build's leak check sees every collator clone and item array), and the next order
// is right.
TEST_P(TextFaultTest, MemoryRunningOutAtAnyLargeAllocationThrowsAndLeavesNothing)
{
    const std::vector<std::string> texts = Texts(2);
    const qm::TextCollation::TextOrder expected = text_check::ReferenceOrder(texts);
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const qm::TextCollation collation;
    int failures = 0;
    for (int succeeding = 0;; ++succeeding) {
        g_largeLeft = succeeding;
        try {
            const qm::TextCollation::TextOrder got = collation.Order(qm::TextColumn(views));
            g_largeLeft = -1;
            EXPECT_TRUE(text_check::SameOrder(texts, got, expected));
            break;
        } catch (const std::bad_alloc&) {
            g_largeLeft = -1;
            ++failures;
        }
        ASSERT_LT(succeeding, 1000) << "an order that never ends without a failure";
    }
    EXPECT_GE(failures, 8) << "the item arrays, the tails, the counts by lead, the ranks and the outputs";
    EXPECT_TRUE(text_check::SameOrder(texts, text_check::EngineOrder(texts), expected));
}

// With a table made from every character the texts hold that still lacks a weight one of them
// needs, every text is keyed by the collator's own sort keys. No text of a roster is known to
// bring it about, so a character's weights are left out of the table on purpose; this runs on
// one thread and on two, from texts staged and not.
TEST_P(TextFaultTest, ATableThatLacksAWeightGivesWayToTheCollatorsKeys)
{
    for (const std::size_t n : {3'000, 30'000}) {
        const std::vector<std::string> texts = text_check::RandomTexts(kPieces, n, 5, 3);
        qm::seams::unweighedUnit = u'李';
        const qm::TextCollation::TextOrder got = text_check::EngineOrder(texts);
        qm::seams::unweighedUnit = 0;
        EXPECT_TRUE(text_check::SameOrder(texts, got, text_check::ReferenceOrder(texts))) << n << " texts";
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, TextFaultTest, ::testing::Values("en_US", "cs_CZ", "C"),
                         [](const ::testing::TestParamInfo<const char*>& locale) { return std::string(locale.param); });

}  // namespace
