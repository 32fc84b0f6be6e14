// These test what the store tells its listeners of each change: one value a mutation, an Undo
// or a Redo, told once the records and the indexes show the change, a failed save or not.
#include "IndexCheck.h"
#include "RosterFixture.h"

#include "RosterHistory.h"

#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <vector>

namespace {

// Five records go through one mutation per case, and a listener notes what RosterChanges passes
// on. Cases() pairs each mutation with the list of Told values expected, Run collects the actual
// ones, and two parameterised tests compare the lists, once with the file writable and once after
// its mode becomes 0444. The listener also checks the indexes and copies the records while it is
// being told, which shows that the change was made before the telling. The last tests cover
// RosterChanges alone, a copied store, and Position and Removes.
const std::vector<StudentRecord> kFive = {Student("Ann", 20, "Pune", "India", 3.5), Student("Ben", 21, "Pune", "India", 2.5),
                                          Student("Cat", 20, "Delhi", "India", 4.0), Student("Ann", 22, "Pune", "India", -0.0),
                                          Student("Dan", 23, "Delhi", "USA", 0.0)};
const StudentRecord kNew = Student("Eve", 20, "Houston", "USA", 0.0);

using Kind = RosterChange::Kind;

struct Told {
    Kind kind;
    std::size_t first;
    std::size_t count;
    std::string old;  // The old records' bytes go here.
    bool operator==(const Told&) const = default;
};

// GoogleTest uses this to print a mismatch. The old records show as a count, so two values that
// differ just in those bytes print alike.
std::ostream& operator<<(std::ostream& out, const Told& told)
{
    // The kind's number is the index, so these names must stand in the order of the enumerators,
    // and a new kind needs its name here.
    static const char* const kinds[] = {"Appended", "Replaced", "Erased", "Inserted", "Truncated", "Reloaded"};
    return out << kinds[static_cast<int>(told.kind)] << " first " << told.first << " count " << told.count << " old "
               << told.old.size() / sizeof(StudentRecord) << " records";
}

std::string Of(std::initializer_list<StudentRecord> records)
{
    return Bytes(std::vector<StudentRecord>(records));
}

// The mutation cases use the store and the undo cases use the history; told lists the expected
// changes in order.
struct Case {
    const char* name;
    std::function<void(CStudentStore&, RosterHistory&)> apply;
    std::vector<Told> told;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<Case> Cases()
{
    const std::string all = Bytes(kFive);
    const auto twoNew = [](CStudentStore& s, RosterHistory&) {
        // Two records appended in one call must be told as one change with count 2, not as two
        // changes.
        const StudentRecord two[] = {kNew, kNew};
        s.AppendRecords(two, 2);
    };
    // The expected values read kind, first, count, old. An append to five records starts at 5, and
    // erasing the last two starts at 5 - 2 = 3. Asking to erase nine of five is cut to five, so it
    // is told as first 0, count 5, just like erasing all. An insert at the end stays Inserted, not
    // Appended.
    return {
        {"append_one", [](auto& s, auto&) { s.AppendRecords(&kNew, 1); }, {{Kind::Appended, 5, 1, ""}}},
        {"append_two", twoNew, {{Kind::Appended, 5, 2, ""}}},
        {"replace", [](auto& s, auto&) { s.ReplaceRecord(1, kNew); }, {{Kind::Replaced, 1, 1, Of({kFive[1]})}}},
        {"erase", [](auto& s, auto&) { s.EraseRecord(2); }, {{Kind::Erased, 2, 1, Of({kFive[2]})}}},
        {"insert", [](auto& s, auto&) { s.InsertRecord(3, kNew); }, {{Kind::Inserted, 3, 1, ""}}},
        {"insert_at_end", [](auto& s, auto&) { s.InsertRecord(5, kNew); }, {{Kind::Inserted, 5, 1, ""}}},
        {"erase_last_two", [](auto& s, auto&) { s.EraseLastRecords(2); }, {{Kind::Truncated, 3, 2, Of({kFive[3], kFive[4]})}}},
        {"erase_last_more_than_all", [](auto& s, auto&) { s.EraseLastRecords(9); }, {{Kind::Truncated, 0, 5, all}}},
        {"erase_all", [](auto& s, auto&) { s.EraseAllRecords(); }, {{Kind::Truncated, 0, 5, all}}},
        {"replace_all",
         [](auto& s, auto&) {
             // For Reloaded the count is that of the new roster, 2, while old holds the five
             // records that went. A plain Load tells no old records.
             s.ReplaceAllRecords({kNew, kNew});
         },
         {{Kind::Reloaded, 0, 2, all}}},
        {"load_again", [](auto& s, auto&) { s.Load(); }, {{Kind::Reloaded, 0, 5, ""}}},
        // Undo and Redo tell what their own mutation does, nothing more.
        {"undo_redo_add",
         [](auto&, auto& h) {
             // Undoing an add is told as a truncation at 5, with the added record as the old one.
             h.Add(kNew);
             h.Undo();
             h.Redo();
         },
         {{Kind::Appended, 5, 1, ""}, {Kind::Truncated, 5, 1, Of({kNew})}, {Kind::Appended, 5, 1, ""}}},
        {"undo_redo_edit",
         [](auto&, auto& h) {
             // The old record is whichever the step displaces: Dan on the edit, Eve on the undo,
             // Dan again on the redo.
             h.Edit(4, kNew);
             h.Undo();
             h.Redo();
         },
         {{Kind::Replaced, 4, 1, Of({kFive[4]})}, {Kind::Replaced, 4, 1, Of({kNew})}, {Kind::Replaced, 4, 1, Of({kFive[4]})}}},
        {"undo_redo_delete",
         [](auto&, auto& h) {
             // The record returns to position 0, so the undo is an insert and carries no old
             // record.
             h.Delete(0);
             h.Undo();
             h.Redo();
         },
         {{Kind::Erased, 0, 1, Of({kFive[0]})}, {Kind::Inserted, 0, 1, ""}, {Kind::Erased, 0, 1, Of({kFive[0]})}}},
        {"undo_redo_delete_all",
         [](auto&, auto& h) {
             // The roster is empty before this undo, so the reload has count 5 and nothing old.
             h.DeleteAll();
             h.Undo();
             h.Redo();
         },
         {{Kind::Truncated, 0, 5, all}, {Kind::Reloaded, 0, 5, ""}, {Kind::Truncated, 0, 5, all}}},
        {"undo_redo_import",
         [](auto&, auto& h) {
             h.Import(RecordArray{kNew, kFive[0]});
             h.Undo();
             h.Redo();
         },
         {{Kind::Appended, 5, 2, ""}, {Kind::Truncated, 5, 2, Of({kNew, kFive[0]})}, {Kind::Appended, 5, 2, ""}}},
    };
}

class RosterChangeTest : public RosterFixture, public ::testing::WithParamInterface<Case> {
protected:
    // Runs the case, noting each change as told, and checks that the records and the indexes
    // already showed it then.
    std::vector<Told> Run(CStudentStore& store)
    {
        RosterHistory history(store);
        std::vector<Told> told;
        // The listener refers to told, a local of Run, so it must be forgotten before Run returns.
        const auto ticket = store.Changes().Listen([&](const RosterChange& change) {
            told.push_back({change.kind, change.first, change.count, Bytes(change.old)});
            EXPECT_TRUE(IndexesMatchRecords(store)) << told.back();
            recordsWhenTold.push_back(Bytes(store.m_records));
        });
        GetParam().apply(store, history);
        store.Changes().Forget(ticket);
        return told;
    }
    // Holds one copy of the whole roster per change, taken while the listener runs.
    std::vector<std::string> recordsWhenTold;
};

}  // namespace

TEST_P(RosterChangeTest, EachChangeIsToldOnceWithWhatWent)
{
    WriteFile(Bytes(kFive));
    CStudentStore store(m_path);
    EXPECT_EQ(Run(store), GetParam().told);
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was told.
    ASSERT_FALSE(recordsWhenTold.empty());
    EXPECT_TRUE(SameBytes(recordsWhenTold.back(), Bytes(store.m_records)));
    EXPECT_FALSE(store.SaveFailure().Failed());
}

// The records in memory keep a change whose save failed, so the views must follow it too.
TEST_P(RosterChangeTest, AFailedSaveIsToldAlike)
{
    WriteFile(Bytes(kFive));
    CStudentStore store(m_path);
    // The mode changes after the first load, and reading stays allowed because load_again must
    // still find five records.
    ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);
    EXPECT_EQ(Run(store), GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(Mutations, RosterChangeTest, ::testing::ValuesIn(Cases()), ByName());

TEST(RosterChanges, AForgottenListenerIsToldNoMore)
{
    RosterChanges changes;
    int first = 0, second = 0;
    const auto ticket = changes.Listen([&](const RosterChange&) { ++first; });
    changes.Listen([&](const RosterChange&) { ++second; });
    changes.Tell({Kind::Appended, 0, 1, {}});
    // Forgetting one listener must leave the other in place: first hears one of the two changes,
    // second hears both.
    changes.Forget(ticket);
    changes.Tell({Kind::Appended, 1, 1, {}});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

class CopiedStoreTest : public RosterFixture {};

TEST_F(CopiedStoreTest, TellsNoneOfTheOriginalsListeners)
{
    WriteFile(Bytes(kFive));
    CStudentStore store(m_path);
    int told = 0;
    store.Changes().Listen([&](const RosterChange&) { ++told; });
    // A copy that took the listeners along would report its own changes as the original's.
    CStudentStore copy(store);
    copy.EraseLastRecords(1);
    EXPECT_EQ(told, 0);
}

TEST(RosterChange, PositionNamesTheOneStudentTouched)
{
    // The inner parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((RosterChange{Kind::Appended, 7, 1, {}}.Position()), 7);
    EXPECT_EQ((RosterChange{Kind::Appended, 7, 2, {}}.Position()), -1);
    EXPECT_EQ((RosterChange{Kind::Erased, 3, 1, {}}.Position()), 3);
    EXPECT_EQ((RosterChange{Kind::Truncated, 9, 1, {}}.Position()), 9);
    // A reload has no single position, even when the roster holds one record.
    EXPECT_EQ((RosterChange{Kind::Reloaded, 0, 1, {}}.Position()), -1);
    EXPECT_TRUE((RosterChange{Kind::Truncated, 9, 1, {}}.Removes()));
    EXPECT_FALSE((RosterChange{Kind::Replaced, 9, 1, {}}.Removes()));
}
