// These run long random sequences of the store's changes, each checked against the indexes a
// full rebuild gives and against the file's bytes.
#include "IndexCheck.h"
#include "RosterFixture.h"

#include <cmath>
#include <random>
#include <tuple>

namespace {

// The parameters are a seed, and how many distinct keys an index keeps as numbers: the default
// (every field here), a few (so that indexes outgrow that layout while they change, and a
// rebuild may choose either), or none.
class RandomMutationTest : public RosterFixture, public ::testing::WithParamInterface<std::tuple<uint32_t, std::size_t>> {
protected:
    std::unique_ptr<CStudentStore> LoadStore() const
    {
        return std::make_unique<CStudentStore>(m_path, IndexLayout{std::get<1>(GetParam())});
    }

    // Few distinct values are drawn, so that keys are shared, groups empty and reappear, and
    // the keys a group takes from its first record (-0.0, NaN payloads) change.
    StudentRecord RandomRecord()
    {
        static const std::vector<std::string> texts = {"",          "A",    "AB", "ABCDEFGH",           "ABCDEFGHI",
                                                       "ABCDEFGHJ", "\xff", "a",  std::string(31, 'L'), "Wahsington"};
        static const std::vector<double> gpas = {0.0,  -0.0, 2.28,    28 / 100.0 + 2.0, std::nan("1"), -std::nan("2"),
                                                 -1.5, 5.0,  INFINITY};
        auto pick = [&](const auto& from) { return from[m_random() % from.size()]; };
        StudentRecord r = Student(pick(texts), static_cast<int>(m_random() % 9) - 2, pick(texts), pick(texts), pick(gpas));
        if (m_random() % 8 == 0)  // A name fills its field, as a file from elsewhere may hold.
            std::memset(r.szName, 'Z' - static_cast<int>(m_random() % 2), sizeof r.szName);
        return r;
    }
    int RandomPosition(std::size_t limit) { return static_cast<int>(m_random() % limit); }
    // Runs steps of random changes from a roster of 300, each checked.
    void RunSteps(int steps);

    std::mt19937 m_random{std::get<0>(GetParam())};
};

// This does the same with the indexes built on threads of their own (after a load, and beside
// the save that puts the records back), so that under TSan a race between the build and the
// records' readers and writers can show: the threshold is lowered below the roster's few
// hundred.
class RandomMutationBesideTest : public RandomMutationTest {
protected:
    RandomMutationBesideTest() { IndexBuild::besideFrom = 100; }
    ~RandomMutationBesideTest() override { IndexBuild::besideFrom = m_besideFrom; }

private:
    const std::size_t m_besideFrom = IndexBuild::besideFrom;
};

// Asserts the layouts' own invariants in a debug build.
void CheckInvariants(const CStudentStore& store)
{
    store.Ages().CheckInvariants();
    store.Gpas().CheckInvariants();
    store.Names().CheckInvariants();
    store.Cities().CheckInvariants();
    store.Countries().CheckInvariants();
}

}  // namespace

void RandomMutationTest::RunSteps(int steps)
{
    std::vector<StudentRecord> model;
    for (int i = 0; i < 300; ++i)
        model.push_back(RandomRecord());
    WriteFile(Bytes(model));
    auto store = LoadStore();

    for (int step = 0; step < steps; ++step) {
        const std::size_t n = model.size();
        const auto op = static_cast<unsigned>(m_random() % 100);
        std::string what;
        bool saved = true;
        if (op < 25) {
            std::vector<StudentRecord> batch(1 + (m_random() % 4 == 0 ? m_random() % 300 : 0));
            for (StudentRecord& r : batch)
                r = RandomRecord();
            what = "append " + std::to_string(batch.size());
            model.insert(model.end(), batch.begin(), batch.end());
            saved = store->AppendRecords(batch.data(), batch.size());
        } else if (op < 50 && n > 0) {
            const int p = RandomPosition(n);
            // Often it is the same record with one field changed, so that it stays in most groups.
            StudentRecord r = model[p];
            const StudentRecord other = RandomRecord();
            switch (m_random() % 4) {
            case 0: r = other; break;
            case 1: r.dGPA = other.dGPA; break;
            case 2: r.nAge = other.nAge; break;
            default: std::memcpy(r.szCity, other.szCity, sizeof r.szCity); break;
            }
            what = "replace " + std::to_string(p);
            model[p] = r;
            saved = store->ReplaceRecord(p, r);
        } else if (op < 70 && n > 0) {
            const int p = RandomPosition(n);
            what = "erase " + std::to_string(p);
            model.erase(model.begin() + p);
            saved = store->EraseRecord(p);
        } else if (op < 88) {
            const int p = RandomPosition(n + 1);
            const StudentRecord r = RandomRecord();
            what = "insert " + std::to_string(p);
            model.insert(model.begin() + p, r);
            saved = store->InsertRecord(p, r);
        } else if (op < 95) {
            const std::size_t count = m_random() % 3 == 0 ? m_random() % (n + 2) : m_random() % 4;
            what = "erase last " + std::to_string(count);
            model.resize(n - std::min(count, n));
            saved = store->EraseLastRecords(count);
        } else if (op < 97) {
            // The change is undone at once, as Undo would, with or without the old indexes.
            const bool keepIndexes = m_random() % 2 == 0;
            what = keepIndexes ? "erase all, then put the records and their indexes back" : "erase all";
            RecordArray removed;
            std::unique_ptr<RosterIndexes> indexes;
            saved = store->EraseAllRecords(&removed, keepIndexes ? &indexes : nullptr);
            EXPECT_TRUE(SameBytes(Bytes(removed), Bytes(model)));
            saved = saved && store->ReplaceAllRecords(std::move(removed), std::move(indexes));
        } else if (op < 98) {
            what = "erase all for good";
            model.clear();
            saved = store->EraseAllRecords();
        } else {
            what = "load in a new store";
            store = LoadStore();
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what + " with " + std::to_string(n) + " records");
        ASSERT_TRUE(saved) << store->SaveFailure().reason;
        ASSERT_TRUE(SameBytes(Bytes(store->m_records), Bytes(model)));
        ASSERT_TRUE(SameBytes(ReadFile(), Bytes(model)));
        ASSERT_TRUE(IndexesMatchRecords(*store));
        CheckInvariants(*store);
    }
}

TEST_P(RandomMutationTest, IndexesAndFileFollowEveryChange)
{
    RunSteps(1500);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomMutationTest,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u, 4u),
                                            ::testing::Values(IndexLayout{}.mostNumberedKeys, std::size_t{6}, std::size_t{0})));

TEST_P(RandomMutationBesideTest, IndexesAndFileFollowEveryChange)
{
    RunSteps(250);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomMutationBesideTest,
                         ::testing::Combine(::testing::Values(5u),
                                            ::testing::Values(IndexLayout{}.mostNumberedKeys, std::size_t{0})));
