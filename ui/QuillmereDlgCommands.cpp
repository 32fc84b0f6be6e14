// The roster window's commands live here: the buttons and the double click in the list.
#include "QuillmereDlg.h"

#include "ProgramResources.h"
#include "StudentEditDlg.h"

#include "SimulateStudents.h"
#include "StudentStore.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

// From here on a save and the rebuilt list take long enough for the user to notice.
constexpr std::size_t kLargeRoster = 100'000;

bool IsLargeRoster()
{
    return g_store.m_records.size() >= kLargeRoster;
}

// This shows the busy cursor for as long as a long command works, but never while a dialog waits for the user.
class BusyCursor {
public:
    explicit BusyCursor(bool busy)
    {
        if (busy)
            m_cursor.emplace();
    }

private:
    std::optional<CWaitCursor> m_cursor;
};

// Returns the record position behind the selected row, read back from its "No" text, or nothing
// when no row is selected. The position may name no record; the callers check.
std::optional<long long> SelectedPosition(CListCtrl& list)
{
    const auto row =
        static_cast<int>(list.SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), static_cast<LPARAM>(LVNI_SELECTED)));
    if (row < 0)
        return std::nullopt;
    const CString number = list.GetItemText(row, 0);
    return static_cast<long long>(qm::CAtoi(number)) - 1;
}

// Checks that the record at position is still the row, at the version, the form was opened on;
// else the user is told, and the list shows it as it is now.
bool StillAsShown(const ServerRow& shown, long long& position)
{
    const int now = g_store.PositionOfRow(shown);
    if (now >= 0 && g_store.RowAt(now).version == shown.version) {
        position = now;
        return true;
    }
    AfxMessageBox(now >= 0 ? "Another desk changed this student while the form was open, so the change was not made.\n\n"
                             "The list shows the student as it is now."
                           : "Another desk removed this student while the form was open, so the change was not made.",
                  MB_OK | MB_ICONWARNING);
    return false;
}

bool IsRecordPosition(long long position)
{
    return position >= 0 && position < static_cast<long long>(g_store.m_records.size());
}

std::string UnreadableRoster()
{
    return "The roster file \"" + g_store.DataFilePath() + "\" could not be read when Quillmere started (" +
           g_store.LoadFailure().reason + ")";
}

// Tells where a save went wrong and why: "to "<file>": could not <step> (<reason>)".
std::string WhereSaveFailed()
{
    const StoreFailure& failure = g_store.SaveFailure();
    return "to \"" + g_store.DataFilePath() + "\": could not " + failure.operation + " (" + failure.reason + ")";
}

// Tells a failed save, once per command: the records in memory keep the change, and the next
// save that succeeds writes them all, unless the roster was never read, in which case no save
// can succeed.
void ReportSaveFailure(CWnd& owner)
{
    if (!g_store.SaveFailure().Failed())
        return;
    std::string text;
    if (g_store.LoadFailure().Failed()) {
        text = "The change could not be saved. " + UnreadableRoster() +
               ", and Quillmere does not write over a roster it could not read.\n\nNo change made in this "
               "window can be saved.";
    } else {
        text = "The roster could not be saved " + WhereSaveFailed() +
               ".\n\nThe change is kept in this window and will be saved with the next change that succeeds.";
    }
    owner.MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
}

std::string Students(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " student" : " students");
}

}  // namespace

bool CQuillmereDlg::MayClose()
{
    if (!g_store.HasUnsavedChanges())
        return true;
    std::size_t unsaved = 0;
    {
        BusyCursor busy(IsLargeRoster());
        g_store.Save(false);
        if (!g_store.HasUnsavedChanges())
            return true;
    }
    // When the file changed outside, which roster stays is the user's to say before anything else.
    if (g_store.SaveFailure().changedOutside) {
        AskWhichRosterToKeep();
        if (!g_store.HasUnsavedChanges())
            return true;
    }
    {
        BusyCursor busy(IsLargeRoster());
        unsaved = g_store.CountUnsavedStudents();
    }
    if (unsaved == 0)  // The changes were undone, so the file already holds what the window shows.
        return true;
    std::string text;
    if (g_store.LoadFailure().Failed()) {
        text = UnreadableRoster() + ", so the changes to " + Students(unsaved) + " cannot be saved.";
    } else {
        text = "The changes to " + Students(unsaved) + " could not be saved " + WhereSaveFailed() + ".";
    }
    text += "\n\nClose Quillmere and lose them?";
    return MessageBox(text.c_str(), nullptr, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) == IDYES;
}

void CQuillmereDlg::OnBnClickedOk()
{
    // The user who keeps the window open to save first has not asked for the page yet.
    if (!MayClose())
        return;
    const std::string address = quillmere::WebPageAddress();
    if (!qm::ShellSucceeded(ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL))) {
        const std::string text =
            "The web page " + address + " could not be opened: no program to open web pages was found on this desktop.";
        MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    }
    OnCancel();
}

void CQuillmereDlg::OnBnClickedCancel()
{
    if (MayClose())
        OnCancel();
}

void CQuillmereDlg::OnBnClickedSimulate()
{
    Apply(RosterCommand::Simulate, true, [this] { m_history.Simulate(SeedFromClock()); });
}

void CQuillmereDlg::OnBnClickedAdd()
{
    StudentRecord record{};
    CStudentEditDlg dlg(&record, CStudentEditDlg::kModeAdd);
    if (dlg.DoModal() != IDOK)
        return;
    Apply(RosterCommand::Add, IsLargeRoster(), [&] { m_history.Add(record); });
}

