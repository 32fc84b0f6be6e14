// CWinApp is the one application object. Construct it as a static object: its constructor
// registers it and does no Qt work (it runs before the QApplication exists). The platform's
// main() (library quillmere_platform_main) builds the QApplication and calls InitInstance; when
// that returns FALSE the program ends at once, else Run() runs the event loop.
#pragma once

#include "platform/MessageMap.h"
#include "platform/WinDefs.h"

class CWnd;

class CWinApp : public CCmdTarget {
    DECLARE_MESSAGE_MAP()
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    void OnHelp();  // The default Help command has no help content, so nothing happens.

    CWnd* m_pMainWnd = nullptr;
    // The application's title is the name given to the constructor, else the program file's name
    // without its extension ("quillmere"). It is set before InitInstance runs.
    LPCTSTR m_pszAppName = nullptr;

private:
    const char* m_givenName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Returns the application's title, also when there is no application object (tests).
LPCTSTR AfxGetAppName();
void AfxEnableControlContainer();

namespace qm {
// Names the program's desktop entry (its file name without ".desktop"): docks and Wayland
// compositors match the program's windows to the entry's name and icon by it.
void SetDesktopEntry(const char* id);

// Sets the icon of every window that sets none of its own, such as a message box shown before
// the program's first window.
void SetApplicationIcon(HICON icon);

// Programs and tests that make their own QApplication call this, the platform's main() without the
// process entry: it calls the application's InitInstance, then Run when it returned TRUE.
int RunApplication();

// Sets what main() sets for the whole process before anything else; a benchmark that stands for
// the program calls it too. Large blocks always get a mapping of their own, which goes back to
// the system when freed.
void PrepareProcess();
}  // namespace qm
