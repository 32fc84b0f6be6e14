// The shell's "open" request sends a web address to the desktop's URL handler through
// QDesktopServices::openUrl (tests intercept it with QDesktopServices::setUrlHandler). It returns a
// value above 32 when the request was carried out, as ShellExecute does.
#pragma once

#include "platform/WinDefs.h"

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, int nShowCmd);

namespace qm {
inline bool ShellSucceeded(HINSTANCE h)
{
    return reinterpret_cast<std::intptr_t>(h) > 32;
}
}  // namespace qm
