// This is the library's message box: owned by a window, with an OK button (or Yes and No, with
// Escape as No and MB_DEFBUTTON2 making No the default; or Yes, No and Cancel, with Escape as
// Cancel), the icon the type asks for (AfxMessageBox adds the exclamation icon when none is asked
// for), and captioned with the application's title.
#pragma once

#include "platform/WinDefs.h"

#include <functional>
#include <string>

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

namespace qm {

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    std::string caption;  // It is bytes.
    std::string text;     // It is bytes.
    UINT type = MB_OK;
    std::string yesText, noText;  // When not empty, these are what the Yes and No buttons say instead.
};

// This is a test seam: a handler that, when set, is asked instead of showing a box; it returns the
// button id (IDOK, IDYES, IDNO, IDCANCEL). Setting it returns the handler it replaces. An empty
// handler restores the real box.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type,
                   const std::string& yesText = {}, const std::string& noText = {});

}  // namespace qm
