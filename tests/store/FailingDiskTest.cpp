#include "FailingCalls.h"
#include "FileState.h"
#include "IndexCheck.h"
#include "RosterFixture.h"
#include "RosterHistory.h"
#include "SimulateStudents.h"
#include "TrashCheck.h"

#include <cerrno>
#include <functional>
#include <ostream>
#include <sys/stat.h>

namespace {

using failing_calls::Call;

const std::vector<StudentRecord> kThree = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.5),
                                           Student("Cat", 22, "Delhi", "India", 4.0)};
const StudentRecord kNew = Student("Dan", 23, "Pune", "India", 3.0);

class FailingDiskTest : public RosterFixture {
protected:
    void TearDown() override
    {
        failing_calls::DisarmAll();
        RosterFixture::TearDown();
    }
};

}  // namespace

// On Linux the pages of a failed writeback may be dropped while the next fsync
// succeeds, so after a failed sync only a rewrite makes the file whole again.
TEST_F(FailingDiskTest, FailedSyncOfAnAddMakesTheNextSaveRewriteTheFile)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    failing_calls::Arm(Call::FsyncOfAFile, EIO, 0, 1);
    EXPECT_FALSE(store.AppendRecords(&kNew, 1));
    EXPECT_EQ(store.SaveFailure().operation, "write the roster to disk");
    EXPECT_EQ(store.SaveFailure().reason, "Input/output error");

    const ino_t appendedTo = InodeOf(m_path);
    EXPECT_TRUE(store.AppendRecords(&kNew, 1));
    EXPECT_NE(InodeOf(m_path), appendedTo) << "rewritten, not appended to";
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
    EXPECT_EQ(store.m_records.size(), 5u);
}

// Until the folder is synced the rename may not survive a power cut.
TEST_F(FailingDiskTest, FailedFolderSyncAfterTheRenameIsAFailedSave)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    failing_calls::Arm(Call::FsyncOfAFolder, EIO, 0, 1);
    EXPECT_FALSE(store.EraseRecord(0));
    EXPECT_EQ(store.SaveFailure().operation, "write the roster to disk");

    const ino_t renamedIn = InodeOf(m_path);
    EXPECT_TRUE(store.AppendRecords(&kNew, 1));
    EXPECT_NE(InodeOf(m_path), renamedIn) << "rewritten, not appended to";
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
}

TEST_F(FailingDiskTest, SaveThatCreatesTheDataFolderSyncsTheFoldersAboveIt)
{
    const std::string path = (m_dir / "new" / "sub" / "students.bin").string();
    CStudentStore store(path);
    ASSERT_TRUE(store.AppendRecords(&kNew, 1));
    const auto synced = failing_calls::SyncedFolders();
    for (const std::filesystem::path& folder : {m_dir, m_dir / "new", m_dir / "new" / "sub"})
        EXPECT_NE(std::find(synced.begin(), synced.end(), failing_calls::IdOf(folder)), synced.end())
            << folder << " was not synced";
}

// The in-place write failed to reach the disk: the edit is written whole into a new
// file instead, and the journal, which names the old file, goes.
TEST_F(FailingDiskTest, FailedSyncOfAnEditRewritesTheFile)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    const ino_t before = InodeOf(m_path);
    store.m_records[1] = kNew;
    failing_calls::Arm(Call::Fdatasync, EIO, 1, 1);  // The journal's sync passes, and the record's fails.
    EXPECT_EQ(store.SaveRecord(1), 3);
    EXPECT_FALSE(store.SaveFailure().Failed()) << store.SaveFailure().reason;
    EXPECT_NE(InodeOf(m_path), before);
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"students.bin"});
}

// Neither the in-place write nor the rewrite reached the disk: the user is told, and
// the journal, synced before the record was touched, brings the edit back at the
// next start.
TEST_F(FailingDiskTest, EditThatCouldNotBeSyncedAtAllComesBackFromTheJournal)
{
    WriteFile(Bytes(kThree));
    {
        CStudentStore store(m_path);
        store.m_records[1] = kNew;
        failing_calls::Arm(Call::Fdatasync, EIO, 1, -1);
        failing_calls::Arm(Call::FsyncOfAFile, EIO, 0, -1);
        EXPECT_EQ(store.SaveRecord(1), 0);
        EXPECT_TRUE(store.SaveFailure().Failed());
        failing_calls::DisarmAll();
    }
    CStudentStore next(m_path);
    EXPECT_EQ(next.LookupName("Dan"), PositionList{1});
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes({kThree[0], kNew, kThree[2]})));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"students.bin"});
}

