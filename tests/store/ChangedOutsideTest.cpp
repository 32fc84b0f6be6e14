// These test a roster file that someone else changed, replaced or removed while the store held
// it: no save writes over it, and the store can read it again or keep its own records.
#include "FileState.h"
#include "RosterFixture.h"
#include "TrashCheck.h"

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::vector<StudentRecord> kThree = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.5),
                                           Student("Cat", 22, "Delhi", "India", 4.0)};
const std::vector<StudentRecord> kBackup = {Student("Old", 40, "Oslo", "Norway", 1.5), Student("Far", 41, "Oslo", "Norway", 2.5),
                                            Student("Gil", 42, "Rome", "Italy", 3.0)};
const StudentRecord kNew = Student("Dan", 23, "Pune", "India", 3.0);

// Gives a file a time no save of ours gives one, so that a change within the clock's tick still shows.
void MarkModified(const std::string& path)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Save {
    const char* name;
    std::function<bool(CStudentStore&)> change;
};
const Save kSaves[] = {
    {"append_one", [](CStudentStore& s) { return s.AppendRecords(&kNew, 1); }},
    {"append_many",
     [](CStudentStore& s) {
         const StudentRecord two[] = {kNew, kNew};
         return s.AppendRecords(two, 2);
     }},
    {"in_place", [](CStudentStore& s) { return s.ReplaceRecord(1, kNew); }},
    {"rewrite", [](CStudentStore& s) { return s.EraseRecord(0); }},
    {"truncate", [](CStudentStore& s) { return s.EraseLastRecords(1); }},
    {"erase_all", [](CStudentStore& s) { return s.EraseAllRecords(); }},
};

struct Disturbance {
    const char* name;
    std::function<void(const std::string& path)> apply;
};
const Disturbance kOutsideChanges[] = {
    {"copied_over_same_size",
     [](const std::string& path) {
         RosterFolder::WriteFileAt(path, Bytes(kBackup));
         MarkModified(path);
     }},
    {"renamed_over",  // A Restore from the Trash or a copy renamed into place does this.
     [](const std::string& path) {
         RosterFolder::WriteFileAt(path + ".new", Bytes(kBackup));
         std::filesystem::rename(path + ".new", path);
     }},
    {"grown", [](const std::string& path) { RosterFolder::WriteFileAt(path, Bytes(kThree) + Bytes({kNew})); }},
    {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
};

struct Case {
    std::string name;
    Save save;
    Disturbance disturbance;
};
std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const Save& save : kSaves)
        for (const Disturbance& d : kOutsideChanges)
            cases.push_back({std::string(save.name) + "_" + d.name, save, d});
    return cases;
}

class ChangedOutsideTest : public RosterFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override { EmptyTrash(); }
};

}  // namespace

TEST_P(ChangedOutsideTest, NoSaveWritesOverIt)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    GetParam().disturbance.apply(m_path);
    const FileState outside = StateOf(m_path);
    EXPECT_TRUE(store.FileChangedOutside());

    EXPECT_FALSE(GetParam().save.change(store));
    EXPECT_TRUE(store.SaveFailure().changedOutside) << store.SaveFailure().reason;
    EXPECT_EQ(store.SaveFailure().reason, "the roster file was changed outside Quillmere");
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_EQ(StateOf(m_path), outside);
    EXPECT_EQ(NamesIn(TrashDir() / "files"), std::vector<std::string>{});
    // The next save finds it changed as well.
    EXPECT_FALSE(store.AppendRecords(&kNew, 1));
    EXPECT_EQ(StateOf(m_path), outside);
}

INSTANTIATE_TEST_SUITE_P(Each, ChangedOutsideTest, ::testing::ValuesIn(Cases()), ByName());

using FileUnderTheStoreTest = ChangedOutsideTest;

// A change of the file's mode, owner or links, or a read of it, leaves its records as they
// were: our own saves go on, the quick ones where the file lies.
TEST_F(FileUnderTheStoreTest, AChangeOfMetadataAloneIsNoChange)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    const ino_t inode = InodeOf(m_path);
    ASSERT_EQ(::chmod(m_path.c_str(), 0640), 0);
    ASSERT_EQ(::chown(m_path.c_str(), 0, 0), 0);
    ASSERT_EQ(::link(m_path.c_str(), (m_path + ".hard").c_str()), 0);
    const timespec readNow[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m_path.c_str(), readNow, 0), 0);
    EXPECT_FALSE(store.FileChangedOutside());
    EXPECT_TRUE(store.AppendRecords(&kNew, 1));
    EXPECT_TRUE(store.ReplaceRecord(0, kNew));
    EXPECT_EQ(InodeOf(m_path), inode) << "appended and written where it lies";
    EXPECT_TRUE(store.EraseRecord(1));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
    EXPECT_FALSE(store.FileChangedOutside());
}

