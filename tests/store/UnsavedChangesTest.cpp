// These test whether the records in memory hold changes the roster file lacks, and how many
// students those changes touch.
#include "RosterDifference.h"
#include "RosterFixture.h"

#include <sys/stat.h>

#include <functional>

namespace {

// The name is the index, so no two records are equal even though ages repeat every 8 and averages
// every 300: record 999 is "999", aged 22, with 2.99. A longer list starts with the same records
// as a shorter one, which the 250-student row relies on.
std::vector<StudentRecord> Numbered(int count)
{
    std::vector<StudentRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back(Student(std::to_string(i), 15 + i % 8, "Pune", "India", 2.0 + i % 300 / 100.0));
    return records;
}

// `apply` changes the in-memory copy in place; `students` is the count expected whichever list is
// passed first.
struct Change {
    const char* name;
    std::function<void(std::vector<StudentRecord>&)> apply;
    std::size_t students;
};

std::vector<Change> Changes()
{
    auto rename = [](StudentRecord& r, const char* name) { std::strcpy(r.szName, name); };
    return {
        {"nothing", [](auto&) {}, 0},
        {"one_added", [](auto& r) { r.push_back(Student("New", 20, "Pune", "India", 3.0)); }, 1},
        {"first_of_many_removed", [](auto& r) { r.erase(r.begin()); }, 1},
        {"one_in_the_middle_edited", [&](auto& r) { rename(r[500], "Edited"); }, 1},
        {"reserved_byte_changed", [](auto& r) { r[7].szReserved2[31] = 1; }, 1},
        {"two_far_apart_edited",
         [&](auto& r) {
             rename(r[3], "A");
             rename(r[990], "B");
         },
         2},
        {"one_removed_one_edited",
         [&](auto& r) {
             r.erase(r.begin() + 10);
             rename(r[800], "B");
         },
         2},
        {"a_batch_of_250_added",
         [](auto& r) {
             const auto batch = Numbered(1250);
             r.insert(r.end(), batch.begin() + 1000, batch.end());
         },
         250},
        {"all_removed", [](auto& r) { r.clear(); }, 1000},
        {"one_moved_to_the_end",  // The student is removed here and added there.
         [](auto& r) {
             const StudentRecord moved = r[4];
             r.erase(r.begin() + 4);
             r.push_back(moved);
         },
         2},
        {"one_removed_another_added",
         [](auto& r) {
             r.erase(r.begin() + 2);
             r.push_back(Student("New", 20, "Pune", "India", 3.0));
         },
         2},
        {"one_removed_two_edited_one_added",
         [&](auto& r) {
             r.erase(r.begin() + 100);
             rename(r[200], "A");
             rename(r[201], "B");
             r.push_back(Student("New", 20, "Pune", "India", 3.0));
         },
         4},
        {"three_edited_into_copies_of_another",
         [&](auto& r) {
             r[300] = r[301] = r[302] = r[10];  // The same student is there four times, so it is not unique.
             rename(r[600], "A");
         },
         4},
        {"a_duplicate_removed",
         [](auto& r) {
             r.insert(r.begin() + 20, r[20]);  // The file holds it twice.
         },
         1},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

class StudentsDifferingTest : public ::testing::TestWithParam<Change> {};

}  // namespace

TEST_P(StudentsDifferingTest, CountsTheStudentsAChangeTouched)
{
    const std::vector<StudentRecord> file = Numbered(1000);
    std::vector<StudentRecord> memory = file;
    GetParam().apply(memory);
    EXPECT_EQ(StudentsDiffering(memory, file), GetParam().students);
    EXPECT_EQ(StudentsDiffering(file, memory), GetParam().students) << "either way round";
}

INSTANTIATE_TEST_SUITE_P(Changes, StudentsDifferingTest, ::testing::ValuesIn(Changes()), ByName());

using UnsavedChangesTest = RosterFixture;

// The file has no write bits, and the store itself refuses to replace it (the kernel would let
// root), so this holds when the tests run as root too.
TEST_F(UnsavedChangesTest, AFailedSaveLeavesChangesUnsavedUntilOneSucceeds)
{
    WriteFile(Bytes(Numbered(10)));
    CStudentStore store(m_path);
    EXPECT_FALSE(store.HasUnsavedChanges());
    ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);

    EXPECT_FALSE(store.EraseRecord(2));  // An erase rewrites the file.
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_EQ(store.CountUnsavedStudents(), 1u);
    const StudentRecord added = Student("New", 20, "Pune", "India", 3.0);
    EXPECT_FALSE(store.AppendRecords(&added, 1));  // An append adds to the file's end.
    EXPECT_EQ(store.CountUnsavedStudents(), 2u);
    EXPECT_FALSE(store.ReplaceRecord(5, Student("Edited", 20, "Pune", "India", 3.0)));  // It writes one record in place.
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_EQ(store.CountUnsavedStudents(), 3u);

    // The next change that is saved writes the earlier ones too, though it touched one record.
    ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
    EXPECT_TRUE(store.ReplaceRecord(0, Student("First", 20, "Pune", "India", 3.0)));
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_EQ(store.CountUnsavedStudents(), 0u);
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(store.m_records)));
}

TEST_F(UnsavedChangesTest, EveryStudentInMemoryIsUnsavedWhenTheRosterCannotBeRead)
{
    // A folder at the roster's path cannot be read as a file even by root, so loading fails for
    // any user.
    std::filesystem::create_directory(m_path);
    CStudentStore store(m_path);
    ASSERT_TRUE(store.LoadFailure().Failed());
    const auto three = Numbered(3);
    // Fills the records directly, without the store's own changing methods; with no roster to
    // compare against, all three count as unsaved.
    store.m_records.assign(three.begin(), three.end());
    store.Save(true);
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_EQ(store.CountUnsavedStudents(), 3u);
}
