#include "EditJournal.h"
#include "FileState.h"
#include "RosterFixture.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

StudentRecord OddRecord(const std::string& name)
{
    StudentRecord r = Student(name, 19, "Iselin", "USA", 3.25);
    r.nReserved = -17;
    std::memset(r.szReserved1, 0xAB, sizeof r.szReserved1);
    std::memcpy(r.szName + 4, "left over", 9);
    return r;
}

const std::vector<StudentRecord> kThree = {OddRecord("Ann"), OddRecord("Ben"), OddRecord("Cat")};

class RecordInPlaceTest : public RosterFixture {
protected:
    std::string JournalPath() const { return (m_dir / ".students.bin.journal").string(); }
    bool JournalExists() const { return std::filesystem::exists(JournalPath()); }

    // Returns the journal an edit of the record at position writes before it touches the file.
    EditJournal::Entry EntryFor(std::size_t position, const StudentRecord& after) const
    {
        struct stat st;
        EXPECT_EQ(stat(m_path.c_str(), &st), 0);
        EditJournal::Entry entry;
        entry.device = st.st_dev;
        entry.inode = st.st_ino;
        entry.fileSize = static_cast<uint64_t>(st.st_size);
        entry.offset = position * sizeof(StudentRecord);
        std::memcpy(&entry.before, ReadFile().data() + entry.offset, sizeof(StudentRecord));
        entry.after = after;
        return entry;
    }
    void WriteJournal(const EditJournal::Entry& entry) const
    {
        StoreFailure failure;
        const Descriptor folder(open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(EditJournal::Write(folder.get(), EditJournal::NameFor("students.bin"), entry, failure)) << failure.reason;
    }
};

}  // namespace

TEST_F(RecordInPlaceTest, EditWritesTheOneRecordWhereItLies)
{
    WriteFile(Bytes(kThree));
    const ino_t inode = InodeOf(m_path);
    CStudentStore store(m_path);
    StudentRecord& edited = store.m_records[1];
    std::memcpy(edited.szName, "Bo", 3);  // The bytes after the new terminator stay.
    edited.nAge = 40;

    EXPECT_EQ(store.SaveRecord(1), 3);
    EXPECT_FALSE(store.SaveFailure().Failed()) << store.SaveFailure().reason;
    EXPECT_EQ(InodeOf(m_path), inode) << "written in place, not rewritten";
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records))) << "the bytes of the full rewrite";
    EXPECT_FALSE(JournalExists());

    // The file is still known to match, so an append and another edit stay in the same file.
    const StudentRecord dan = Student("Dan", 23, "Pune", "India", 3.0);
    store.m_records.push_back(dan);
    ASSERT_EQ(store.SaveAppended(false), 4);
    store.m_records[3].nAge = 24;
    EXPECT_EQ(store.SaveRecord(3), 4);
    EXPECT_EQ(InodeOf(m_path), inode);
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
}

// Whatever sits at the journal's name is replaced, never written through.
TEST_F(RecordInPlaceTest, EditNeverWritesThroughAFileAtTheJournalsName)
{
    WriteFile(Bytes(kThree));
    const std::string victim = (m_dir / "thesis.txt").string();
    WriteFileAt(victim, "my thesis");
    ASSERT_EQ(link(victim.c_str(), JournalPath().c_str()), 0);
    CStudentStore store(m_path);                                // A journal that is not one is discarded at start...
    ASSERT_EQ(link(victim.c_str(), JournalPath().c_str()), 0);  // ...so it is planted again.
    store.m_records[2].nAge = 60;
    EXPECT_EQ(store.SaveRecord(2), 3);
    EXPECT_EQ(ReadFileAt(victim), "my thesis");
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
    EXPECT_FALSE(JournalExists());
}

