/*
 * Runs the changes a CStudentStore offers on a file of five records and compares memory, file
 * bytes and indexes with what the same change does to a plain vector. A table of Mutation rows
 * feeds two parametrized tests, one where the save works and one where the file is read-only. The
 * EraseTest tests add what the table can't express: the records handed back, a big roster, refused
 * positions and whether the file keeps its inode. The file has to be written before the store is
 * constructed, since the constructor loads it.
 */
#include "FileState.h"
#include "IndexCheck.h"
#include "RosterFixture.h"

#include <functional>
#include <stdexcept>
#include <sys/stat.h>

namespace {

const std::vector<StudentRecord> kFive = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.5),
                                          Student("Cat", 20, "Delhi", "India", 4.0), Student("Ann", 22, "Pune", "India", -0.0),
                                          Student("Dan", 23, "Delhi", "USA", 0.0)};
// Shares its age, country and GPA with records of kFive but brings a new name and city, so one
// change both joins existing groups and starts new ones.
const StudentRecord kNew = Student("Eve", 20, "Houston", "USA", 0.0);

struct Mutation {
    const char* name;
    // Gives back the store's own result, which tells whether the save went through; a false does
    // not mean that the change was dropped from memory.
    std::function<bool(CStudentStore&)> apply;
    std::vector<StudentRecord> expected;
};

// googletest finds this through the namespace of Mutation, so it has to stay beside the struct.
void PrintTo(const Mutation& mutation, std::ostream* out)
{
    *out << mutation.name;
}

// Applies the change to a copy, so kFive stays the common starting point of the rows.
std::vector<StudentRecord> With(std::function<void(std::vector<StudentRecord>&)> change)
{
    std::vector<StudentRecord> records = kFive;
    change(records);
    return records;
}

std::vector<Mutation> Mutations()
{
    // The store's lambda captures this array by value, because it runs after this function has
    // returned; the one given to With runs at once and may hold a reference.
    const StudentRecord twoNew[] = {kNew, Student("Ann", 19, "Pune", "India", 3.5)};
    // Positions are tied to kFive's five records: 4 is the last, and inserting at 5 is the same as
    // appending. Erasing the last 9 takes the five there are and leaves an empty roster.
    return {
        {"append_one", [](auto& s) { return s.AppendRecords(&kNew, 1); }, With([](auto& r) { r.push_back(kNew); })},
        {"append_two", [=](auto& s) { return s.AppendRecords(twoNew, 2); },
         With([&](auto& r) { r.insert(r.end(), twoNew, twoNew + 2); })},
        {"replace_first", [](auto& s) { return s.ReplaceRecord(0, kNew); }, With([](auto& r) { r[0] = kNew; })},
        {"replace_last", [](auto& s) { return s.ReplaceRecord(4, kNew); }, With([](auto& r) { r[4] = kNew; })},
        {"erase_first", [](auto& s) { return s.EraseRecord(0); }, With([](auto& r) { r.erase(r.begin()); })},
        {"erase_middle", [](auto& s) { return s.EraseRecord(2); }, With([](auto& r) { r.erase(r.begin() + 2); })},
        {"erase_last", [](auto& s) { return s.EraseRecord(4); }, With([](auto& r) { r.pop_back(); })},
        {"insert_first", [](auto& s) { return s.InsertRecord(0, kNew); }, With([](auto& r) { r.insert(r.begin(), kNew); })},
        {"insert_middle", [](auto& s) { return s.InsertRecord(3, kNew); }, With([](auto& r) { r.insert(r.begin() + 3, kNew); })},
        {"insert_at_end", [](auto& s) { return s.InsertRecord(5, kNew); }, With([](auto& r) { r.push_back(kNew); })},
        {"erase_last_two", [](auto& s) { return s.EraseLastRecords(2); }, With([](auto& r) { r.resize(3); })},
        {"erase_last_more_than_all", [](auto& s) { return s.EraseLastRecords(9); }, {}},
        {"erase_all", [](auto& s) { return s.EraseAllRecords(); }, {}},
        {"replace_all",
         [](auto& s) {
             return s.ReplaceAllRecords({kNew, kNew});
         },
         {kNew, kNew}},
    };
}

class MutationTest : public RosterFixture, public ::testing::WithParamInterface<Mutation> {};

}  // namespace

TEST_P(MutationTest, ChangesRecordsIndexesAndFileAlike)
{
    WriteFile(Bytes(kFive));
    CStudentStore store(m_path);
    EXPECT_TRUE(GetParam().apply(store));
    EXPECT_FALSE(store.SaveFailure().Failed());
    EXPECT_TRUE(SameBytes(Bytes(store.m_records), Bytes(GetParam().expected)));
    // After erase_all there is no file at the path, so a missing file has to read as no bytes
    // here.
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(GetParam().expected)));
    EXPECT_TRUE(IndexesMatchRecords(store));
}

