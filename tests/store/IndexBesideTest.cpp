// The indexes are built beside the caller once the records are read: a store whose commands and
// lookups come while that build runs ends with the same file, records and indexes as one whose
// commands come after it, and as a full rebuild gives, on each shape of roster.
#include "IndexCheck.h"
#include "RosterFixture.h"
#include "RosterProfiles.h"

#include <random>
#include <tuple>

namespace {

struct Shape {
    const char* name;
    RosterProfile profile;
};

void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.name;
}

// The parameters are a profile and a seed; every store here builds beside the caller, whatever its size.
class IndexBesideTest : public RosterFixture, public ::testing::WithParamInterface<std::tuple<Shape, uint32_t>> {
protected:
    IndexBesideTest() { IndexBuild::besideFrom = 1; }
    ~IndexBesideTest() override { IndexBuild::besideFrom = m_besideFrom; }

    const std::size_t m_besideFrom = IndexBuild::besideFrom;
    std::mt19937 m_random{std::get<1>(GetParam())};
    const RecordArray m_roster = ProfileStudents(std::get<0>(GetParam()).profile, 20'000, std::get<1>(GetParam()));
    const RecordArray m_others = ProfileStudents(std::get<0>(GetParam()).profile, 400, std::get<1>(GetParam()) + 99);
};

// A command has its arguments drawn beforehand, so that two stores can be given the same.
struct Command {
    unsigned kind;
    int position;
    std::size_t count;
    StudentRecord record;

    std::string Name() const
    {
        static const char* const names[] = {"append",   "append many", "replace",           "erase",       "insert",
                                            "truncate", "erase all",   "undo of erase all", "replace all", "lookups"};
        return std::string(names[kind]) + " at " + std::to_string(position);
    }
    // Names the store's state that its lookups saw, for the comparison.
    std::string Run(CStudentStore& store, const RecordArray& others) const
    {
        switch (kind) {
        case 0: store.AppendRecords(&record, 1); break;
        case 1: store.AppendRecords(others.data(), others.size()); break;
        case 2: store.ReplaceRecord(position, record); break;
        case 3: store.EraseRecord(position); break;
        case 4: store.InsertRecord(position, record); break;
        case 5: store.EraseLastRecords(count); break;
        case 6: store.EraseAllRecords(); break;
        case 7: {
            RecordArray removed;
            store.EraseAllRecords(&removed);
            store.ReplaceAllRecords(std::move(removed));
            break;
        }
        case 8: store.ReplaceAllRecords(others); break;
        default: break;
        }
        // The record's keys are looked up whether or not it is still there.
        std::string seen;
        for (const PositionList& found :
             {store.LookupName(FieldText(record.szName)), store.LookupCity(FieldText(record.szCity)),
              store.LookupCountry(FieldText(record.szCountry)), store.LookupAge(record.nAge), store.LookupGPA(record.dGPA)})
            seen += std::to_string(found.size()) + ":" + (found.empty() ? "" : std::to_string(found.front())) + " ";
        return seen;
    }
};

}  // namespace

TEST_P(IndexBesideTest, CommandsDuringTheBuildEndAsCommandsAfterIt)
{
    RosterFolder after;
    WriteFile(Bytes(m_roster));
    WriteFileAt(after.Path(), Bytes(m_roster));
    CStudentStore during(m_path);
    CStudentStore waited(after.Path());
    waited.WaitForIndexes();

    // There are two commands: the first comes while the load's build runs, the second after it
    // (and after any build beside the save of an undo of Delete All or a replacement).
    for (int step = 0; step < 2; ++step) {
        const std::size_t n = during.m_records.size();
        Command command{static_cast<unsigned>(m_random() % 10), 0, m_random() % 5, {}};
        command.position = n == 0 ? 0 : static_cast<int>(m_random() % n);
        command.record =
            m_random() % 2 == 0 && n > 0 ? m_roster[m_random() % m_roster.size()] : m_others[m_random() % m_others.size()];
        if (n == 0 && command.kind >= 2 && command.kind <= 3)
            command.kind = 0;
        SCOPED_TRACE(command.Name());
        const std::string seenDuring = command.Run(during, m_others);
        EXPECT_EQ(seenDuring, command.Run(waited, m_others));
    }
    ASSERT_TRUE(SameBytes(ReadFile(), RosterFolder::ReadFileAt(after.Path())));
    ASSERT_TRUE(SameBytes(Bytes(during.m_records), Bytes(waited.m_records)));
    using index_check::SameEntries;
    EXPECT_TRUE(SameEntries("name", during.Names(), waited.Names()));
    EXPECT_TRUE(SameEntries("city", during.Cities(), waited.Cities()));
    EXPECT_TRUE(SameEntries("country", during.Countries(), waited.Countries()));
    EXPECT_TRUE(SameEntries("age", during.Ages(), waited.Ages()));
    EXPECT_TRUE(SameEntries("GPA", during.Gpas(), waited.Gpas()));
    EXPECT_TRUE(IndexesMatchRecords(during));
}

TEST_P(IndexBesideTest, TheBuildAfterTheReadEqualsARebuild)
{
    WriteFile(Bytes(m_roster));
    const CStudentStore store(m_path);
    ASSERT_EQ(store.m_records.size(), m_roster.size());
    EXPECT_TRUE(IndexesMatchRecords(store));
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, IndexBesideTest,
    ::testing::Combine(::testing::Values(Shape{"school", RosterProfile::School}, Shape{"numbered", RosterProfile::Numbered},
                                         Shape{"generated", RosterProfile::Generated}),
                       ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u)),
    [](const auto& row) { return std::string(std::get<0>(row.param).name) + "_" + std::to_string(std::get<1>(row.param)); });