TEST_F(RecordInPlaceTest, EditRewritesAFileNotKnownToMatch)
{
    struct Case {
        const char* name;
        std::function<void()> disturb;
    };
    const Case cases[] = {
        {"trailing partial record", [this] { WriteFile(Bytes(kThree) + "xyz"); }},
        {"its mode changed",
         [this] {
             std::filesystem::permissions(m_path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Bytes(kThree));
        CStudentStore store(m_path);
        c.disturb();
        if (std::filesystem::exists(m_path) && ReadFile().size() % sizeof(StudentRecord) != 0)
            store.Load();
        store.m_records[0].nAge = 50;
        EXPECT_EQ(store.SaveRecord(0), 3);
        EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
        EXPECT_FALSE(JournalExists());
    }
}

namespace {

// Each case tells what a journal found at start is, and what the roster must hold after loading.
class JournalTest;

struct JournalCase {
    const char* name;
    // Makes the roster and the journal as a crash (or another program) left them.
    std::function<void(JournalTest&, const StudentRecord& edit)> leave;
    bool edited;  // When true the roster holds the edit afterwards; when false it is as it was.
};

void PrintTo(const JournalCase& c, std::ostream* out)
{
    *out << c.name;
}

StudentRecord Edit()
{
    StudentRecord r = kThree[1];
    std::memcpy(r.szName, "Bob Smith", 10);
    r.nAge = 44;
    r.dGPA = 1.25;
    return r;
}

class JournalTest : public RecordInPlaceTest, public ::testing::WithParamInterface<JournalCase> {
public:
    using RecordInPlaceTest::EntryFor;
    using RecordInPlaceTest::JournalPath;
    using RecordInPlaceTest::WriteJournal;
    using RosterFixture::m_path;
    using RosterFixture::ReadFile;
    using RosterFixture::ReadFileAt;
    using RosterFixture::WriteFile;
    using RosterFixture::WriteFileAt;
    void Overwrite(std::size_t at, const void* bytes, std::size_t size) const
    {
        std::string file = ReadFile();
        file.replace(at, size, static_cast<const char*>(bytes), size);
        WriteFile(file);
    }
};

std::vector<JournalCase> JournalCases()
{
    constexpr std::size_t kAt = sizeof(StudentRecord);  // The record at position 1 starts here.
    return {
        {"crash_before_the_in_place_write", [](JournalTest& t, auto& edit) { t.WriteJournal(t.EntryFor(1, edit)); }, true},
        {"torn_in_place_write",
         [](JournalTest& t, auto& edit) {
             t.WriteJournal(t.EntryFor(1, edit));
             t.Overwrite(kAt, &edit, 100);  // The first sector made it, and the rest did not.
         },
         true},
        {"crash_before_the_journal_was_removed",
         [](JournalTest& t, auto& edit) {
             t.WriteJournal(t.EntryFor(1, edit));
             t.Overwrite(kAt, &edit, sizeof edit);
         },
         true},
        {"torn_journal",
         [](JournalTest& t, auto& edit) {
             t.WriteJournal(t.EntryFor(1, edit));
             std::filesystem::resize_file(t.JournalPath(), EditJournal::kSize - 30);
         },
         false},
        {"journal_with_a_wrong_checksum",
         [](JournalTest& t, auto& edit) {
             t.WriteJournal(t.EntryFor(1, edit));
             std::string journal = t.ReadFileAt(t.JournalPath());
             journal[300] ^= 1;
             t.WriteFileAt(t.JournalPath(), journal);
         },
         false},
        {"journal_for_another_file",
         [](JournalTest& t, auto& edit) {
             const EditJournal::Entry entry = t.EntryFor(1, edit);
             // The same bytes go in a new file renamed over the old one, as a restore from a backup may do.
             const std::string copy = t.m_path + ".copy";
             t.WriteFileAt(copy, t.ReadFile());
             std::filesystem::rename(copy, t.m_path);
             t.WriteJournal(entry);
         },
         false},
        {"journal_for_a_shorter_file",
         [](JournalTest& t, auto& edit) {
             const EditJournal::Entry entry = t.EntryFor(1, edit);
             std::ofstream(t.m_path, std::ios::binary | std::ios::app) << std::string(sizeof(StudentRecord), 'n');
             t.WriteJournal(entry);
         },
         false},
        {"offset_that_wraps_round",
         [](JournalTest& t, auto& edit) {
             EditJournal::Entry entry = t.EntryFor(1, edit);
             // The offset is the last record's place below 2^64: a record's size added to it wraps
             // round to a small number.
             entry.offset = std::numeric_limits<uint64_t>::max() / sizeof(StudentRecord) * sizeof(StudentRecord);
             t.WriteJournal(entry);
         },
         false},
        {"record_changed_since",
         [](JournalTest& t, auto& edit) {
             t.WriteJournal(t.EntryFor(1, edit));
             const StudentRecord other = Student("Zed", 70, "Pune", "India", 0.5);
             t.Overwrite(kAt, &other, sizeof other);
         },
         false},
    };
}

}  // namespace

TEST_P(JournalTest, LoadCompletesAWholeJournalForThisFileAndDiscardsAnyOther)
{
    WriteFile(Bytes(kThree));
    const StudentRecord edit = Edit();
    GetParam().leave(*this, edit);
    const std::string left = ReadFile();
    std::string expected = left;
    if (GetParam().edited)
        expected.replace(sizeof(StudentRecord), sizeof edit, reinterpret_cast<const char*>(&edit), sizeof edit);

    CStudentStore store(m_path);
    EXPECT_FALSE(store.LoadFailure().Failed());
    EXPECT_TRUE(SameBytes(ReadFile(), expected));
    EXPECT_TRUE(SameBytes(Bytes(store.m_records), expected.substr(0, store.m_records.size() * sizeof edit)));
    EXPECT_FALSE(JournalExists());
    EXPECT_EQ(store.LookupName("Bob Smith").empty(), !GetParam().edited);

    // The file is known to match again, so the next edit goes in place.
    const ino_t inode = InodeOf(m_path);
    store.m_records[0].nAge = 1;
    EXPECT_EQ(store.SaveRecord(0), static_cast<int>(store.m_records.size()));
    EXPECT_EQ(InodeOf(m_path), inode);
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
}

INSTANTIATE_TEST_SUITE_P(Crashes, JournalTest, ::testing::ValuesIn(JournalCases()), ByName());

// A journal that cannot be written into the roster (the file is immutable, chattr
// +i) still shows its edit, and the journal stays until a save has the edit on disk.
TEST_F(RecordInPlaceTest, JournalThatCannotBeCompletedIsKeptAndItsEditShown)
{
    WriteFile(Bytes(kThree));
    const StudentRecord edit = Edit();
    WriteJournal(EntryFor(1, edit));
    if (!SetImmutable(m_path, true))
        GTEST_SKIP() << "chattr +i is not available here";
    CStudentStore store(m_path);
    SetImmutable(m_path, false);

    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kThree)));
    EXPECT_EQ(store.LookupName("Bob Smith"), PositionList{1});
    EXPECT_TRUE(JournalExists());

    store.m_records.push_back(Student("Dan", 23, "Pune", "India", 3.0));
    ASSERT_EQ(store.SaveAppended(true), 4) << "the file lacks the edit, so it is rewritten";
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
    EXPECT_EQ(std::memcmp(&store.m_records[1], &edit, sizeof edit), 0);
    EXPECT_FALSE(JournalExists());
}

