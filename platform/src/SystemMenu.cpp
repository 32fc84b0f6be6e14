/*
 * Holds a menu as a plain list of items, which commands look up by id and can rewrite in place.
 */
#include "platform/SystemMenu.h"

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

// Separators are stored with id 0 and skipped here; of items sharing an id, the first wins.
CMenu::Item* CMenu::FindByCommand(UINT id)
{
    for (Item& i : m_items)
        if (!(i.flags & MF_SEPARATOR) && i.id == id)
            return &i;
    return nullptr;
}

// nPosition is matched as a command id; afterwards the item answers to nIDNewItem.
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR text)
{
    Item* item = FindByCommand(nPosition);
    if (!item)
        return FALSE;
    item->flags = nFlags;
    item->id = static_cast<UINT>(nIDNewItem);
    item->text = text ? text : "";
    return TRUE;
}

void CMenu::ResetToSystemDefault()
{
    m_items.clear();
    AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenu(MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
}
