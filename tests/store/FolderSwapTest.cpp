// Another user who gains a hand in a folder above the roster after the start cannot redirect
// a save: every save goes to the folder found at the start. Root ignores permissions, so the
// other user is the unprivileged user nobody, in a child process.
#include "AsNobody.h"
#include "FileState.h"
#include "RosterFixture.h"
#include "SimulateStudents.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<StudentRecord> kThree = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Oslo", "Norway", 2.5),
                                           Student("Cat", 22, "Lima", "Peru", 4.0)};

struct SwapCase {
    const char* name;
    // The other user puts this at students.bin in the folder they put in the roster's folder's
    // place; victim is a file of ours elsewhere.
    std::function<bool(const fs::path& planted, const fs::path& victim)> plant;
};

void PrintTo(const SwapCase& c, std::ostream* os)
{
    *os << c.name;
}

struct Command {
    const char* name;
    std::function<void(CStudentStore&)> run;
};

class FolderSwapTest : public RosterFixture, public ::testing::WithParamInterface<SwapCase> {};

}  // namespace

TEST_P(FolderSwapTest, SavesGoToTheFolderFoundAtTheStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as the user nobody";
    const fs::path share = m_dir / "share";
    const fs::path folder = share / "quillmere";
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    const fs::path victim = m_dir / "thesis.txt";
    WriteFileAt(victim, "my thesis, three years of it");
    WriteFileAt(folder / "students.bin", Bytes(kThree));
    CStudentStore store((folder / "students.bin").string());
    ASSERT_EQ(store.m_records.size(), 3u);
    ASSERT_FALSE(store.LoadFailure().Failed()) << store.LoadFailure().reason;

    // Later the folder above becomes open to all, and another user swaps the roster's folder.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(share.c_str(), 0777), 0);
    const fs::path moved = share / "moved-away";
    ASSERT_TRUE(AsNobody([&] {
        return ::rename(folder.c_str(), moved.c_str()) == 0 && ::mkdir(folder.c_str(), 0777) == 0 &&
               GetParam().plant(folder / "students.bin", victim);
    }));
    const FileState victimBefore = StateOf(victim);
    const FileState plantedBefore = StateOf(folder / "students.bin");

    const Command commands[] = {
        {"Simulate (an append)", [](CStudentStore& s) { SimulateStudents(s, 7); }},
        {"Edit (in place, through the journal)",
         [](CStudentStore& s) { s.ReplaceRecord(1, Student("Bea", 30, "Rome", "Italy", 3.0)); }},
        {"Delete (a new file renamed in)", [](CStudentStore& s) { s.EraseRecord(0); }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        command.run(store);
        EXPECT_FALSE(store.SaveFailure().Failed()) << store.SaveFailure().reason;
        EXPECT_TRUE(StateOf(victim) == victimBefore) << "the victim's file was changed";
        EXPECT_TRUE(StateOf(folder / "students.bin") == plantedBefore) << "the planted file was changed";
        EXPECT_TRUE(SameBytes(ReadFileAt((moved / "students.bin").string()), Bytes(store.m_records)));
    }
    auto entries = std::vector<std::string>();
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"students.bin"}) << "nothing of ours went into their folder";
}

INSTANTIATE_TEST_SUITE_P(Plants, FolderSwapTest,
                         ::testing::Values(SwapCase{"LinkToAFileOfTheVictim",
                                                    [](const fs::path& planted, const fs::path& victim) {
                                                        return ::symlink(victim.c_str(), planted.c_str()) == 0;
                                                    }},
                                           SwapCase{"RosterAnyoneCanRead",
                                                    [](const fs::path& planted, const fs::path&) {
                                                        return RosterFolder::WriteFileAt(planted.string(), "") &&
                                                               ::chmod(planted.c_str(), 0666) == 0;
                                                    }}),
                         ByName());
