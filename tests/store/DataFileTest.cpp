/*
 * Checks that the store loads and saves a roster file as raw StudentRecord bytes, and that its
 * path and permissions come out as expected. Most tests write chosen bytes to the fixture's
 * m_path, open a CStudentStore on it and compare the records, the return value or the file
 * afterwards. Several push straight into m_records, which leaves the file as it was until Save is
 * called.
 */
#include "DataFilePath.h"
#include "RosterFixture.h"

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Fills the bytes that no field's text shows: the reserved ones and those behind the terminators.
// "Bob" ends at index 3 and "Iselin" at 6, so the extra bytes start at 4 and 7. A save that
// rebuilt its records from their texts would lose them.
StudentRecord OddBytesRecord()
{
    StudentRecord r = Student("Bob", 19, "Iselin", "USA", 3.25);
    r.nReserved = -17;
    std::memset(r.szReserved1, 0xAB, sizeof r.szReserved1);
    std::memset(r.szReserved2, 0x01, sizeof r.szReserved2);
    std::memcpy(r.szName + 4, "left over", 9);  // These bytes come after the terminator.
    std::memcpy(r.szCity + 7, "\xff\xfe", 2);
    return r;
}

// `bytes` may be at most 32 long. With 31 a zero is left as terminator; with exactly 32 there is
// none.
StudentRecord WithBytes(StudentRecord r, char (StudentRecord::*field)[32], const std::string& bytes)
{
    std::memset(r.*field, 0, 32);
    std::memcpy(r.*field, bytes.data(), bytes.size());
    return r;
}

// `records` counts the whole records in `bytes`; a part of one at the end does not count.
struct FileCase {
    const char* name;
    std::string bytes;
    std::size_t records;
};

std::vector<FileCase> FileCases()
{
    const std::string one = Bytes({Student("Ann", 20, "Pune", "India", 3.5)});
    const StudentRecord plain = Student("Cy", 0, "Pune", "India", 0.0);
    return {
        {"empty", "", 0},
        {"shorter_than_a_record", std::string(175, '\x5a'), 0},
        {"one_record", one, 1},
        {"one_record_and_a_stray_byte", one + "x", 1},
        {"three_records",
         Bytes({Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.0),
                Student("Cat", 22, "Pune", "India", 4.0)}),
         3},
        {"reserved_and_trailing_bytes", Bytes({OddBytesRecord(), OddBytesRecord()}), 2},
        {"name_of_31_bytes", Bytes({WithBytes(plain, &StudentRecord::szName, std::string(31, 'N'))}), 1},
        {"texts_without_terminator",
         Bytes({WithBytes(WithBytes(plain, &StudentRecord::szName, std::string(32, 'N')), &StudentRecord::szCity,
                          std::string(32, 'C'))}),
         1},
        {"values_out_of_range",
         Bytes({Student("Old", -5, "Pune", "India", 7.5), Student("Neg", 150, "Pune", "India", -0.0),
                Student("NaN", 1, "Pune", "India", std::nan(""))}),
         3},
    };
}

class DataFileTest : public RosterFixture, public ::testing::WithParamInterface<FileCase> {};

}  // namespace

TEST_P(DataFileTest, LoadsWholeRecordsAndWritesThemBackByteForByte)
{
    const FileCase& c = GetParam();
    WriteFile(c.bytes);
    // Leaves out the incomplete tail, which is neither loaded nor written back: for one record and
    // a stray "x", the file has lost the "x" after the first save.
    const std::string whole = c.bytes.substr(0, c.records * sizeof(StudentRecord));

    // The constructor has already read the file, so the records can be checked without a call to
    // Load.
    CStudentStore store(m_path);
    ASSERT_EQ(store.m_records.size(), c.records);
    // Bytes are compared, not values, because NaN is unequal to itself and -0.0 equals 0.0.
    EXPECT_TRUE(SameBytes(Bytes(store.m_records), whole));
    EXPECT_FALSE(store.LoadFailure().Failed());

    // Repeated saves would show a change that builds up from one to the next.
    for (int cycle = 0; cycle < 3; ++cycle) {
        EXPECT_EQ(store.Save(true), static_cast<int>(c.records));
        EXPECT_FALSE(store.SaveFailure().Failed()) << store.SaveFailure().reason;
        EXPECT_TRUE(SameBytes(ReadFile(), whole)) << "after save " << cycle;
        EXPECT_TRUE(SameBytes(Bytes(store.m_records), whole));
    }
    EXPECT_EQ(CStudentStore(m_path).Load(), static_cast<int>(c.records));
}

INSTANTIATE_TEST_SUITE_P(Files, DataFileTest, ::testing::ValuesIn(FileCases()), ByName());

