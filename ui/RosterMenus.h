// The roster window's menus hold these entries. A right click on a row opens the row's menu, built
// from RowMenu() alone: a new command of the rows takes its place in that list. Each entry sends
// the window WM_COMMAND with its id.
#pragma once

#include "ResourceIds.h"

#include "platform/WinDefs.h"

#include <array>
#include <vector>

namespace quillmere {

struct MenuEntry {
    UINT id;  // A separator has id 0.
    const char* text;
};

// Each column's "Sort by" entry clicks its heading.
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
