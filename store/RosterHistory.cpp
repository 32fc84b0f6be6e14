/*
 * Keeps two stacks of steps beside the roster's store, one to undo and one to redo. A command
 * changes the store first, then hands Done a step with what is needed to reverse it. Undo takes
 * the newest step, reverses it in the store, turns its contents round to suit a redo and moves it
 * to the other stack; Redo goes the opposite way. Positions and counts fit because steps are
 * reversed strictly from the newest back. On a server, both leave the work to StepOnServer.
 */
#include "RosterHistory.h"

#include "SimulateStudents.h"
#include "StudentStore.h"

#include <cstring>
#include <utility>

const char* CommandName(RosterCommand command)
{
    // With no default here, a compiler can warn when a new command has no name.
    switch (command) {
    case RosterCommand::Add: return "Add";
    case RosterCommand::Edit: return "Edit";
    case RosterCommand::Delete: return "Delete";
    case RosterCommand::DeleteAll: return "Delete All";
    case RosterCommand::Simulate: return "Simulate";
    case RosterCommand::Import:
    case RosterCommand::ImportReplacing: return "Import";
    }
    return "";
}

bool RosterHistory::Done(Step step, bool saved)
{
    // On a server, a command that failed leaves both stacks alone. In a file's roster the change
    // stays in memory after a failed save, so its step is still kept below.
    if (m_store.OnServer()) {
        if (!saved)
            return false;
        // Delete brings the row it read before erasing; the other commands leave rows empty and
        // take what the store reports.
        if (step.rows.empty())
            step.rows = m_store.LastRows();
        step.batch = m_store.LastBatch();
    }
    // The undone steps were based on the roster before this command, so their positions may no
    // longer fit.
    m_undone.clear();
    m_done.push_back(std::move(step));
    return saved;
}

bool RosterHistory::Add(const StudentRecord& record)
{
    const bool saved = m_store.AppendRecords(&record, 1);
    return Done({RosterCommand::Add, 0, 1, {}, {}, {}, 0}, saved);
}

bool RosterHistory::Edit(int position, const StudentRecord& record)
{
    const StudentRecord before = m_store.m_records.at(static_cast<std::size_t>(position));
    const bool saved = m_store.ReplaceRecord(position, record);
    // The whole record is compared, bytes after a text's end included, as an undo must bring those
    // back too. An edit that changes nothing also leaves the redo steps in place.
    if (std::memcmp(&before, &record, sizeof record) == 0)
        return saved;  // There is nothing to undo.
    return Done({RosterCommand::Edit, position, 0, {before}, {}, {}, 0}, saved);
}

bool RosterHistory::Delete(int position)
{
    const StudentRecord removed = m_store.m_records.at(static_cast<std::size_t>(position));
    std::vector<ServerRow> rows;
    // The row must be read before the erase, while the position still leads to it; on a server, an
    // undo gives it to InsertRow.
    if (m_store.OnServer())
        rows = {m_store.RowAt(position)};
    const bool saved = m_store.EraseRecord(position);
    return Done({RosterCommand::Delete, position, 0, {removed}, {}, std::move(rows), 0}, saved);
}

bool RosterHistory::DeleteAll()
{
    RecordArray removed;
    std::unique_ptr<RosterIndexes> indexes;
    const bool saved = m_store.EraseAllRecords(&removed, &indexes);
    // On a server the count of cleared rows decides, not removed; a failed clear goes on to Done,
    // which returns false without a step.
    if (m_store.OnServer() ? saved && m_store.LastCleared() == 0 : removed.empty())
        return saved;  // There is nothing to undo.
    return Done({RosterCommand::DeleteAll, 0, 0, std::move(removed), std::move(indexes), {}, 0}, saved);
}

bool RosterHistory::Simulate(std::uint32_t seed)
{
    // The growth of the roster gives the count: 10 records before and 1010 after make 1000, which
    // Undo cuts off the end.
    const std::size_t before = m_store.m_records.size();
    SimulateStudents(m_store, seed);
    const bool saved = !m_store.SaveFailure().Failed();
    return Done({RosterCommand::Simulate, 0, m_store.m_records.size() - before, {}, {}, {}, 0}, saved);
}

bool RosterHistory::Import(RecordArray students)
{
    // The count is read before the move below, which may leave students empty.
    const std::size_t count = students.size();
    const bool saved = m_store.m_records.empty() && !m_store.OnServer() ? m_store.ReplaceAllRecords(std::move(students))
                                                                        : m_store.AppendRecords(students.data(), count);
    return Done({RosterCommand::Import, 0, count, {}, {}, {}, 0}, saved);
}