void CQuillmereDlg::OnBnClickedEdit()
{
    std::optional<long long> position = SelectedPosition(m_listStudents);
    if (!position || !IsRecordPosition(*position))
        return;
    StudentRecord record = g_store.m_records[static_cast<std::size_t>(*position)];
    const std::optional<ServerRow> shown =
        g_store.OnServer() ? std::optional(g_store.RowAt(static_cast<int>(*position))) : std::nullopt;
    CStudentEditDlg dlg(&record, CStudentEditDlg::kModeEdit);
    if (dlg.DoModal() != IDOK)
        return;
    // Another desk's change may have come while the form was open, and it is not written over.
    if (shown && !StillAsShown(*shown, *position))
        return;
    Apply(RosterCommand::Edit, IsLargeRoster(), [&] { m_history.Edit(static_cast<int>(*position), record); });
}

void CQuillmereDlg::OnBnClickedDelete()
{
    const std::optional<long long> position = SelectedPosition(m_listStudents);
    if (!position || !IsRecordPosition(*position))
        return;
    Apply(RosterCommand::Delete, IsLargeRoster(), [&] { m_history.Delete(static_cast<int>(*position)); });
}

void CQuillmereDlg::OnBnClickedDeleteAll()
{
    Apply(RosterCommand::DeleteAll, IsLargeRoster(), [this] { m_history.DeleteAll(); });
}

void CQuillmereDlg::OnHdnItemdblclickList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
}

void CQuillmereDlg::OnNMDblclkList(NMHDR*, LRESULT* pResult)
{
    OnBnClickedEdit();
    *pResult = 0;
}

void CQuillmereDlg::OnUndo()
{
    const std::optional<RosterCommand> command = m_history.NextUndo();
    if (!command)
        return;
    // Undoing Delete All brings back a roster of any size.
    Apply(*command, IsLargeRoster() || *command == RosterCommand::DeleteAll || *command == RosterCommand::ImportReplacing,
          [this] { m_history.Undo(); });
}

void CQuillmereDlg::OnRedo()
{
    const std::optional<RosterCommand> command = m_history.NextRedo();
    if (!command)
        return;
    StoreFailure refused;
    Apply(*command, IsLargeRoster(), [&] { m_history.Redo(&refused); });
    if (refused.Failed()) {
        const std::string text = std::string("The ") + CommandName(*command) + " could not be redone: could not " +
                                 refused.operation + " (" + refused.reason + "). The roster is as it was.";
        MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    }
}

void CQuillmereDlg::OnRosterChange(const RosterChange& change)
{
    // The list still shows the roster as it was, so the row a student that went leaves is found there.
    const long long position = change.Position();
    m_touched.position = static_cast<int>(position);
    m_touched.gone = position >= 0 && change.Removes();
    m_touched.rowLeft = m_touched.gone ? RowOfPosition(m_touched.position) : -1;
    m_sort.Follow(change);
    m_valueItems.Follow(change);
    m_find.Follow(change);
    m_foundRow = -1;  // The find's count is made afresh for the changed roster.
}

void CQuillmereDlg::Apply(RosterCommand shown, bool longWork, const std::function<void()>& change)
{
    if (g_store.OnServer())
        return ApplyOnServer(shown, longWork, change);
    // A change of the file outside waits until this command is told.
    m_answeringOutside = true;
    SetNote("");
    {
        BusyCursor busy(longWork);
        m_touched = {};
        change();
        ShowChange(shown);
        // The user's place afterwards is the student a command of one student touched, or the
        // row one that went leaves behind.
        const bool ofOne = shown == RosterCommand::Add || shown == RosterCommand::Edit || shown == RosterCommand::Delete;
        const int row = !ofOne           ? -1
                        : m_touched.gone ? std::min(m_touched.rowLeft, m_listStudents.GetItemCount() - 1)
                                         : RowOfPosition(m_touched.position);
        if (row >= 0)
            ShowRow(row);
    }
    m_answeringOutside = false;
    if (g_store.SaveFailure().changedOutside) {
        AskWhichRosterToKeep();
    } else {
        ReportSaveFailure(*this);
        if (m_outsideWaiting) {
            m_outsideWaiting = false;
            OnRosterFileChanged();
        }
    }
}

// Undo and Redo show their result as the command itself does.
void CQuillmereDlg::ShowChange(RosterCommand command)
{
    if (command == RosterCommand::DeleteAll || command == RosterCommand::Simulate || command == RosterCommand::Import ||
        command == RosterCommand::ImportReplacing)
        ResetFilter();
    else
        RefreshList();
    UpdateHistoryMenu();
}

void CQuillmereDlg::UpdateHistoryMenu()
{
    CMenu* menu = GetSystemMenu(FALSE);
    if (!menu)
        return;
    auto update = [menu](UINT id, const char* verb, const char* keys, std::optional<RosterCommand> next) {
        std::string text = verb;
        if (next)
            text = text + " " + CommandName(*next);
        text = "&" + text + "\t" + keys;
        menu->ModifyMenu(id, MF_STRING | (next ? MF_ENABLED : MF_GRAYED), id, text.c_str());
    };
    update(IDM_UNDO, "Undo", "Ctrl+Z", m_history.NextUndo());
    update(IDM_REDO, "Redo", "Ctrl+Shift+Z", m_history.NextRedo());
}
