// CMenu is a window's system menu, or a popup menu the program builds (CreatePopupMenu) and shows
// where the user clicked (TrackPopupMenu): choosing an entry of a popup sends its window WM_COMMAND
// with the entry's id, once the popup has gone. An entry with MF_CHECKED shows a check mark (a
// screen reader tells it as checked). The system menu holds Minimize (SC_MINIMIZE) and Close
// (SC_CLOSE), then what the program appends. The window manager owns the title bar's own menu and
// lets no program add to it, so each dialog has a menu of its own: a popup on a right click on its
// background, the Menu key, Shift+F10 and Alt+Space. Choosing an entry sends WM_SYSCOMMAND with its
// id through the dialog's message table, and the dialog's default processing carries out Minimize
// and Close (Close acts as Cancel).
#pragma once

#include "platform/CString.h"
#include "platform/WinDefs.h"

#include <vector>

class CWnd;
class QMenu;
class QWidget;

class CMenu {
public:
    struct Item {
        UINT flags = MF_STRING;
        UINT id = 0;
        std::string text;        // The text keeps bytes; '&' marks the access key, and '\t' starts the key text.
        bool checkable = false;  // CheckMenuItem named it, so it is shown as checked or not.
    };

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    const std::vector<Item>& Items() const { return m_items; }
    // Gives the entry with command id nPosition new flags (MF_GRAYED: shown, but it cannot be
    // chosen), id and text. It returns FALSE when there is no such entry.
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);

    // Sets the entry with command id nIDCheckItem to nCheck, MF_CHECKED or MF_UNCHECKED, and
    // returns the previous state, or -1 without such an entry.
    DWORD CheckMenuItem(UINT nIDCheckItem, UINT nCheck);

    void ResetToSystemDefault();
    BOOL CreatePopupMenu();
    // Shows the popup with its top-left corner at (x, y) on the desktop; returns at once.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd);

private:
    Item* FindByCommand(UINT id);

    std::vector<Item> m_items;
};
