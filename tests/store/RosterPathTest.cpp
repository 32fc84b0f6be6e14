#include "RosterFixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const std::vector<StudentRecord> kTwo = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.5)};

// Each case puts something at the roster's path that is not a roster file. Each runs in a child
// process with an alarm, so that a loader that blocks or reads for ever fails the test instead of
// hanging it.
struct NotARoster {
    const char* name;
    std::function<void(const std::string& path)> make;
};

std::vector<NotARoster> NotRosters()
{
    return {
        {"fifo_no_one_writes", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"symlink_to_dev_zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        {"folder", [](const std::string& p) { ASSERT_TRUE(std::filesystem::create_directory(p)); }},
    };
}

void PrintTo(const NotARoster& c, std::ostream* out)
{
    *out << c.name;
}

class NotARosterTest : public RosterFixture, public ::testing::WithParamInterface<NotARoster> {};

}  // namespace

TEST_P(NotARosterTest, IsToldAsALoadFailureAndNeverReplaced)
{
    GetParam().make(m_path);
    EXPECT_EXIT(
        {
            alarm(10);
            CStudentStore store(m_path);
            if (store.LoadFailure().reason != "it is not a regular file" || !store.m_records.empty())
                std::_Exit(11);
            store.m_records.assign(kTwo.begin(), kTwo.end());
            if (store.Save(true) != 0 || !store.SaveFailure().Failed())
                std::_Exit(12);
            if (store.AppendRecords(kTwo.data(), 1) || store.m_records.size() != 3)
                std::_Exit(13);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat st;
    ASSERT_EQ(lstat(m_path.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "the thing at the roster's path is still what it was";
}

INSTANTIATE_TEST_SUITE_P(Paths, NotARosterTest, ::testing::ValuesIn(NotRosters()), ByName());

using RosterPathTest = RosterFixture;

// With a file size limit below the roster's size, the write must fail and be told, not kill the
// program with SIGXFSZ (the child starts with the signal's default action).
TEST_F(RosterPathTest, SaveBeyondTheFileSizeLimitFailsAndIsTold)
{
    WriteFile(Bytes(kTwo));
    const std::string before = ReadFile();
    // The child is started afresh, with its own folder, and checks the file itself: the store
    // ignores the signal once a process, and a forked child of a run that has saved before
    // would inherit that as done.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            CStudentStore store(m_path);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 2 * sizeof(StudentRecord) + 10;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                std::_Exit(10);
            if (store.AppendRecords(kTwo.data(), kTwo.size()))  // It appends, then rewrites, and both are too big.
                std::_Exit(11);
            if (store.SaveFailure().reason != "File too large")
                std::_Exit(12);
            if (store.Save(true) != 0 || store.SaveFailure().reason != "File too large")
                std::_Exit(13);
            if (store.m_records.size() != 4)
                std::_Exit(14);
            if (!SameBytes(ReadFile(), before))
                std::_Exit(15);
            // No partial file is left.
            std::_Exit(DirectoryEntries() == std::vector<std::string>{"students.bin"} ? 0 : 16);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Every way the file is saved removes what a crash during an earlier save left.
struct SavePath {
    const char* name;
    std::function<void(CStudentStore&)> save;
};

std::vector<SavePath> SavePaths()
{
    static const StudentRecord added = Student("Cat", 22, "Pune", "India", 4.0);
    return {
        {"load", [](CStudentStore& s) { s.Load(); }},
        {"rewrite", [](CStudentStore& s) { s.EraseRecord(0); }},
        {"append", [](CStudentStore& s) { s.AppendRecords(&added, 1); }},
        {"record_in_place", [](CStudentStore& s) { s.ReplaceRecord(1, added); }},
    };
}

void PrintTo(const SavePath& c, std::ostream* out)
{
    *out << c.name;
}

class LeftoverTest : public RosterFixture, public ::testing::WithParamInterface<SavePath> {};

}  // namespace

TEST_P(LeftoverTest, IsRemoved)
{
    WriteFile(Bytes(kTwo));
    CStudentStore store(m_path);
    WriteFileAt((m_dir / ".students.bin.tmp-Ab3xYz").string(), std::string(100'000, 'x'));
    WriteFileAt((m_dir / "notes.txt").string(), "mine");
    GetParam().save(store);
    EXPECT_FALSE(store.SaveFailure().Failed()) << store.SaveFailure().reason;
    auto entries = DirectoryEntries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"notes.txt", "students.bin"}));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
}

INSTANTIATE_TEST_SUITE_P(Saves, LeftoverTest, ::testing::ValuesIn(SavePaths()), ByName());

namespace {

std::size_t OpenDeletedFiles()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.size() > 10 && target.compare(target.size() - 10, 10, " (deleted)") == 0)
            ++count;
    }
    return count;
}

}  // namespace

// The old file of a big roster is let go off the caller's thread: it must still be
// let go, and the new file be whole at once.
TEST_F(RosterPathTest, RewriteOfABigRosterFreesTheOldFile)
{
    std::vector<StudentRecord> many(120'000, Student("Ann", 20, "Pune", "India", 3.5));  // The roster takes over 16 MB.
    WriteFile(Bytes(many));
    CStudentStore store(m_path);
    ASSERT_EQ(store.m_records.size(), many.size());
    ASSERT_TRUE(store.EraseRecord(5));
    EXPECT_EQ(ReadFile().size(), (many.size() - 1) * sizeof(StudentRecord));
    ASSERT_TRUE(store.EraseRecord(5));
    EXPECT_EQ(CStudentStore(m_path).m_records.size(), many.size() - 2);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (OpenDeletedFiles() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(OpenDeletedFiles(), 0u) << "a replaced roster is still held open";
}
