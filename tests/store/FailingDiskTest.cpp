#include "FailingCalls.h"
#include "FileState.h"
#include "IndexCheck.h"
#include "RosterFixture.h"
#include "SimulateStudents.h"
#include "TrashCheck.h"

#include <cerrno>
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
    failing_calls::Arm(Call::Fdatasync, EIO, 1, 1);  // the journal's sync passes, the record's fails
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
        // made beforehand, so that the folder syncs counted below are the Trash's two and the roster's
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
    failing_calls::Arm(Call::FsyncOfAFolder, EIO, 0, 1);  // Trash/files
    EXPECT_TRUE(store.EraseAllRecords());
    EXPECT_EQ(ReadFile(), "");
    EXPECT_EQ(NamesIn(TrashDir() / "files"), std::vector<std::string>{});
    EXPECT_EQ(NamesIn(TrashDir() / "info"), std::vector<std::string>{});
}

// A full disk that cannot take the info file: Delete All goes on as it always did.
TEST_F(DeleteAllTrashTest, AnInfoFileThatCannotBeWrittenLeavesNothingInTheTrash)
{
    CStudentStore store(m_path);
    failing_calls::Arm(Call::FsyncOfAFile, ENOSPC, 0, 1);
    EXPECT_TRUE(store.EraseAllRecords());
    EXPECT_EQ(ReadFile(), "");
    EXPECT_EQ(NamesIn(TrashDir() / "files"), std::vector<std::string>{});
    EXPECT_EQ(NamesIn(TrashDir() / "info"), std::vector<std::string>{});
}
