// These test what the next start makes of a change that a crash stopped part-way: an append of
// many records is all or nothing, and a journal or note that cannot be acted on leaves the
// roster alone for the run and stays for a start that can. The disk fails through the
// failing-calls seam, or the start runs as the user nobody, since root reads any file whatever
// its mode.
#include "AppendNote.h"
#include "AsNobody.h"
#include "EditJournal.h"
#include "FailingCalls.h"
#include "FileState.h"
#include "RosterFixture.h"
#include "SimulateStudents.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using failing_calls::Call;

const std::vector<StudentRecord> kThree = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.5),
                                           Student("Cat", 22, "Delhi", "India", 4.0)};
const StudentRecord kNew = Student("Dan", 23, "Pune", "India", 3.0);
const StudentRecord kEdited = Student("Bob Smith", 44, "Oslo", "Norway", 1.25);

class UnfinishedChangeTest : public RosterFixture {
public:
    void TearDown() override { failing_calls::DisarmAll(); }

    std::string Beside(const std::string& name) const { return (m_dir / name).string(); }
    Descriptor Folder() const { return Descriptor(::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

    // Leaves the journal an edit of the record at position 1 writes before it touches the file.
    void LeaveEditJournal() const
    {
        struct stat st;
        ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
        EditJournal::Entry entry{static_cast<uint64_t>(st.st_dev),
                                 static_cast<uint64_t>(st.st_ino),
                                 static_cast<uint64_t>(st.st_size),
                                 sizeof(StudentRecord),
                                 kThree[1],
                                 kEdited};
        StoreFailure failure;
        ASSERT_TRUE(EditJournal::Write(Folder().get(), EditJournal::NameFor("students.bin"), entry, failure));
    }
    // Leaves the note of an append of two records to kThree, and the first one and a half of them.
    void LeaveUnfinishedAppend() const
    {
        struct stat st;
        ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
        const std::string batch = Bytes({kNew, kEdited});
        AppendNote::Entry note{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                               static_cast<uint64_t>(st.st_size), batch.size(),
                               CheckedFile::Checksum(batch.data(), batch.size())};
        StoreFailure failure;
        ASSERT_TRUE(AppendNote::Write(Folder().get(), AppendNote::NameFor("students.bin"), note, failure));
        WriteFile(Bytes(kThree) + batch.substr(0, 264));
    }
};

}  // namespace

// A child process runs Simulate again and again on a slow disk, which takes each write in
// parts, and is killed at a moment that varies from round to round: the next start must find
// each batch of 250 whole or none of it.
TEST_F(UnfinishedChangeTest, AKillDuringSimulateLeavesAllOrNoneOfItsStudents)
{
    WriteFile(Bytes(kThree));
    std::mt19937 random(20261225);
    int cutShort = 0;
    for (int round = 0; round < 30; ++round) {
        int loaded[2];
        ASSERT_EQ(pipe(loaded), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(loaded[0]);
            CStudentStore store(m_path);
            if (write(loaded[1], "", 1) != 1)
                std::_Exit(3);
            failing_calls::SlowWrites(4096, 300);
            for (uint32_t seed = 1;; ++seed) {
                SimulateStudents(store, seed);
                if (store.SaveFailure().Failed())
                    std::_Exit(4);
            }
        }
        close(loaded[1]);
        char byte;
        ASSERT_EQ(read(loaded[0], &byte, 1), 1);
        close(loaded[0]);
        usleep(static_cast<useconds_t>(random() % 8000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        if (std::filesystem::exists(Beside(".students.bin.append")))
            ++cutShort;

        CStudentStore next(m_path);  // The next start reads the roster here.
        ASSERT_FALSE(next.LoadFailure().Failed()) << next.LoadFailure().reason;
        ASSERT_EQ((next.m_records.size() - kThree.size()) % kSimulatedStudents, 0u)
            << "round " << round << ": " << next.m_records.size() << " students";
        ASSERT_TRUE(SameBytes(Bytes(next.m_records).substr(0, Bytes(kThree).size()), Bytes(kThree)));
        ASSERT_TRUE(SameBytes(ReadFile(), Bytes(next.m_records)));
        ASSERT_FALSE(std::filesystem::exists(Beside(".students.bin.append")));
    }
    EXPECT_GT(cutShort, 0) << "no kill came during an append";
}

// A journal the user may not read (EACCES: it is root's, mode 0600) leaves the roster alone.
// Root reads any file, so the start runs as the user nobody.
TEST_F(UnfinishedChangeTest, AJournalTheUserMayNotReadLeavesTheRosterAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as the user nobody";
    WriteFile(Bytes(kThree));
    LeaveEditJournal();  // The journal has mode 0600 and belongs to root.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0711), 0);
    const std::string journal = Beside(".students.bin.journal");
    const FileState roster = StateOf(m_path);
    const FileState left = StateOf(journal);
    EXPECT_TRUE(AsNobody([&] {
        CStudentStore store(m_path);
        return store.LoadFailure().reason.find("could not be read (Permission denied)") != std::string::npos &&
               store.m_records.empty() && !store.AppendRecords(&kNew, 1);
    }));
    EXPECT_TRUE(StateOf(m_path) == roster);
    EXPECT_TRUE(StateOf(journal) == left);
}

namespace {

struct LeftAlone {
    const char* name;
    std::function<void(UnfinishedChangeTest&)> leave;  // This leaves the roster and what a crash left beside it.
    const char* left;                                  // This names the journal or note.
    std::function<void()> fail;                        // This makes something go wrong at the next start.
    const char* why;                                   // The reason the window shows holds this.
    std::vector<StudentRecord> finished;               // A start that can finish the change leaves this roster.
};

void PrintTo(const LeftAlone& c, std::ostream* os)
{
    *os << c.name;
}

class LeftAloneTest : public UnfinishedChangeTest, public ::testing::WithParamInterface<LeftAlone> {};

}  // namespace

TEST_P(LeftAloneTest, LeavesTheRosterAndWhatTellsOfTheChangeAsTheyWere)
{
    WriteFile(Bytes(kThree));
    GetParam().leave(*this);
    const std::string left = Beside(GetParam().left);
    const FileState roster = StateOf(m_path);
    const FileState leftBefore = StateOf(left);
    ASSERT_TRUE(leftBefore.exists);
    {
        GetParam().fail();
        CStudentStore store(m_path);
        failing_calls::DisarmAll();
        EXPECT_TRUE(store.LoadFailure().Failed());
        EXPECT_NE(store.LoadFailure().reason.find(GetParam().why), std::string::npos) << store.LoadFailure().reason;
        EXPECT_TRUE(store.m_records.empty());
        EXPECT_FALSE(store.AppendRecords(&kNew, 1)) << "saved over a roster it could not check";
    }
    EXPECT_TRUE(StateOf(m_path) == roster) << "the roster was changed";
    EXPECT_TRUE(StateOf(left) == leftBefore) << GetParam().left << " was changed or removed";

    CStudentStore next(m_path);  // A start that can read them finishes the change.
    EXPECT_FALSE(next.LoadFailure().Failed()) << next.LoadFailure().reason;
    EXPECT_TRUE(SameBytes(Bytes(next.m_records), Bytes(GetParam().finished)));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(GetParam().finished)));
    EXPECT_FALSE(std::filesystem::exists(left));
}

INSTANTIATE_TEST_SUITE_P(Failures, LeftAloneTest,
                         ::testing::Values(LeftAlone{"EditJournalUnreadable",
                                                     [](auto& test) { test.LeaveEditJournal(); },
                                                     ".students.bin.journal",
                                                     [] { failing_calls::Arm(Call::Read, EIO, 0, 1); },
                                                     "could not be read (Input/output error)",
                                                     {kThree[0], kEdited, kThree[2]}},
                                           LeftAlone{"EditReplayCannotReadTheRoster",
                                                     [](auto& test) { test.LeaveEditJournal(); },
                                                     ".students.bin.journal",
                                                     [] { failing_calls::Arm(Call::Read, EIO, 1, 1); },
                                                     "could not be read in the roster (Input/output error)",
                                                     {kThree[0], kEdited, kThree[2]}},
                                           LeftAlone{"AppendNoteUnreadable", [](auto& test) { test.LeaveUnfinishedAppend(); },
                                                     ".students.bin.append", [] { failing_calls::Arm(Call::Read, EIO, 0, 1); },
                                                     "could not be read (Input/output error)", kThree}),
                         ByName());
