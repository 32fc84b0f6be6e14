// Undo and Redo work here on a server roster, where other desks change the roster between a command
// and its Undo: each step names its rows, and the server refuses a step whose rows moved on.
#include "RosterHistory.h"

#include "StudentStore.h"

#include <utility>

bool RosterHistory::StepOnServer(bool undo)
{
    std::vector<Step>& from = undo ? m_done : m_undone;
    std::vector<Step>& to = undo ? m_undone : m_done;
    Step& step = from.back();
    bool made = false;
    switch (step.command) {
    case RosterCommand::Add:
    case RosterCommand::Simulate:
    case RosterCommand::Import:
        if (undo) {
            RecordArray records;
            for (const ServerRow& row : step.rows)
                if (const int position = m_store.PositionOfRow(row); position >= 0)
                    records.push_back(m_store.m_records[static_cast<std::size_t>(position)]);
            made = m_store.EraseRows(step.rows);
            if (made)
                step.records = std::move(records);
        } else {
            made = m_store.AppendRecords(step.records.data(), step.records.size());
            if (made) {
                step.rows = m_store.LastRows();
                step.records = {};
            }
        }
        break;
    case RosterCommand::Edit: {
        // An edit is undone and redone alike: the step's version and the server's trade places.
        const int position = m_store.PositionOfRow(step.rows.front());
        const StudentRecord current =
            position >= 0 ? m_store.m_records[static_cast<std::size_t>(position)] : step.records.front();
        made = m_store.ReplaceRow(step.rows.front(), step.records.front());
        if (made) {
            step.records.front() = current;
            step.rows = m_store.LastRows();
        }
        break;
    }
    case RosterCommand::Delete:
        made = undo ? m_store.InsertRow(step.rows.front(), step.records.front()) : m_store.EraseRows(step.rows);
        if (made && undo)
            step.rows = m_store.LastRows();
        break;
    case RosterCommand::DeleteAll:
        made = undo ? m_store.RestoreAll(step.batch) : m_store.EraseAllRecords();
        if (made && !undo)
            step.batch = m_store.LastBatch();
        break;
    case RosterCommand::ImportReplacing: break;  // A server's roster is only added to.
    }
    if (made) {
        to.push_back(std::move(step));
        from.pop_back();
    }
    return made;
}
