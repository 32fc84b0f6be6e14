// The application object: starts the roster window and ends when it closes.
#pragma once

#include "platform/Platform.h"

class CQuillmereApp : public CWinApp {
public:
    CQuillmereApp();
    ~CQuillmereApp() override;

    BOOL InitInstance() override;

private:
    BOOL RunRosterWindow();

    DECLARE_MESSAGE_MAP()
};