// The students become the roster's records; when a save fails, they are given back.
bool RosterHistory::Replace(RecordArray& students, RecordArray& removed, std::unique_ptr<RosterIndexes>& indexes,
                            StoreFailure& failure)
{
    const bool erased = m_store.EraseAllRecords(&removed, &indexes);
    // When the erase fails, the && leaves students unmoved, so they need copying back only when
    // this second call fails.
    if (erased && m_store.ReplaceAllRecords(std::move(students)))
        return true;
    // The reason is taken before the old roster is put back, since that call saves too and could
    // change what SaveFailure() tells.
    failure = m_store.SaveFailure();
    if (erased)
        students.assign(m_store.m_records.begin(), m_store.m_records.end());
    // Whatever the file now holds, the old roster is what it must hold.
    m_store.ReplaceAllRecords(std::move(removed), std::move(indexes));
    removed = {};
    return false;
}

bool RosterHistory::ImportReplacing(RecordArray students, StoreFailure& failure)
{
    RecordArray removed;
    std::unique_ptr<RosterIndexes> indexes;
    if (!Replace(students, removed, indexes, failure))
        return false;
    return Done({RosterCommand::ImportReplacing, 0, 0, std::move(removed), std::move(indexes), {}, 0}, true);
}

// An edit is undone and redone alike: the step's version and the roster's trade places.
bool RosterHistory::SwapEdited(Step& step)
{
    // This is a copy because ReplaceRecord overwrites the roster's version. With A in the step and
    // B in the roster, one call leaves B in the step and A in the roster; the next turns that
    // back.
    StudentRecord other = m_store.m_records.at(static_cast<std::size_t>(step.position));
    const bool saved = m_store.ReplaceRecord(step.position, step.records.front());
    step.records.front() = other;
    return saved;
}

bool RosterHistory::Undo()
{
    // StepOnServer takes the last step without checking, so an empty stack must be ruled out
    // first.
    if (m_done.empty())
        return true;
    if (m_store.OnServer())
        return StepOnServer(true);
    Step step = std::move(m_done.back());
    m_done.pop_back();
    bool saved = true;
    switch (step.command) {
    case RosterCommand::Add:
    case RosterCommand::Simulate:
    // Later steps are undone by now, so the records this step appended are the last ones again.
    // The store hands them to the step, from where Redo appends them.
    case RosterCommand::Import: saved = m_store.EraseLastRecords(step.count, &step.records); break;
    case RosterCommand::Edit: saved = SwapEdited(step); break;
    case RosterCommand::Delete:
        saved = m_store.InsertRecord(step.position, step.records.front());
        step.records = {};
        break;
    case RosterCommand::DeleteAll:
        saved = m_store.ReplaceAllRecords(std::move(step.records), std::move(step.indexes));
        step.records = {};
        break;
    case RosterCommand::ImportReplacing: {
        // The imported students are copied before the next call replaces them; Redo needs them to
        // import again.
        RecordArray imported(m_store.m_records.begin(), m_store.m_records.end());
        saved = m_store.ReplaceAllRecords(std::move(step.records), std::move(step.indexes));
        step.records = std::move(imported);
        break;
    }
    }
    // The step changes stacks even after a failed save, because the roster in memory has changed.
    m_undone.push_back(std::move(step));
    return saved;
}

void RosterHistory::Clear()
{
    m_done.clear();
    m_undone.clear();
}

bool RosterHistory::Redo(StoreFailure* refused)
{
    if (m_undone.empty())
        return true;
    if (m_store.OnServer())
        return StepOnServer(false);
    Step step = std::move(m_undone.back());
    m_undone.pop_back();
    bool saved = true;
    switch (step.command) {
    case RosterCommand::Add:
    case RosterCommand::Simulate:
    case RosterCommand::Import:
        // The step's count stays as it was, so a later Undo erases the same number.
        saved = m_store.AppendRecords(step.records.data(), step.records.size());
        step.records = {};
        break;
    case RosterCommand::Edit: saved = SwapEdited(step); break;
    case RosterCommand::Delete:
        // The student is read before the erase, as Undo emptied the step when it put the student
        // back.
        step.records = {m_store.m_records.at(static_cast<std::size_t>(step.position))};
        saved = m_store.EraseRecord(step.position);
        break;
    case RosterCommand::DeleteAll: saved = m_store.EraseAllRecords(&step.records, &step.indexes); break;
    case RosterCommand::ImportReplacing: {
        RecordArray removed;
        StoreFailure failure;
        // On failure, Replace leaves the imported students in step.records, so the step can be
        // redone later.
        if (!Replace(step.records, removed, step.indexes, failure)) {
            m_undone.push_back(std::move(step));  // The roster is as the Undo left it.
            if (refused)
                *refused = failure;
            return false;
        }
        step.records = std::move(removed);
        break;
    }
    }
    m_done.push_back(std::move(step));
    return saved;
}

std::optional<RosterCommand> RosterHistory::NextUndo() const
{
    if (m_done.empty())
        return std::nullopt;
    return m_done.back().command;
}

std::optional<RosterCommand> RosterHistory::NextRedo() const
{
    if (m_undone.empty())
        return std::nullopt;
    return m_undone.back().command;
}
