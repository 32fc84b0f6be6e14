// CEdit is a single-line edit. Each change of its text, the program's too, sends WM_COMMAND
// EN_CHANGE from its id. It understands EM_SETSEL (the dialog selects an edit's whole text when
// it gives it the focus).
#pragma once

#include "platform/Wnd.h"

#include <functional>

class CEdit : public CWnd {
public:
    using CWnd::CWnd;
    // Limits the text the user can type or paste to nMax bytes of UTF-8 (0: no limit): an
    // input that would go beyond keeps the whole characters that fit, and the field beeps.
    // Texts set by the program are not cut (as on Windows).
    void SetLimitText(UINT nMax);
    // Selects characters [nStartChar, nEndChar); (0, -1) selects all, (-1, x) none.
    void SetSel(int nStartChar, int nEndChar);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QString WidgetText() const override;
    void ShowWidgetText(const QString& text) override;
};

namespace qm {
// Tests set this handler, and a field that cuts its input calls it instead of the desktop's beep.
using BeepHandler = std::function<void()>;
BeepHandler SetBeepHandler(BeepHandler handler);
}  // namespace qm
