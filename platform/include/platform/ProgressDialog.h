// A long piece of work shows a progress dialog over its owner, with a Cancel button: it shows
// itself only once the work has lasted long enough to be noticed. From the start it is modal to its
// owner's window: no key or click reaches that window while it lives, and Escape there cancels as
// Cancel does.
#pragma once

#include "platform/Wnd.h"

#include <memory>

class QProgressDialog;
class QObject;

class CProgressDialog {
public:
    CProgressDialog(CWnd* owner, const char* text);
    ~CProgressDialog();
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // Tells how far the work has come, from 0 to 1, and lets the windows repaint and the user
    // press Cancel. It returns false once the user cancelled.
    bool SetProgress(double fraction);
    // Begins the last step, which cannot be cancelled: the dialog says text (shown at once when
    // show is true, or when the dialog is up already) and no longer takes Cancel. It returns
    // false, and changes nothing, when the user cancelled before it.
    bool BeginLastStep(const char* text, bool show);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    std::unique_ptr<QObject> m_inputGuard;
    bool m_cancellable = true;
};
