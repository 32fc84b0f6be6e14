// The library's message box belongs to a window and has an OK button (or Yes and No, with Escape as
// No and MB_DEFBUTTON2 making No the default; or Yes, No and Cancel, with Escape as Cancel), the
// icon the type asks for (AfxMessageBox adds the exclamation icon when none is asked for), and the
// application's title as its caption.
#pragma once

#include "platform/WinDefs.h"

#include <functional>
#include <string>

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

namespace qm {

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    std::string caption;  // The caption keeps bytes.
    std::string text;     // The text keeps bytes.
    UINT type = MB_OK;
    std::string yesText, noText;  // When not empty, the Yes and No buttons say these instead.
};

// Tests set a handler that is asked instead of showing a box; it returns the button id (IDOK,
// IDYES, IDNO, IDCANCEL). Setting it returns the handler it replaces. An empty handler restores the
// real box.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type,
                   const std::string& yesText = {}, const std::string& noText = {});

}  // namespace qm
