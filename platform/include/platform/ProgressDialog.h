// A progress dialog over its owner for a long piece of work, with a Cancel button: it shows
// itself only once the work has lasted long enough to be noticed.
#pragma once

#include "platform/Wnd.h"

#include <memory>

class QProgressDialog;

class CProgressDialog {
public:
    CProgressDialog(CWnd* owner, const char* text);
    ~CProgressDialog();
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // How far the work has come, from 0 to 1; lets the windows repaint and the user press
    // Cancel. False once the user cancelled.
    bool SetProgress(double fraction);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};
