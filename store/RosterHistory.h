#pragma once

#include "RecordArray.h"
#include "StudentRecord.h"
#include "StudentStore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A user can undo these roster commands, each by the name its button shows. ImportReplacing is an
// Import that took the place of the roster (shown as Import).
enum class RosterCommand { Add, Edit, Delete, DeleteAll, Simulate, Import, ImportReplacing };
const char* CommandName(RosterCommand command);

// The history keeps the roster commands for Undo and Redo, as many steps deep as its owner lives.
// Every command, Undo and Redo changes the store through its mutation methods, so each is saved at
// once; each returns false when that save failed (the change stays in memory, and SaveFailure()
// tells why). Undo puts back every byte the command changed, so the file afterwards is the file
// before the command.
//
// A step keeps only the students the roster no longer holds: none for a done Add or
// Simulate or Import (they are the last records), the removed student for Delete, the other version
// of the student for Edit, the old roster for Delete All, the old roster (or, undone, the
// imported one) for an Import that replaced it.
//
// Steps name positions, so every change to the store's records must go through here
// while the history is in use. On a server, where other desks change the roster too, steps
// name rows instead, and a command the server refused leaves no step.
class RosterHistory {
public:
    explicit RosterHistory(CStudentStore& store) : m_store(store) {}

    bool Add(const StudentRecord& record);
    bool Edit(int position, const StudentRecord& record);
    bool Delete(int position);
    bool DeleteAll();
    bool Simulate(std::uint32_t seed);
    // Appends the students as one step, through the store's append as Simulate's are; into
    // an empty roster, the students become its records (no copy) and its indexes are built
    // afresh, which is faster than following a million appends.
    bool Import(RecordArray students);
    // Puts the students in the roster's place as one step: the old roster goes the way Delete
    // All sends it (to the Trash first). When a save fails, the old roster is put back and
    // there is no step, and failure tells why. It is not for a server's roster.
    bool ImportReplacing(RecordArray students, StoreFailure& failure);

    // Forgets every step: the roster was read again, and the steps name what it held before.
    void Clear();

    // Nothing happens (and true is returned) when there is nothing to undo or redo. A Redo that
    // cannot be made leaves the roster as it was and the step still to redo, and refused tells
    // why (an Import that replaced the roster, whose save failed).
    bool Undo();
    bool Redo(StoreFailure* refused = nullptr);
    std::optional<RosterCommand> NextUndo() const;
    std::optional<RosterCommand> NextRedo() const;

private:
    friend struct RosterHistoryTestAccess;  // The test counts what the steps keep.

    struct Step {
        RosterCommand command;
        int position = 0;       // Only Edit and Delete use it.
        std::size_t count = 0;  // For Add and Simulate, it tells how many were appended.
        RecordArray records;
        std::unique_ptr<RosterIndexes> indexes;  // A Delete All keeps the old roster's indexes here.
        // On a server, the step keeps the rows the command put in, changed or took out, as it left
        // them, and the trash's batch a Delete All filled.
        std::vector<ServerRow> rows;
        std::int64_t batch = 0;
    };

    bool Done(Step step, bool saved);
    // Undoes (or redoes) a step on a server by the rows the step names, each a transaction of its
    // own that is refused when a row moved on; a refused step stays where it was
    // (RosterHistoryServer.cpp).
    bool StepOnServer(bool undo);
    bool SwapEdited(Step& step);
    bool Replace(RecordArray& students, RecordArray& removed, std::unique_ptr<RosterIndexes>& indexes, StoreFailure& failure);

    CStudentStore& m_store;
    std::vector<Step> m_done;
    std::vector<Step> m_undone;
};
