/*
 * Finds and calls the handler a class has registered for a message. OnWndMsg works out the code
 * and control id, and FindMessageEntry searches the tables from the object's own class towards its
 * bases.
 */
#include "platform/MessageMap.h"

namespace qm {

const MessageEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id)
{
    // The first match wins, so a derived class's entry hides its base's. Each table must end with
    // an entry whose message is 0, or the inner loop would run past it.
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const MessageEntry* e = map->entries; e->message != 0; ++e) {
            if (e->message != message)
                continue;
            // Commands and notifications are told apart by their code and control id; other
            // messages have one entry per table.
            if (message == WM_COMMAND || message == WM_NOTIFY) {
                if (e->code != code || e->id != id)
                    continue;
            }
            return e;
        }
    }
    return nullptr;
}

}  // namespace qm

// This is the root of the chain: an empty table with no base, where a search ends.
const qm::MessageMap* CCmdTarget::GetThisMessageMap()
{
    static constexpr qm::MessageEntry entries[] = {{0, 0, 0, nullptr}};
    static constexpr qm::MessageMap map{nullptr, &entries[0]};
    return &map;
}

BOOL CCmdTarget::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    UINT code = 0, id = 0;
    if (message == WM_COMMAND) {
        // A wParam of 0x00010005 gives code 1 and id 5.
        code = HIWORD(wParam);
        id = LOWORD(wParam);
    } else if (message == WM_NOTIFY) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!hdr)
            return FALSE;
        code = hdr->code;
        id = static_cast<UINT>(hdr->idFrom);
    }
    const qm::MessageEntry* e = qm::FindMessageEntry(GetMessageMap(), message, code, id);
    if (!e)
        return FALSE;
    // The message counts as handled whatever the handler returns; pResult is left untouched when
    // no entry matches.
    const LRESULT r = e->handler(this, wParam, lParam);
    if (pResult)
        *pResult = r;
    return TRUE;
}
