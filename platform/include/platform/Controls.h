// Wrappers of the simple controls: push buttons, edits and statics.
#pragma once

#include "platform/Wnd.h"

class CButton : public CWnd {
public:
    using CWnd::CWnd;
};

class CStatic : public CWnd {
public:
    using CWnd::CWnd;
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;
};

class CEdit : public CWnd {
public:
    using CWnd::CWnd;
    // Limits the text the user can type or paste to nMax bytes of UTF-8 (0: no limit); an
    // input that would go beyond is refused as a whole, so a character is never split.
    // Texts set by the program are not cut (as on Windows).
    void SetLimitText(UINT nMax);
    void LimitText(int nChars = 0) { SetLimitText(static_cast<UINT>(nChars)); }
    UINT GetLimitText() const;
    // Selects characters [nStartChar, nEndChar); (0, -1) selects all, (-1, x) none.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
};

namespace qm::detail {
LRESULT EditDefProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
}
