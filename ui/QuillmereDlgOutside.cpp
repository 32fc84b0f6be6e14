// This follows the roster file when it changed outside Quillmere while the window is open: a
// Restore from the Trash, a backup copied back, another program's write. No save writes over
// it; the window shows it, or keeps its own roster once the file as it is now is in the Trash.
#include "QuillmereDlg.h"

#include "StudentStore.h"

#include <optional>

namespace {

constexpr const char* kQuestion =
    "The roster file was changed outside Quillmere. Show the file as it is now (the changes not saved yet are dropped), "
    "or keep the roster shown (the file as it is now goes to the Trash first)?";
constexpr const char* kShownAsItIsNow = "The roster file was changed outside Quillmere and is shown as it is now.";

}  // namespace

void CQuillmereDlg::SetNote(const std::string& text)
{
    m_note.SetWindowText(text.c_str());
}

void CQuillmereDlg::OnRosterFileChanged()
{
    if (m_answeringOutside) {
        m_outsideWaiting = true;
        return;
    }
    // Our own saves leave the store knowing the file, so there is nothing to do for them.
    if (!g_store.FileChangedOutside())
        return;
    if (g_store.HasUnsavedChanges())
        AskWhichRosterToKeep();
    else
        ShowFileAsItIsNow();
}

void CQuillmereDlg::AskWhichRosterToKeep()
{
    m_answeringOutside = true;
    const int answer = AskBetween(kQuestion, "&Show the File", "&Keep the Roster Shown", MB_YESNO | MB_ICONWARNING);
    if (answer == IDYES) {
        ShowFileAsItIsNow();
    } else {
        CWaitCursor busy;
        if (!g_store.KeepShownRoster()) {
            const std::string text = "The roster shown could not be saved to \"" + g_store.DataFilePath() + "\": could not " +
                                     g_store.SaveFailure().operation + " (" + g_store.SaveFailure().reason +
                                     ").\n\nNothing was written. The roster is kept in this window.";
            MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        }
    }
    m_answeringOutside = false;
    if (m_outsideWaiting) {
        m_outsideWaiting = false;
        OnRosterFileChanged();
    }
}

void CQuillmereDlg::ShowFileAsItIsNow()
{
    const bool wasAnswering = m_answeringOutside;
    m_answeringOutside = true;
    const int selected =
        PositionOfRow(static_cast<int>(m_listStudents.SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
    const int key = m_comboKey.GetCurSel();
    const CString value = m_strValue;
    {
        CWaitCursor busy;
        // Every view follows the records read again; the steps of Undo name the old file.
        g_store.Reload();
        m_history.Clear();
        ResetFilter();
        if (key > 0) {
            m_comboKey.SetCurSel(key);
            OnCbnSelchangeKey();
            for (std::size_t i = 0; i < m_valueItems.size(); ++i) {
                if (m_valueItems.Text(i) == value.Bytes()) {
                    m_comboValue.SetCurSel(static_cast<int>(i));
                    OnCbnSelchangeValue();
                    break;
                }
            }
        }
        if (const int row = RowOfPosition(selected); row >= 0)
            ShowRow(row);
        UpdateHistoryMenu();
    }
    SetNote(kShownAsItIsNow);
    if (g_store.LoadFailure().Failed())
        PostMessage(WM_QUILLMERE_LOAD_FAILURE);
    m_answeringOutside = wasAnswering;
}