// The store refuses a file without write bits itself, so this fails even for root.
TEST_P(MutationTest, AFailedSaveKeepsTheChangeInMemoryAndTheFileAsItWas)
{
    WriteFile(Bytes(kFive));
    CStudentStore store(m_path);
    // The mode changes after the load, so that the save alone fails.
    ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);
    EXPECT_FALSE(GetParam().apply(store));
    EXPECT_TRUE(store.SaveFailure().Failed());
    EXPECT_TRUE(SameBytes(Bytes(store.m_records), Bytes(GetParam().expected)));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kFive)));
    EXPECT_TRUE(IndexesMatchRecords(store));

    // The next change that can be saved writes them all.
    ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
    // Memory and file differ by now, so writing the added record alone would not do. After
    // erase_first, memory holds four records and the file five; the append makes it five in both,
    // yet with other bytes.
    EXPECT_TRUE(store.AppendRecords(&kNew, 1));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
    // The line above compares the file with the store itself; this count would show a record lost
    // from both.
    EXPECT_EQ(store.m_records.size(), GetParam().expected.size() + 1);
}

// The 14 rows go through both TEST_P bodies, which makes 28 tests.
INSTANTIATE_TEST_SUITE_P(Each, MutationTest, ::testing::ValuesIn(Mutations()), ByName());

using EraseTest = RosterFixture;

TEST_F(EraseTest, EraseAllHandsBackTheOldRecords)
{
    WriteFile(Bytes(kFive));
    CStudentStore store(m_path);
    RecordArray removed;
    EXPECT_TRUE(store.EraseAllRecords(&removed));
    EXPECT_TRUE(SameBytes(Bytes(removed), Bytes(kFive)));
    EXPECT_TRUE(store.m_records.empty());
    EXPECT_FALSE(FileExists()) << "in the Trash";
    EXPECT_TRUE(store.Names().empty());
}

// A big roster's old records and indexes are let go on a thread of their own, while the store
// goes on with new ones (the sanitizer build runs this under TSan too).
TEST_F(EraseTest, EraseAllOfABigRosterGoesOnWhileTheOldOneIsLetGo)
{
    // These are copies of one record, so each field has a single group of 60,000 positions. The
    // records appended later include that same Ann, and a position left over from the old group
    // would show beside her new ones, 0 and 3.
    const std::vector<StudentRecord> many(60'000, kFive[0]);
    WriteFile(Bytes(many));
    CStudentStore store(m_path);
    ASSERT_EQ(store.m_records.size(), many.size());
    EXPECT_TRUE(store.EraseAllRecords());
    EXPECT_TRUE(store.m_records.empty());
    EXPECT_TRUE(store.Names().empty());
    EXPECT_TRUE(store.AppendRecords(kFive.data(), kFive.size()));
    EXPECT_TRUE(IndexesMatchRecords(store));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kFive)));
}

TEST_F(EraseTest, PositionsOutsideTheRosterAreRefusedAndChangeNothing)
{
    WriteFile(Bytes(kFive));
    CStudentStore store(m_path);
    // Replace and erase take 0 to 4 here, insert also takes 5. A bad position throws instead of
    // returning false, which is kept for a save that failed.
    EXPECT_THROW(store.ReplaceRecord(5, kNew), std::out_of_range);
    EXPECT_THROW(store.ReplaceRecord(-1, kNew), std::out_of_range);
    EXPECT_THROW(store.EraseRecord(5), std::out_of_range);
    EXPECT_THROW(store.InsertRecord(6, kNew), std::out_of_range);
    EXPECT_THROW(store.InsertRecord(-1, kNew), std::out_of_range);
    EXPECT_TRUE(SameBytes(Bytes(store.m_records), Bytes(kFive)));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kFive)));

    // No file was written at this path. With no records, 0 is no position to erase but is the one
    // place to insert.
    CStudentStore empty((m_dir / "empty.bin").string());
    EXPECT_THROW(empty.EraseRecord(0), std::out_of_range);
    EXPECT_TRUE(empty.InsertRecord(0, kNew));
}

TEST_F(EraseTest, ErasingTheLastRecordsCutsTheFileWhereItLies)
{
    WriteFile(Bytes(kFive));
    CStudentStore store(m_path);
    const StudentRecord added[] = {kNew, kNew};
    ASSERT_TRUE(store.AppendRecords(added, 2));
    // An equal inode afterwards shows that the file was changed in place; a new file renamed over
    // it would have another one.
    const ino_t before = InodeOf(m_path);
    ASSERT_NE(before, ino_t(0));
    // Seven records less three leaves four: the cut takes both added records and Dan, who was in
    // the file from the start.
    EXPECT_TRUE(store.EraseLastRecords(3));
    EXPECT_EQ(InodeOf(m_path), before) << "cut where it lies";
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(std::span(kFive).first(4))));
    // The store knows the file it left, so the next change is appended to it.
    EXPECT_TRUE(store.AppendRecords(&kNew, 1));
    EXPECT_EQ(InodeOf(m_path), before);
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));

    // A file that is not ours since we wrote it is neither cut nor rewritten.
    WriteFile(Bytes(kFive));
    // The foreign file holds five records, as many as the store last wrote, so its size can't give
    // it away. The erase still happens in memory, which goes from five records to four.
    EXPECT_FALSE(store.EraseLastRecords(1));
    EXPECT_TRUE(store.SaveFailure().changedOutside);
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kFive)));
    EXPECT_TRUE(SameBytes(Bytes(store.m_records), Bytes(std::span(kFive).first(4))));
}
