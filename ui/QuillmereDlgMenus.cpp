/*
 * A right click on a student row pops up a menu built from the row menu entries, with the current
 * sort column ticked, and the chosen command goes to this window.
 */
#include "QuillmereDlg.h"

#include "RosterMenus.h"

void CQuillmereDlg::OnNMRclickList(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* click = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    // A click on the empty part of the list has item -1 and gets no menu.
    if (click->iItem < 0)
        return;
    CMenu menu;
    menu.CreatePopupMenu();
    for (const quillmere::MenuEntry& entry : quillmere::RowMenu()) {
        if (entry.id)
            menu.AppendMenu(MF_STRING, entry.id, entry.text);
        else
            menu.AppendMenu(MF_SEPARATOR);
    }
    CheckSortEntry(menu);
    POINT at = click->ptAction;
    m_listStudents.ClientToScreen(&at);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CQuillmereDlg::CheckSortEntry(CMenu& menu) const
{
    // Unsorted, the rows stand in the file's order, which is the order of No.
    const int current = m_sort.Sorted() ? m_sort.SortColumn() : 0;
    for (int column = 0; column < static_cast<int>(quillmere::kSortEntries.size()); ++column)
        menu.CheckMenuItem(quillmere::SortCommand(column), MF_BYCOMMAND | (column == current ? MF_CHECKED : MF_UNCHECKED));
}
