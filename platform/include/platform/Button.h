// CButton is a push button. A click, Space on the focused button, Enter on the default button
// and the button's mnemonic (Alt+letter, pressed at once) send WM_COMMAND/BN_CLICKED from its
// id to the dialog.
#pragma once

#include "platform/Wnd.h"

class CButton : public CWnd {
public:
    using CWnd::CWnd;

protected:
    QString WidgetText() const override;
    void ShowWidgetText(const QString& text) override;
};
