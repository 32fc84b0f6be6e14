// The application object starts the roster window and ends when it closes.
#pragma once

#include "platform/Platform.h"

class CQuillmereApp : public CWinApp {
public:
    CQuillmereApp();
    ~CQuillmereApp() override;

    BOOL InitInstance() override;
    // Returns the program's exit status: 2 for a command line it does not understand.
    int ExitInstance() override;

private:
    BOOL RunRosterWindow();
    int m_exitCode = 0;

    DECLARE_MESSAGE_MAP()
};