using RosterFileTest = RosterFixture;

// Neither the constructor nor Load treats a missing file as a failure, and neither makes one.
TEST_F(RosterFileTest, MissingFileIsAnEmptyRosterAndIsNotCreatedByReading)
{
    CStudentStore store(m_path);
    EXPECT_EQ(store.Load(), 0);
    EXPECT_TRUE(store.m_records.empty());
    EXPECT_TRUE(store.Ages().empty() && store.Gpas().empty() && store.Names().empty() && store.Cities().empty() &&
                store.Countries().empty());
    EXPECT_FALSE(store.LoadFailure().Failed());
    EXPECT_FALSE(FileExists());
}

TEST_F(RosterFileTest, LoadThatOpensTheFileDiscardsUnsavedRecords)
{
    WriteFile(Bytes({Student("Ann", 20, "Pune", "India", 3.5)}));
    CStudentStore store(m_path);
    store.m_records.push_back(Student("Unsaved", 30, "Pune", "India", 1.0));
    EXPECT_EQ(store.Load(), 1);
    EXPECT_EQ(FieldText(store.m_records[0].szName), "Ann");
}

// A result of 0 does not mean that the store is empty: with the file gone, Load leaves the records
// and indexes alone, where Reload would clear them.
TEST_F(RosterFileTest, LoadOfAVanishedFileKeepsRecordsAndIndexes)
{
    WriteFile(Bytes({Student("Ann", 20, "Pune", "India", 3.5)}));
    CStudentStore store(m_path);
    std::filesystem::remove(m_path);
    EXPECT_EQ(store.Load(), 0);
    EXPECT_EQ(store.m_records.size(), 1u);
    EXPECT_EQ(store.LookupName("Ann"), PositionList{0});
}

// A field's text ends at its terminator or after 32 bytes, whichever comes first, and the name
// index uses that same text as its key. A key of 33 characters therefore finds nothing.
TEST_F(RosterFileTest, TextWithoutTerminatorIsAllThirtyTwoBytes)
{
    StudentRecord r = Student("", 1, "Pune", "India", 1.0);
    std::memset(r.szName, 'Z', 32);
    r.szReserved1[0] = 'X';  // The byte right after the field must not become part of it.
    WriteFile(Bytes({r}));
    CStudentStore store(m_path);
    EXPECT_EQ(FieldText(store.m_records[0].szName), std::string(32, 'Z'));
    EXPECT_EQ(store.LookupName(std::string(32, 'Z')), PositionList{0});
    EXPECT_TRUE(store.LookupName(std::string(32, 'Z') + "X").empty());
}

// Two levels of folders are missing, and each must come out as 0700. The mask 07777 takes in the
// set-id and sticky bits too, so none of them may be set.
TEST_F(RosterFileTest, NewFileAndFolderAreCreatedPrivate)
{
    const std::string path = (m_dir / "new" / "folder" / "students.bin").string();
    CStudentStore store(path);
    store.m_records.push_back(Student("Ann", 20, "Pune", "India", 3.5));
    ASSERT_EQ(store.Save(true), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat((m_dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat((m_dir / "new" / "folder").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// The mode 0640 differs from the 0600 a new file gets, so a save that put a fresh file in place
// without carrying the mode over would fail here.
TEST_F(RosterFileTest, ExistingFileKeepsItsMode)
{
    WriteFile(Bytes({Student("Ann", 20, "Pune", "India", 3.5)}));
    ASSERT_EQ(chmod(m_path.c_str(), 0640), 0);
    CStudentStore store(m_path);
    store.m_records.push_back(Student("Ben", 21, "Pune", "India", 2.5));
    ASSERT_EQ(store.Save(true), 2);
    struct stat st;
    ASSERT_EQ(stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A drive path keeps only its file name, placed under quillmere in the data directory; an absolute
// Unix path passes unchanged. A relative XDG_DATA_HOME counts as unset, and both cases fall back
// to .local/share under HOME.
TEST(DataFilePath, DrivePathLivesInTheDataDirectory)
{
    // The test's own temporary home is put back afterwards.
    const std::string savedHome = std::getenv("HOME"), savedData = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(NativeDataPath("c:\\students.bin"), "/data/home/quillmere/students.bin");
    EXPECT_EQ(NativeDataPath("/elsewhere/roster.bin"), "/elsewhere/roster.bin");

    setenv("HOME", "/home/ann", 1);
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(NativeDataPath("c:\\students.bin"), "/home/ann/.local/share/quillmere/students.bin");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(NativeDataPath("c:\\students.bin"), "/home/ann/.local/share/quillmere/students.bin");
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);
}
