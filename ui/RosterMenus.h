// These are the entries of the roster window's menus. A right click on a row opens the row's
// menu, built from RowMenu() alone: a new command of the rows takes its place in that list.
// Each entry sends the window WM_COMMAND with its id.
#pragma once

#include "ResourceIds.h"

#include "platform/WinDefs.h"

#include <array>
#include <vector>

namespace quillmere {

struct MenuEntry {
    UINT id;  // It is 0 for a separator.
    const char* text;
};

// These are the "Sort by" entries of each column, which click its heading.
inline constexpr std::array<const char*, 6> kSortEntries{
    "Sort by N&o (the file's order)", "Sort by Na&me", "Sort by A&ge", "Sort by Ci&ty", "Sort by Countr&y", "Sort by G&PA",
};
constexpr UINT SortCommand(int column)
{
    return IDM_SORT_FIRST + 0x10 * static_cast<UINT>(column);
}

// Returns the menu of the row a right click selected.
const std::vector<MenuEntry>& RowMenu();

}  // namespace quillmere