// Our own saves of every kind leave the store knowing the file, so that the window's watcher
// does not take them for someone else's.
TEST_F(FileUnderTheStoreTest, OurOwnSavesAreNotChangesOutside)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    for (const Save& save : kSaves) {
        SCOPED_TRACE(save.name);
        ASSERT_TRUE(save.change(store)) << store.SaveFailure().reason;
        EXPECT_FALSE(store.FileChangedOutside());
        ASSERT_TRUE(store.ReplaceAllRecords(RecordArray(kThree.begin(), kThree.end())));
        EXPECT_FALSE(store.FileChangedOutside());
    }
}

// After Delete All the path is free; a roster put back there (the desktop's Restore) is not
// written over by the next change.
TEST_F(FileUnderTheStoreTest, ARosterPutBackAfterDeleteAllIsNotWrittenOver)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    ASSERT_TRUE(store.EraseAllRecords());
    ASSERT_FALSE(FileExists());
    EXPECT_FALSE(store.FileChangedOutside());
    std::filesystem::rename(TrashDir() / "files/students.bin", m_path);
    EXPECT_TRUE(store.FileChangedOutside());
    EXPECT_FALSE(store.AppendRecords(&kNew, 1));
    EXPECT_TRUE(store.SaveFailure().changedOutside);
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kThree)));
}

// Read again, the file is shown as it is now, and every listener starts afresh.
TEST_F(FileUnderTheStoreTest, ReloadReadsTheFileAsItIsNowAndTellsEveryListener)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    ASSERT_TRUE(store.AppendRecords(&kNew, 1));
    std::vector<RosterChange> told;
    store.Changes().Listen([&](const RosterChange& change) { told.push_back(change); });
    RosterFolder::WriteFileAt(m_path + ".new", Bytes(kBackup));
    std::filesystem::rename(m_path + ".new", m_path);

    EXPECT_EQ(store.Reload(), 3);
    EXPECT_TRUE(SameBytes(Bytes(store.m_records), Bytes(kBackup)));
    EXPECT_EQ(store.LookupCity("Oslo"), (PositionList{0, 1}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, RosterChange::Kind::Reloaded);
    EXPECT_EQ(told[0].count, 3u);
    EXPECT_FALSE(store.FileChangedOutside());
    EXPECT_TRUE(store.AppendRecords(&kNew, 1));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kBackup) + Bytes({kNew})));

    // When the file is gone, the roster is empty, as at a first start, and the next save makes the file.
    std::filesystem::remove(m_path);
    EXPECT_EQ(store.Reload(), 0);
    EXPECT_TRUE(store.m_records.empty());
    EXPECT_FALSE(store.LoadFailure().Failed());
    EXPECT_TRUE(store.AppendRecords(&kNew, 1));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes({kNew})));

    // Another user's file, or one that cannot be read, is left alone, as at start.
    ASSERT_EQ(::chown(m_path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(store.Reload(), 0);
    EXPECT_TRUE(store.LoadFailure().Failed());
    EXPECT_TRUE(store.m_records.empty());
    EXPECT_FALSE(store.AppendRecords(&kNew, 1));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes({kNew})));
}

// Keeping the records shown sends the file as it is now to the Trash first.
TEST_F(FileUnderTheStoreTest, KeepingTheShownRosterSendsTheOutsideFileToTheTrash)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    RosterFolder::WriteFileAt(m_path, Bytes(kBackup));
    MarkModified(m_path);
    ASSERT_FALSE(store.AppendRecords(&kNew, 1));

    ASSERT_TRUE(store.KeepShownRoster()) << store.SaveFailure().reason;
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kThree) + Bytes({kNew})));
    EXPECT_TRUE(SameBytes(ReadFileAt(TrashDir() / "files/students.bin"), Bytes(kBackup)));
    EXPECT_FALSE(store.FileChangedOutside());
    EXPECT_TRUE(store.AppendRecords(&kNew, 1));
}

// Where the Trash cannot take the outside file, nothing is written over it.
TEST_F(FileUnderTheStoreTest, KeepingWritesNothingWhereTheTrashCannotTakeTheFile)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    RosterFolder::WriteFileAt(m_path, Bytes(kBackup));
    MarkModified(m_path);
    std::filesystem::create_directories(TrashDir() / "files");
    std::filesystem::permissions(TrashDir() / "files", std::filesystem::perms::all);  // A folder open to others is refused.
    ASSERT_FALSE(store.AppendRecords(&kNew, 1));

    EXPECT_FALSE(store.KeepShownRoster());
    EXPECT_TRUE(store.SaveFailure().changedOutside);
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kBackup)));
    EmptyTrash();  // The next test's Trash is the user's own again.
}
