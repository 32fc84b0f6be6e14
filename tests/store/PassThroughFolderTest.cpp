// These test a roster folder that may only be passed through (write and search, no read), or
// that could not be read for a moment at start: the folder is then held open for its path
// alone, and every save must still be told as it went.
#include "AsNobody.h"
#include "RosterFixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::vector<StudentRecord> kThree = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.5),
                                           Student("Cat", 22, "Delhi", "India", 4.0)};
const StudentRecord kNew = Student("Dan", 23, "Pune", "India", 3.0);

struct Folder {
    const char* name;
    mode_t atStart;
    mode_t whileSaving;
};

void PrintTo(const Folder& f, std::ostream* out)
{
    *out << f.name;
}

class PassThroughFolderTest : public RosterFixture, public ::testing::WithParamInterface<Folder> {};

}  // namespace

TEST_P(PassThroughFolderTest, ASaveThatSucceededIsToldAsSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as the user nobody";
    const std::filesystem::path folder = m_dir / "quillmere";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "students.bin").string();
    WriteFileAt(path, Bytes(kThree));
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(folder.c_str(), GetParam().atStart), 0);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0711), 0);

    // The test runs as nobody, for whom the folder's mode counts; the exit code tells what went wrong.
    const Folder mode = GetParam();
    EXPECT_TRUE(AsNobody([&] {
        CStudentStore store(path);
        if (store.m_records.size() != 3 || store.LoadFailure().Failed())
            return false;
        ::chmod(folder.c_str(), mode.whileSaving);
        const StudentRecord two[] = {kNew, kNew};
        return store.AppendRecords(&kNew, 1) && store.AppendRecords(two, 2) && store.ReplaceRecord(0, kNew) &&
               store.EraseRecord(1) && store.EraseLastRecords(1) && !store.HasUnsavedChanges() && !store.FileChangedOutside();
    }));
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    EXPECT_TRUE(SameBytes(ReadFileAt(path), Bytes({kNew, kThree[2], kNew, kNew})));
}

INSTANTIATE_TEST_SUITE_P(Modes, PassThroughFolderTest,
                         ::testing::Values(Folder{"write_and_search_only", 0300, 0300},
                                           Folder{"unreadable_for_a_moment_at_start", 0300, 0700}),
                         ByName());