namespace {

constexpr int kKillRecords = 8;

// Edit number n sets the record at n % kKillRecords to values made from n, so that
// a roster tells how many edits it holds.
StudentRecord EditNumber(int n)
{
    return Student("Edit " + std::to_string(n), n, "City " + std::to_string(n % 5), "Country " + std::to_string(n % 3), n / 64.0);
}

std::string RosterAfter(int edits)
{
    std::vector<StudentRecord> records;
    for (int p = 0; p < kKillRecords; ++p)
        records.push_back(EditNumber(p));
    for (int n = kKillRecords; n <= edits; ++n)
        records[n % kKillRecords] = EditNumber(n);
    return Bytes(records);
}

// Edits in a loop, writing the number of each edit to report once SaveRecord says it is saved.
[[noreturn]] void EditUntilKilled(const std::string& path, int report)
{
    CStudentStore store(path);
    int n = 0;
    for (const StudentRecord& r : store.m_records)
        n = std::max(n, r.nAge + 1);
    for (;; ++n) {
        store.m_records[static_cast<std::size_t>(n % kKillRecords)] = EditNumber(n);
        if (store.SaveRecord(n % kKillRecords) != kKillRecords || store.SaveFailure().Failed())
            std::_Exit(3);
        if (write(report, &n, sizeof n) != sizeof n)
            std::_Exit(4);
    }
}

}  // namespace

using KillDuringEditTest = RosterFixture;

// A child process edits the roster record by record and reports each edit saved;
// it is killed at a moment that varies from round to round, and the roster as the
// next start reads it must hold every edit reported, and at most one more.
TEST_F(KillDuringEditTest, AnEditReportedSavedSurvivesAKillAtAnyMoment)
{
    WriteFile(RosterAfter(kKillRecords - 1));
    int reported = kKillRecords - 1;
    std::mt19937 random(20261222);
    for (int round = 0; round < 40; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            EditUntilKilled(m_path, pipeFds[1]);
        }
        close(pipeFds[1]);
        // The first report tells that the child is editing; the kill comes some
        // way into an edit, or between two.
        int n;
        if (read(pipeFds[0], &n, sizeof n) == sizeof n)
            reported = n;
        usleep(static_cast<useconds_t>(random() % 4000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        while (read(pipeFds[0], &n, sizeof n) == sizeof n)
            reported = n;
        close(pipeFds[0]);

        CStudentStore next(m_path);  // The next start reads the roster here.
        ASSERT_FALSE(next.LoadFailure().Failed());
        const std::string roster = Bytes(next.m_records);
        ASSERT_TRUE(roster == RosterAfter(reported) || roster == RosterAfter(reported + 1))
            << "round " << round << ": not the roster after edit " << reported << " or the one after; ages " << [&] {
                   std::string ages;
                   for (const StudentRecord& r : next.m_records)
                       ages += std::to_string(r.nAge) + " ";
                   return ages;
               }();
        ASSERT_TRUE(SameBytes(ReadFile(), roster));
        if (roster == RosterAfter(reported + 1))
            ++reported;
    }
}
