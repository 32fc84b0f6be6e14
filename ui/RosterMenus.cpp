/*
 * Builds the row menu once, on the first call, as fixed commands followed by the sort entries, and
 * hands every caller the same list.
 */
#include "RosterMenus.h"

namespace quillmere {

const std::vector<MenuEntry>& RowMenu()
{
    static const std::vector<MenuEntry> entries = [] {
        std::vector<MenuEntry> e{
            {IDC_BUTTON_EDIT, "&Edit…"},
            {IDC_BUTTON_DELETE, "&Delete\tDel"},
            {0, nullptr},
            {IDM_FIND, "&Find…\tCtrl+F"},
            {0, nullptr},
            {IDM_EXPORT_CSV, "&Export to CSV…"},
            {IDM_IMPORT_CSV, "&Import from CSV…"},
            {IDM_PRINT, "Print…\tCtrl+P"},
            {IDM_EXPORT_PDF, "Export to P&DF…"},
            {0, nullptr},
        };
        // The index is also the column number, so kSortEntries must keep the columns' order: index
        // 2, the age, gets IDM_SORT_FIRST + 0x20.
        for (int column = 0; column < static_cast<int>(kSortEntries.size()); ++column)
            e.push_back({SortCommand(column), kSortEntries[static_cast<std::size_t>(column)]});
        return e;
    }();
    return entries;
}

}  // namespace quillmere
