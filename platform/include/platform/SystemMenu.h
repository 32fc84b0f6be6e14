// CMenu: a window's system menu: Minimize (SC_MINIMIZE) and Close (SC_CLOSE), then what the
// program appends. The window manager owns the title bar's own menu and lets no program add to
// it, so each dialog has a menu of its own: a popup on a right click on its background, the
// Menu key, Shift+F10 and Alt+Space. Choosing an entry sends WM_SYSCOMMAND with its id through
// the dialog's message table, and the dialog's default processing carries out Minimize and
// Close (Close acts as Cancel).
#pragma once

#include "platform/CString.h"
#include "platform/WinDefs.h"

#include <vector>

class CMenu {
public:
    struct Item {
        UINT flags = MF_STRING;
        UINT id = 0;
        std::string text;  // bytes; '&' marks the access key, '\t' starts the key text
    };

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    const std::vector<Item>& Items() const { return m_items; }
    // Gives the entry with command id nPosition new flags (MF_GRAYED: shown, but it cannot be
    // chosen), id and text; FALSE when there is no such entry.
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);

    void ResetToSystemDefault();

private:
    Item* FindByCommand(UINT id);

    std::vector<Item> m_items;
};
