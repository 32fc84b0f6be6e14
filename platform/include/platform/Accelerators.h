// Keyboard accelerators are key combinations that send a command to a dialog from whichever of
// its controls has the focus, as WM_COMMAND with the command's id, the way a menu command
// arrives (so ON_COMMAND entries take it).
#pragma once

#include "platform/WinDefs.h"

#include <initializer_list>

class CDialog;

namespace qm {

struct Accelerator {
    const char* keys;  // The keys are written as the desktop writes them: "Ctrl+Z", "Ctrl+Shift+Z".
    UINT command;
};

// The keys last as long as the dialog's window lives; call this once the window exists
// (OnInitDialog). The keys act only while that window is the active one, not while a dialog it
// opened is.
void AddAccelerators(CDialog& dialog, std::initializer_list<Accelerator> accelerators);

}  // namespace qm
