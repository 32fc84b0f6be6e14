#include "FileState.h"
#include "RosterFixture.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::vector<StudentRecord> kThree = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.5),
                                           Student("Cat", 22, "Delhi", "India", 4.0)};

// Each obstacle is one way a save can fail. The permission bits alone cannot stop root, so the
// store's own refusal of a file without write bits is what the first case shows; the others use an
// immutable file or folder (chattr +i) and a file size limit.
struct Obstacle {
    const char* name;
    // False means this machine does not allow the obstacle, and the test then skips instead of
    // failing.
    std::function<bool(const std::string& file, const std::string& dir)> raise;
    std::function<void(const std::string& file, const std::string& dir)> lower;
};

// Filled by the disk_full case when it is raised and read when it is lowered. Lowering without
// raising first would set both limits to zero.
rlimit g_savedLimit;

std::vector<Obstacle> Obstacles()
{
    return {
        {"file_without_write_bits", [](auto& f, auto&) { return chmod(f.c_str(), 0444) == 0; },
         [](auto& f, auto&) { chmod(f.c_str(), 0644); }},
        {"immutable_file", [](auto& f, auto&) { return SetImmutable(f, true); }, [](auto& f, auto&) { SetImmutable(f, false); }},
        {"immutable_folder", [](auto&, auto& d) { return SetImmutable(d, true); },
         [](auto&, auto& d) { SetImmutable(d, false); }},
        {"disk_full",
         [](auto&, auto&) {
             // Writes past the limit fail with EFBIG, as they would on a full disk.
             std::signal(SIGXFSZ, SIG_IGN);
             getrlimit(RLIMIT_FSIZE, &g_savedLimit);
             rlimit small = g_savedLimit;
             // Only the soft limit drops, so a process without privileges can raise it again
             // afterwards. It has to stay below the size of the saved roster, or the write would
             // succeed.
             small.rlim_cur = 300;
             return setrlimit(RLIMIT_FSIZE, &small) == 0;
         },
         [](auto&, auto&) { setrlimit(RLIMIT_FSIZE, &g_savedLimit); }},
    };
}

class SaveFailureTest : public RosterFixture, public ::testing::WithParamInterface<Obstacle> {
protected:
    // Runs also after an ASSERT has ended a test early. The obstacle goes before the base class's
    // TearDown, which would otherwise meet a file or folder that cannot be changed.
    void TearDown() override
    {
        if (m_raised)
            GetParam().lower(m_path, m_dir.string());
        RosterFixture::TearDown();
    }
    // Call it once per test: a second call for disk_full would store the lowered limit of 300 as
    // the one to restore.
    bool Raise()
    {
        m_raised = GetParam().raise(m_path, m_dir.string());
        return m_raised;
    }
    bool m_raised = false;
};

}  // namespace

TEST_P(SaveFailureTest, LeavesTheFileAsItWasAndKeepsTheChangeInMemory)
{
    WriteFile(Bytes(kThree));
    const std::string before = ReadFile();
    CStudentStore store(m_path);
    // Ann, Cat and New now sit at 0, 1 and 2. The count is still three, as in the file, so the
    // checks below look at names and positions.
    store.m_records.erase(store.m_records.begin() + 1);
    store.m_records.push_back(Student("New", 30, "Pune", "India", 1.5));
    // Comes after the file is written and loaded, since the setup itself would run into the
    // obstacle.
    if (!Raise())
        GTEST_SKIP() << GetParam().name << " cannot be set up here";

    EXPECT_EQ(store.Save(true), 0);
    EXPECT_TRUE(store.SaveFailure().Failed());
    EXPECT_FALSE(store.SaveFailure().reason.empty());
    // Lowered here so that the second save can succeed. Clearing the flag keeps TearDown from
    // lowering again.
    GetParam().lower(m_path, m_dir.string());
    m_raised = false;

    EXPECT_TRUE(SameBytes(ReadFile(), before));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"students.bin"}) << "no temporary file is left";
    ASSERT_EQ(store.m_records.size(), 3u);
    EXPECT_EQ(FieldText(store.m_records[2].szName), "New");
    // The indexes now describe the records in memory, never positions past the end.
    EXPECT_EQ(store.LookupName("New"), PositionList{2});
    // Ben was loaded at position 1, so indexes left over from the load would still find him.
    EXPECT_TRUE(store.LookupName("Ben").empty());
    EXPECT_EQ(store.LookupCity("Pune"), (PositionList{0, 2}));

    // Once the obstacle is gone the next save brings file and memory together.
    EXPECT_EQ(store.Save(true), 3);
    EXPECT_FALSE(store.SaveFailure().Failed());
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
}

// Save(false) skips the rebuilding of the indexes: Cat is still found at 2 from the load, while
// Dan, in memory at 3, is not found.
TEST_P(SaveFailureTest, WithoutReloadLeavesTheIndexesAsTheyWere)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    store.m_records.push_back(Student("Dan", 23, "Pune", "India", 3.0));
    if (!Raise())
        GTEST_SKIP() << GetParam().name << " cannot be set up here";
    EXPECT_EQ(store.Save(false), 0);
    EXPECT_EQ(store.LookupName("Cat"), PositionList{2});
    EXPECT_TRUE(store.LookupName("Dan").empty()) << "the indexes were not built again";
}

