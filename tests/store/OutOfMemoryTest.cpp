// These test the indexes when memory runs out while they are built: this program replaces the
// global operator new so that large allocations can be made to fail on demand.
#include "FailingAllocations.h"
#include "RosterFixture.h"

#include "PosixFile.h"
#include "StudentCsv.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using failing_allocations::FailingLargeAllocations;

using OutOfMemoryTest = RosterFixture;

TEST_F(OutOfMemoryTest, IndexesABuildCouldNotFinishAreBuiltAgainByTheNextChange)
{
    // The roster is large enough for the build to use its threads and allocations far larger than any other.
    const std::vector<StudentRecord> records = ManyStudents(60'000);
    WriteFile(Bytes(records));
    CStudentStore store(m_path);
    {
        const FailingLargeAllocations failing(100'000);
        store.RebuildIndexes();
    }
    EXPECT_TRUE(store.LookupName("N7").empty()) << "no index rather than a wrong one";

    const StudentRecord added = Student("N7", 3, "Delhi", "India", 4.0);
    ASSERT_TRUE(store.AppendRecords(&added, 1));
    EXPECT_EQ(store.LookupName("N7"), (PositionList{7, 60'000}));
    EXPECT_EQ(store.LookupAge(3).size(), std::size_t{6667 + 1}) << "the students of age 3 and the new one";
}

// The CSV import and export, whatever the file, keep to pieces of a megabyte or so beside the
// students, and a failed allocation is told, never the end of the program.
TEST_F(OutOfMemoryTest, ACsvFileWithAHugeFieldIsReadInPieces)
{
    const std::string csv = (m_dir / "huge-field.csv").string();
    ASSERT_TRUE(RosterFolder::WriteFileAt(csv, "Name,Age,City,Country,GPA\nA,"));
    {
        Descriptor fd(::open(csv.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_EQ(::ftruncate(fd.get(), off_t{512} << 20), 0);  // It makes a field of 512 MiB of zero bytes, sparse.
    }
    StudentCsvImport read;
    {
        const FailingLargeAllocations failing(8 << 20);
        read = ReadStudentCsvFile(csv);
    }
    EXPECT_EQ(read.unreadable, "");
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].reason, "2 fields where the first line has 5");
}

TEST_F(OutOfMemoryTest, ACsvImportOrExportThatRunsOutOfMemoryIsToldAndChangesNothing)
{
    const std::vector<StudentRecord> students = ManyStudents(100'000);
    const std::string csv = (m_dir / "many.csv").string();
    StoreFailure failure;
    ASSERT_TRUE(ReplaceFileWithStudents(
        csv, students.size(), [&](std::size_t i) -> const StudentRecord& { return students[i]; }, failure));
    const std::string written = RosterFolder::ReadFileAt(csv);
    {
        const FailingLargeAllocations failing(2 << 20);  // The limit lies above a piece and below the students.
        const StudentCsvImport read = ReadStudentCsvFile(csv);
        EXPECT_EQ(read.unreadable, "there was not enough memory to read \"" + csv + "\"");
        EXPECT_TRUE(read.students.empty());
    }
    {
        const FailingLargeAllocations failing(512 << 10);  // The limit lies below a piece.
        EXPECT_FALSE(ReplaceFileWithStudents(
            csv, students.size(), [&](std::size_t i) -> const StudentRecord& { return students[i]; }, failure));
    }
    EXPECT_EQ(failure.reason, "there was not enough memory");
    EXPECT_EQ(RosterFolder::ReadFileAt(csv), written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);  // No file is left beside it.
    EXPECT_EQ(ReadStudentCsvFile(csv).students.size(), students.size());
}