// Nothing the store does after saving may read the file back: a read error there
// would lose students or mark the roster unreadable.
TEST_F(FailingDiskTest, SimulateKeepsItsStudentsWhenTheDiskCannotBeRead)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    failing_calls::Arm(Call::Read, EIO);
    SimulateStudents(store, 3);
    failing_calls::DisarmAll();
    EXPECT_EQ(store.m_records.size(), 253u);
    EXPECT_FALSE(store.LoadFailure().Failed());
    EXPECT_FALSE(store.SaveFailure().Failed()) << store.SaveFailure().reason;
    EXPECT_TRUE(IndexesMatchRecords(store));
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
}

// Delete All moves the old roster into the Trash (its info file synced first, then both Trash
// folders and the roster's); where that fails, the roster is emptied instead.
class DeleteAllTrashTest : public FailingDiskTest {
protected:
    void SetUp() override
    {
        EmptyTrash();
        // The folders are made beforehand, so that the folder syncs counted below are the
        // Trash's two and the roster's.
        std::filesystem::create_directories(TrashDir() / "files");
        std::filesystem::create_directories(TrashDir() / "info");
        WriteFile(Bytes(kThree));
    }
};

// A move that cannot be made durable is taken back: the roster is emptied as where the Trash
// cannot take it, and the Trash holds nothing of it.
TEST_F(DeleteAllTrashTest, AMoveThatCannotBeSyncedIsTakenBack)
{
    CStudentStore store(m_path);
    failing_calls::Arm(Call::FsyncOfAFolder, EIO, 0, 1);  // The first folder synced is Trash/files.
    EXPECT_TRUE(store.EraseAllRecords());
    EXPECT_EQ(ReadFile(), "");
    EXPECT_EQ(NamesIn(TrashDir() / "files"), std::vector<std::string>{});
    EXPECT_EQ(NamesIn(TrashDir() / "info"), std::vector<std::string>{});
}

// When a full disk cannot take the info file, Delete All goes on as it always did.
TEST_F(DeleteAllTrashTest, AnInfoFileThatCannotBeWrittenLeavesNothingInTheTrash)
{
    CStudentStore store(m_path);
    failing_calls::Arm(Call::FsyncOfAFile, ENOSPC, 0, 1);
    EXPECT_TRUE(store.EraseAllRecords());
    EXPECT_EQ(ReadFile(), "");
    EXPECT_EQ(NamesIn(TrashDir() / "files"), std::vector<std::string>{});
    EXPECT_EQ(NamesIn(TrashDir() / "info"), std::vector<std::string>{});
}

namespace {

struct FullDisk {
    const char* name;
    Call call;  // This call finds the disk full.
    std::function<bool(CStudentStore&)> change;
    const char* operation;
    const char* failedCall;
};

void PrintTo(const FullDisk& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<FullDisk> FullDisks()
{
    const auto add = [](CStudentStore& s) { return s.AppendRecords(&kNew, 1); };
    const auto edit = [](CStudentStore& s) { return s.ReplaceRecord(1, kNew); };
    const auto erase = [](CStudentStore& s) { return s.EraseRecord(0); };
    return {
        // An append or an edit in place that fails is followed by a rewrite, which fails alike.
        {"append", Call::Write, add, "write the roster", "write"},
        {"edit_in_place", Call::Write, edit, "write the roster", "write"},
        {"rewrite", Call::Write, erase, "write the roster", "write"},
        // A file system that allocates late finds the disk full only at the sync.
        {"append_synced", Call::FsyncOfAFile, add, "write the roster to disk", "fsync"},
        {"rewrite_synced", Call::FsyncOfAFile, erase, "write the roster to disk", "fsync"},
    };
}

class FullDiskTest : public FailingDiskTest, public ::testing::WithParamInterface<FullDisk> {};

}  // namespace

// The window and the tests tell a full disk from any other failure by its errno, not its text.
TEST_P(FullDiskTest, IsToldByItsCallAndErrno)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    failing_calls::Arm(GetParam().call, ENOSPC);
    EXPECT_FALSE(GetParam().change(store));
    const StoreFailure& failure = store.SaveFailure();
    EXPECT_EQ(failure.error, ENOSPC);
    EXPECT_EQ(failure.call, GetParam().failedCall);
    EXPECT_EQ(failure.operation, GetParam().operation);
    EXPECT_EQ(failure.reason, "No space left on device");
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(kThree)) || GetParam().call == Call::FsyncOfAFile);

    failing_calls::DisarmAll();
    EXPECT_EQ(store.Save(false), static_cast<int>(store.m_records.size()));
    EXPECT_EQ(store.SaveFailure().error, 0);
    EXPECT_EQ(store.SaveFailure().call, "");
}

