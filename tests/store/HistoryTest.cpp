// These test Undo and Redo of the roster commands on a real roster file: after Undo the file is
// byte for byte what it was before the command, after Redo what it was after it.
#include "IndexCheck.h"
#include "RosterFixture.h"

#include "CrtRandom.h"
#include "RosterHistory.h"

#include <sys/stat.h>

#include <functional>
#include <optional>

// KeptRecords counts how many student records the steps hold, over all of them.
struct RosterHistoryTestAccess {
    // Adds up the records of the done and the undone steps, so a step that moves from one list to
    // the other is still counted, with whatever it then holds.
    static std::size_t KeptRecords(const RosterHistory& history)
    {
        std::size_t kept = 0;
        for (const auto* steps : {&history.m_done, &history.m_undone})
            for (const RosterHistory::Step& step : *steps)
                kept += step.records.size();
        return kept;
    }
};

namespace {

// Makes a record with reserved bytes and bytes after a terminator as another program may have
// left them: Undo must bring back every one of them.
StudentRecord Worn(const std::string& name, int age, double gpa)
{
    StudentRecord r = WithReservedBytes(Student(name, age, "Pune", "India", gpa));
    // "Pune" ends at byte 4, so byte 30 lies well behind the terminator. Comparing the city as
    // text cannot see it; only the byte comparison of whole files notices when it is lost.
    r.szCity[30] = 'x';
    return r;
}

StudentRecord Plain(const std::string& name, int age, double gpa)
{
    return Student(name, age, "Pune", "India", gpa);
}

std::vector<StudentRecord> Five()
{
    // Names, ages and GPAs all differ while city and country are shared. Every insert or erase
    // thus also has to correct the positions in a list that several records share.
    return {Worn("Ann", 20, 3.5), Worn("Ben", 21, 2.5), Worn("Cat", 22, 4.0), Worn("Dan", 23, 1.0), Worn("Eve", 24, 3.0)};
}

// One row of the table: a command, how to run it on the five records, and how many records the
// history may hold before and after its undo.
struct Command {
    const char* name;
    RosterCommand command;
    std::function<bool(RosterHistory&)> run;
    // What Undo needs: nothing for an added record, the old record for an edit or a delete, and
    // all five for a Delete All.
    std::size_t keptWhenDone;
    // What Redo needs: the record that was added, the new record of an edit, nothing for a delete,
    // and 250 records for Simulate.
    std::size_t keptWhenUndone;
};

void PrintTo(const Command& command, std::ostream* out)
{
    *out << command.name;
}

std::vector<Command> Commands()
{
    // The edit turns Cat, 22, 4.0 into Kat, 19, 5.0, which moves the record in three indexes: last
    // by name, first by age and last by GPA. The deletes take positions 0 and 4, the two ends of
    // the roster, where either all the other positions shift or none do.
    return {
        {"add", RosterCommand::Add, [](auto& h) { return h.Add(Plain("New", 30, 2.0)); }, 0, 1},
        {"edit", RosterCommand::Edit, [](auto& h) { return h.Edit(2, Plain("Kat", 19, 5.0)); }, 1, 1},
        {"delete_first", RosterCommand::Delete, [](auto& h) { return h.Delete(0); }, 1, 0},
        {"delete_last", RosterCommand::Delete, [](auto& h) { return h.Delete(4); }, 1, 0},
        {"delete_all", RosterCommand::DeleteAll, [](auto& h) { return h.DeleteAll(); }, 5, 0},
        {"simulate", RosterCommand::Simulate, [](auto& h) { return h.Simulate(0); }, 0, 250},
    };
}

class HistoryTest : public RosterFixture, public ::testing::WithParamInterface<Command> {};

}  // namespace

TEST_P(HistoryTest, UndoRestoresTheFileAndRedoRepeatsTheCommand)
{
    const Command& c = GetParam();
    // The file has to exist before the store is constructed, because the constructor loads it.
    WriteFile(Bytes(Five()));
    const std::string before = ReadFile();
    CStudentStore store(m_path);
    RosterHistory history(store);
    EXPECT_FALSE(history.NextUndo());

    ASSERT_TRUE(c.run(history));
    const std::string after = ReadFile();
    // A command that did nothing would let the comparison after Undo succeed without proving
    // anything.
    EXPECT_NE(after, before);
    EXPECT_EQ(history.NextUndo(), c.command);
    EXPECT_EQ(RosterHistoryTestAccess::KeptRecords(history), c.keptWhenDone);

    EXPECT_TRUE(history.Undo());
    EXPECT_TRUE(SameBytes(ReadFile(), before));
    // The file and the records in memory are compared separately, since one could be right while
    // the other is not.
    EXPECT_TRUE(SameBytes(Bytes(store.m_records), before));
    EXPECT_TRUE(IndexesMatchRecords(store));
    EXPECT_FALSE(history.NextUndo());
    EXPECT_EQ(history.NextRedo(), c.command);
    // The step is now on the undone side and should hold just what Redo needs. For the Delete All
    // row the count falls from 5 to 0, for the add it rises from 0 to 1.
    EXPECT_EQ(RosterHistoryTestAccess::KeptRecords(history), c.keptWhenUndone);

    EXPECT_TRUE(history.Redo());
    EXPECT_TRUE(SameBytes(ReadFile(), after));
    EXPECT_TRUE(IndexesMatchRecords(store));
    EXPECT_EQ(history.NextUndo(), c.command);
    EXPECT_FALSE(history.NextRedo());
    // Redo has to leave the history as the command itself left it, so that the step can be undone
    // again.
    EXPECT_EQ(RosterHistoryTestAccess::KeptRecords(history), c.keptWhenDone);
}