INSTANTIATE_TEST_SUITE_P(Obstacles, SaveFailureTest, ::testing::ValuesIn(Obstacles()), ByName());

using SaveTest = RosterFixture;

TEST_F(SaveTest, EmptyRosterIsAZeroByteFile)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    store.m_records.clear();
    EXPECT_EQ(store.Save(true), 0);
    EXPECT_FALSE(store.SaveFailure().Failed()) << "an empty roster saved is no failure";
    EXPECT_TRUE(FileExists());
    EXPECT_TRUE(SameBytes(ReadFile(), ""));
    EXPECT_EQ(store.Load(), 0);
}

TEST_F(SaveTest, LeftoverFromACrashIsRemovedAtTheNextSave)
{
    WriteFileAt((m_dir / ".students.bin.tmp-Ab3xYz").string(), "half a roster");
    WriteFileAt((m_dir / "notes.txt").string(), "mine");
    CStudentStore store(m_path);
    store.m_records.assign(kThree.begin(), kThree.end());
    ASSERT_EQ(store.Save(true), 3);
    auto entries = DirectoryEntries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"notes.txt", "students.bin"}));
}

TEST_F(SaveTest, SymlinkedRosterIsSavedThroughToItsTarget)
{
    const std::string target = (m_dir / "real.bin").string();
    WriteFileAt(target, Bytes(kThree));
    // The relative target is resolved from the link's own folder. Renaming a new file over m_path
    // would replace the link and leave three records in real.bin.
    ASSERT_EQ(symlink("real.bin", m_path.c_str()), 0);
    CStudentStore store(m_path);
    ASSERT_EQ(store.m_records.size(), 3u);
    store.m_records.pop_back();
    ASSERT_EQ(store.Save(true), 2);
    EXPECT_TRUE(std::filesystem::is_symlink(m_path));
    EXPECT_TRUE(SameBytes(ReadFileAt(target), Bytes(store.m_records)));
}

TEST_F(SaveTest, RosterThatIsAFolderIsNeverReplaced)
{
    std::filesystem::create_directory(m_path);
    CStudentStore store(m_path);
    EXPECT_TRUE(store.LoadFailure().Failed());
    store.m_records.assign(kThree.begin(), kThree.end());
    EXPECT_EQ(store.Save(true), 0);
    EXPECT_TRUE(store.SaveFailure().Failed());
    EXPECT_TRUE(std::filesystem::is_directory(m_path));
    EXPECT_EQ(store.m_records.size(), 3u);
}

// A roster the user cannot read must survive the next change. Root reads any
// file, so the reading runs in a child process as the unprivileged user nobody.
TEST_F(SaveTest, UnreadableRosterIsNeverOverwritten)
{
    WriteFile(Bytes(kThree));
    const std::string before = ReadFile();
    ASSERT_EQ(chmod(m_dir.c_str(), 0711), 0);   // Anyone may reach the file...
    ASSERT_EQ(chmod(m_path.c_str(), 0222), 0);  // ...but no one may read it.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
                std::_Exit(10);
            CStudentStore store(m_path);
            if (!store.LoadFailure().Failed() || store.LoadFailure().reason != "Permission denied")
                std::_Exit(11);
            store.m_records.push_back(Student("New", 30, "Pune", "India", 1.5));
            if (store.Save(true) != 0 || !store.SaveFailure().Failed())
                std::_Exit(12);
            if (store.m_records.size() != 1 || store.LookupName("New") != PositionList{0})
                std::_Exit(13);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
    EXPECT_TRUE(SameBytes(ReadFile(), before));

    // Readable again, the roster loads and saves as usual.
    CStudentStore store(m_path);
    EXPECT_FALSE(store.LoadFailure().Failed());
    EXPECT_EQ(store.Save(true), 3);
}

TEST_F(SaveTest, AddedRecordIsAppendedWhenTheFileIsKnownToMatch)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    struct stat before;
    ASSERT_EQ(stat(m_path.c_str(), &before), 0);
    store.m_records.push_back(Student("Dan", 23, "Pune", "India", 3.0));
    EXPECT_EQ(store.SaveAppended(true), 4);
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
    struct stat after;
    ASSERT_EQ(stat(m_path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was added to, not replaced";
    EXPECT_EQ(store.LookupName("Dan"), PositionList{3});
}

TEST_F(SaveTest, AddedRecordToAFileWithoutWriteBitsFailsAndKeepsTheFile)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);  // Its mode bits refuse it, even for root.
    store.m_records.push_back(Student("Dan", 23, "Pune", "India", 3.0));
    EXPECT_EQ(store.SaveAppended(true), 0);
    EXPECT_TRUE(store.SaveFailure().Failed());
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kThree)));
    EXPECT_EQ(store.LookupName("Dan"), PositionList{3}) << "the indexes describe the records in memory";
}