INSTANTIATE_TEST_SUITE_P(Saves, FullDiskTest, ::testing::ValuesIn(FullDisks()), ByName());

TEST_F(FailingDiskTest, ABrokenDiskAndARefusedFileAreToldApartFromAFullOne)
{
    WriteFile(Bytes(kThree));
    CStudentStore store(m_path);
    failing_calls::Arm(Call::FsyncOfAFile, EIO, 0, 1);
    EXPECT_FALSE(store.AppendRecords(&kNew, 1));
    EXPECT_EQ(store.SaveFailure().error, EIO);
    EXPECT_EQ(store.SaveFailure().call, "fsync");

    // No call failed, because the store itself refuses a file without write bits.
    ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);
    EXPECT_FALSE(store.EraseRecord(0));
    EXPECT_EQ(store.SaveFailure().error, EACCES);
    EXPECT_EQ(store.SaveFailure().call, "");
}

// An import that takes the roster's place is all or nothing: whichever of its syncs fails,
// it is done whole, or the old roster is back in memory and in the file with nothing to undo.
TEST_F(FailingDiskTest, AnImportReplacingTheRosterThatCannotBeSavedPutsTheOldOneBack)
{
    const RecordArray imported{kNew, kNew};
    // The Trash cannot take the old roster, so that the erase saves an empty file as well.
    EmptyTrash();
    std::filesystem::create_directories(TrashDir() / "files");
    std::filesystem::permissions(TrashDir() / "files", std::filesystem::perms::all);
    int failed = 0;
    for (const int skip : {0, 1, 2, 3, 4, 5, 6}) {
        WriteFile(Bytes(kThree));
        CStudentStore store(m_path);
        RosterHistory history(store);
        failing_calls::Arm(Call::FsyncOfAFile, EIO, skip, 1);
        StoreFailure failure;
        const bool done = history.ImportReplacing(imported, failure);
        failing_calls::DisarmAll();
        const auto& expected = done ? Bytes(imported) : Bytes(kThree);
        EXPECT_TRUE(SameBytes(Bytes(store.m_records), expected)) << skip;
        EXPECT_TRUE(SameBytes(ReadFile(), expected)) << skip;
        EXPECT_EQ(history.NextUndo().has_value(), done) << skip;
        EXPECT_EQ(failure.Failed(), !done) << skip;
        EXPECT_TRUE(IndexesMatchRecords(store)) << skip;
        failed += !done;
    }
    EXPECT_GE(failed, 2);  // The erase's save failed, and the import's.
    EmptyTrash();
}

// Its Redo is all or nothing too, and says why when the roster stays as it was.
TEST_F(FailingDiskTest, ARedoneImportReplacingTheRosterThatCannotBeSavedSaysWhy)
{
    const RecordArray imported{kNew, kNew};
    // As above, the Trash cannot take the old roster, so that the erase saves a file too.
    EmptyTrash();
    std::filesystem::create_directories(TrashDir() / "files");
    std::filesystem::permissions(TrashDir() / "files", std::filesystem::perms::all);
    int refusals = 0;
    for (const int skip : {0, 1, 2, 3, 4, 5, 6}) {
        WriteFile(Bytes(kThree));
        CStudentStore store(m_path);
        RosterHistory history(store);
        StoreFailure failure;
        ASSERT_TRUE(history.ImportReplacing(imported, failure));
        ASSERT_TRUE(history.Undo());
        failing_calls::Arm(Call::FsyncOfAFile, EIO, skip, 1);
        StoreFailure refused;
        const bool done = history.Redo(&refused);
        failing_calls::DisarmAll();
        const auto& expected = done ? Bytes(imported) : Bytes(kThree);
        EXPECT_TRUE(SameBytes(Bytes(store.m_records), expected)) << skip;
        EXPECT_TRUE(SameBytes(ReadFile(), expected)) << skip;
        EXPECT_EQ(refused.Failed(), !done) << skip;
        EXPECT_EQ(refused.error, done ? 0 : EIO) << skip;
        EXPECT_EQ(history.NextRedo().has_value(), !done) << skip;
        EXPECT_TRUE(IndexesMatchRecords(store)) << skip;
        refusals += !done;
    }
    EXPECT_GE(refusals, 2);  // The erase's save was refused, and the import's.
    EmptyTrash();
}
