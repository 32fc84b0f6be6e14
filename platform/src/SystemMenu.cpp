/*
 * Holds a menu as a plain list of items that callers edit by command id. TrackPopupMenu turns the
 * list into a Qt popup, and the choice returns to the window as a WM_COMMAND.
 */
#include "platform/SystemMenu.h"

#include "MenuPopup.h"
#include "platform/Wnd.h"

#include <QMenu>

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR text)
{
    Item item;
    item.flags = nFlags;
    if (nFlags & MF_SEPARATOR) {
        item.id = 0;
    } else {
        item.id = static_cast<UINT>(nIDNewItem);
        item.text = text ? text : "";
    }
    m_items.push_back(std::move(item));
    return TRUE;
}

// The first item with the id wins. Separators carry id 0 and are skipped, so a search for 0 cannot
// hit one.
CMenu::Item* CMenu::FindByCommand(UINT id)
{
    for (Item& i : m_items)
        if (!(i.flags & MF_SEPARATOR) && i.id == id)
            return &i;
    return nullptr;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR text)
{
    Item* item = FindByCommand(nPosition);
    if (!item)
        return FALSE;
    item->flags = nFlags;
    item->id = static_cast<UINT>(nIDNewItem);
    item->text = text ? text : "";
    // Once checkable, an item stays so, and clearing its mark leaves it a checkable entry.
    item->checkable = item->checkable || (nFlags & MF_CHECKED);
    return TRUE;
}

DWORD CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    Item* item = FindByCommand(nIDCheckItem);
    if (!item)
        return static_cast<DWORD>(-1);
    // The result is the earlier state, MF_CHECKED or 0, so it has to be read before the flags
    // change.
    const DWORD previous = item->flags & MF_CHECKED;
    item->checkable = true;
    item->flags = (item->flags & ~MF_CHECKED) | (nCheck & MF_CHECKED);
    return previous;
}

BOOL CMenu::CreatePopupMenu()
{
    m_items.clear();
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT, int x, int y, CWnd* pWnd)
{
    QWidget* window = pWnd && pWnd->GetSafeHwnd() ? pWnd->GetSafeHwnd()->window() : nullptr;
    if (!window)
        return FALSE;
    QMenu* popup = qm::detail::MenuPopup(*this, window, [pWnd](UINT id) { pWnd->SendMessage(WM_COMMAND, id, 0); });
    popup->setObjectName(QStringLiteral("qm_popupMenu"));
    // The popup deletes itself on closing; a choice already queued survives, as it is tied to the
    // window. The popup call below does not wait for a choice.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->popup(QPoint(x, y));
    return TRUE;
}

void CMenu::ResetToSystemDefault()
{
    m_items.clear();
    AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}
