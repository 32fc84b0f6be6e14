// The roster window over a roster on a server works here: what other desks change shows without a
// key press, the user's selection and place kept; a lost connection is said in the caption and made
// again by itself; a command the server refused is told, and changes nothing here.
#include "QuillmereDlg.h"

#include "StudentStore.h"

#include <algorithm>
#include <string>

namespace {

// A lost connection is tried again this often.
constexpr int kReconnectMilliseconds = 1000;

}  // namespace

// The caption is read while it is still plain, since ShowServerState builds the lost-connection
// caption from it. Calling this again during an outage would make that suffix part of the stored
// caption.
void CQuillmereDlg::StartFollowingServer()
{
    m_caption = GetWindowText();
    // The views follow each change through OnRosterChange; a reload also starts the list afresh.
    m_reloadTicket = g_store.Changes().Listen([this](const RosterChange& change) {
        // The listener only raises a flag; the list is rebuilt later by ShowServerChanges, once
        // the store has finished its update.
        if (change.kind == RosterChange::Kind::Reloaded)
            m_serverReload = true;
    });
    ShowServerState();
}

// This must run before the store changes. The selection is kept as the store's own row, not as a
// position, because positions shift when another desk adds or deletes students.
CQuillmereDlg::KeptPlace CQuillmereDlg::KeepPlace() const
{
    KeptPlace kept;
    kept.topRow = m_listStudents.GetTopIndex();
    const int row = m_listStudents.GetNextItem(-1, LVNI_SELECTED);
    if (const int position = PositionOfRow(row); position >= 0 && position < static_cast<int>(g_store.m_records.size())) {
        kept.selected = true;
        kept.row = g_store.RowAt(position);
    }
    return kept;
}

void CQuillmereDlg::ShowServerChanges(const KeptPlace& kept)
{
    if (m_serverReload) {
        m_serverReload = false;
        ResetFilter();
    } else {
        RefreshList();
    }
    // The old top row is held within the new list: top row 90 with 40 rows left becomes 39, and an
    // empty list gives 0.
    m_listStudents.SetTopIndex(std::min(kept.topRow, std::max(0, m_listStudents.GetItemCount() - 1)));
    // A student who is gone or filtered out has no row now, and nothing is selected in their
    // place.
    if (kept.selected)
        if (const int row = RowOfPosition(g_store.PositionOfRow(kept.row)); row >= 0)
            m_listStudents.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    UpdateHistoryMenu();
}

void CQuillmereDlg::OnServerReadable()
{
    const KeptPlace kept = KeepPlace();
    g_store.FollowServer();
    ShowServerChanges(kept);
    ShowServerState();
}

void CQuillmereDlg::OnReconnectTick()
{
    // If the connection is already back, ShowServerState stops this timer and watches the socket.
    if (g_store.ServerReachable())
        return ShowServerState();
    const KeptPlace kept = KeepPlace();
    if (g_store.Reconnect())
        ShowServerChanges(kept);
    ShowServerState();
}

void CQuillmereDlg::ShowServerState()
{
    if (g_store.ServerReachable()) {
        m_reconnect.Stop();
        SetWindowText(m_caption);
        // This runs after every read, so the watch is set again only when the store has a
        // different socket, as it may after reconnecting.
        if (m_serverWatch.Descriptor() != g_store.ServerSocket())
            m_serverWatch.Watch(g_store.ServerSocket(), [this] { OnServerReadable(); });
        return;
    }
    m_serverWatch.Stop();
    SetWindowText((m_caption.Bytes() + " (the server cannot be reached)").c_str());
    // Each failed attempt ends here too, so a running timer is left alone.
    if (!m_reconnect.Running())
        m_reconnect.Start(kReconnectMilliseconds, [this] { OnReconnectTick(); });
}

// The command's result is read from the store after the change has run: LastRefusal says whether
// it was made and LastRows which rows it touched.
void CQuillmereDlg::ApplyOnServer(RosterCommand shown, bool longWork, const std::function<void()>& change)
{
    {
        // The block ends the wait cursor before ReportServerRefusal can open its message box.
        std::optional<CWaitCursor> busy;
        if (longWork)
            busy.emplace();
        KeptPlace kept = KeepPlace();
        change();
        const bool made = g_store.LastRefusal() == CStudentStore::Refusal::None;
        // These commands work on the roster as a whole, so the filter is reset as after a reload.
        if (made && (shown == RosterCommand::DeleteAll || shown == RosterCommand::Simulate || shown == RosterCommand::Import))
            m_serverReload = true;
        // The student the command added or changed is the one selected afterwards.
        if (made && g_store.LastRows().size() == 1) {
            kept.selected = true;
            kept.row = g_store.LastRows().front();
        }
        ShowServerChanges(kept);
        if (kept.selected)
            if (const int row = RowOfPosition(g_store.PositionOfRow(kept.row)); row >= 0)
                ShowRow(row);
    }
    ShowServerState();
    // The refusal is told last, when the list behind the box already shows what the conflict
    // message says it shows.
    ReportServerRefusal();
}

void CQuillmereDlg::ReportServerRefusal()
{
    const StoreFailure& failure = g_store.SaveFailure();
    std::string text;
    switch (g_store.LastRefusal()) {
    case CStudentStore::Refusal::None: return;
    case CStudentStore::Refusal::Conflict:
        text = "The change was not made: " + failure.reason + ".\n\nThe list shows the roster as it is now.";
        break;
    case CStudentStore::Refusal::Refused: text = "The server did not make the change: " + failure.reason + "."; break;
    case CStudentStore::Refusal::Unreachable:
        text = "The server " + g_store.RosterName() + " cannot be reached (" + failure.reason +
               "), so the change was not made.\n\nQuillmere connects again by itself.";
        break;
    case CStudentStore::Refusal::Unknown:
        text = "The connection to the server " + g_store.RosterName() +
               " was lost as the change was being made, and it is not known whether it was made.\n\nOnce the server "
               "can be reached again, the list shows it if it was.";
        break;
    }
    MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
}