INSTANTIATE_TEST_SUITE_P(Commands, HistoryTest, ::testing::ValuesIn(Commands()), ByName());

using UndoHistoryTest = RosterFixture;

// Forty commands of every kind are undone one by one back to the first file and redone again.
TEST_F(UndoHistoryTest, ADeepChainUndoesAndRedoesStepByStep)
{
    WriteFile(Bytes(Five()));
    CStudentStore store(m_path);
    RosterHistory history(store);
    std::vector<std::string> files{ReadFile()};
    CrtRandom random(7);
    for (int i = 0; i < 40; ++i) {
        const int size = static_cast<int>(store.m_records.size());
        const int pick = random.Next() % 20;
        if (pick == 0)
            history.DeleteAll();
        else if (pick < 3)
            history.Simulate(static_cast<uint32_t>(i));
        else if (size == 0 || pick < 8)
            history.Add(Plain("Add" + std::to_string(i), i, 1.0));
        else if (pick < 14)
            history.Edit(random.Next() % size, Plain("Edit" + std::to_string(i), i, 2.0));
        else
            history.Delete(random.Next() % size);
        if (ReadFile() != files.back())  // A Delete All of an empty roster changes nothing.
            files.push_back(ReadFile());
    }
    ASSERT_GT(files.size(), 30u);

    for (std::size_t step = files.size() - 1; step > 0; --step) {
        ASSERT_TRUE(history.NextUndo()) << "step " << step;
        EXPECT_TRUE(history.Undo());
        ASSERT_TRUE(SameBytes(ReadFile(), files[step - 1])) << "undo to step " << step - 1;
    }
    EXPECT_FALSE(history.NextUndo());
    EXPECT_TRUE(IndexesMatchRecords(store));
    for (std::size_t step = 1; step < files.size(); ++step) {
        EXPECT_TRUE(history.Redo());
        ASSERT_TRUE(SameBytes(ReadFile(), files[step])) << "redo to step " << step;
    }
    EXPECT_FALSE(history.NextRedo());
    EXPECT_TRUE(IndexesMatchRecords(store));
}

TEST_F(UndoHistoryTest, ANewCommandAfterUndoForgetsWhatCouldBeRedone)
{
    WriteFile(Bytes(Five()));
    CStudentStore store(m_path);
    RosterHistory history(store);
    history.Delete(1);
    history.Undo();
    ASSERT_EQ(history.NextRedo(), RosterCommand::Delete);
    history.Add(Plain("New", 30, 2.0));
    EXPECT_FALSE(history.NextRedo());
    EXPECT_TRUE(history.Redo());  // With nothing to redo, nothing happens.
    EXPECT_EQ(store.m_records.size(), 6u);
    EXPECT_EQ(history.NextUndo(), RosterCommand::Add);
}

TEST_F(UndoHistoryTest, CommandsThatChangeNothingLeaveNoStep)
{
    WriteFile(Bytes(Five()));
    CStudentStore store(m_path);
    RosterHistory history(store);
    // Replaces record 3 with its own bytes.
    history.Edit(3, store.m_records[3]);
    EXPECT_FALSE(history.NextUndo());
    history.DeleteAll();
    history.DeleteAll();
    EXPECT_EQ(history.NextUndo(), RosterCommand::DeleteAll);
    // The second Delete All met an empty roster and left no step, so one Undo both brings back the
    // five records and empties the history.
    history.Undo();
    EXPECT_FALSE(history.NextUndo());
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(Five())));
}

// A file without write bits, which the store itself refuses to replace (the kernel would
// let root), stops the saves here.
TEST_F(UndoHistoryTest, AnUndoWhoseSaveFailsStaysInMemoryUntilASaveSucceeds)
{
    WriteFile(Bytes(Five()));
    CStudentStore store(m_path);
    RosterHistory history(store);
    ASSERT_TRUE(history.Delete(2));
    const std::string deleted = ReadFile();
    ASSERT_EQ(chmod(m_path.c_str(), 0444), 0);

    // Undo reports the failed save, but the record is back in memory and the step has moved to the
    // undone side. Memory and file differ until a later save succeeds.
    EXPECT_FALSE(history.Undo());
    EXPECT_TRUE(store.SaveFailure().Failed());
    EXPECT_TRUE(SameBytes(ReadFile(), deleted));
    EXPECT_TRUE(SameBytes(Bytes(store.m_records), Bytes(Five())));
    EXPECT_TRUE(IndexesMatchRecords(store));

    ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
    // Redo deletes the record again and saves what the file already held. The Undo after it is
    // what shows that the restored roster now reaches the file.
    EXPECT_TRUE(history.Redo());
    EXPECT_TRUE(SameBytes(ReadFile(), deleted));
    EXPECT_TRUE(history.Undo());
    EXPECT_TRUE(SameBytes(ReadFile(), Bytes(Five())));
}
