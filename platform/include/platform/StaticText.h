// CStatic is a static text, or an icon (a template's Icon control). A '&' in a static's text
// marks a mnemonic that moves the focus to the next tab stop in template order ("&&" is one
// ampersand), unless the style has SS_NOPREFIX; a static takes no focus itself.
#pragma once

#include "platform/Wnd.h"

class CStatic : public CWnd {
public:
    using CWnd::CWnd;

protected:
    QString WidgetText() const override;
    void ShowWidgetText(const QString& text) override;
};
