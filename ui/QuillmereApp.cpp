#include "QuillmereApp.h"

#include "InstanceLock.h"
#include "QuillmereDlg.h"

#include "StudentStore.h"

#ifndef QUILLMERE_APP_ID
#error "QUILLMERE_APP_ID must name the program's desktop id"
#endif

BEGIN_MESSAGE_MAP(CQuillmereApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CQuillmereApp::CQuillmereApp() = default;

CQuillmereApp::~CQuillmereApp() = default;

BOOL CQuillmereApp::InitInstance()
{
    // Docks and Wayland compositors match the window to its desktop entry by this name.
    qm::SetDesktopEntry(QUILLMERE_APP_ID);

    INITCOMMONCONTROLSEX initCtrls;
    initCtrls.dwSize = sizeof(initCtrls);
    initCtrls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&initCtrls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();

    // Held until the window has closed: two copies would overwrite each other's saves.
    const InstanceLock lock(InstanceLock::PathBeside(g_store.DataFilePath()));
    if (lock.HeldElsewhere()) {
        AfxMessageBox("Quillmere is already running.", MB_OK | MB_ICONWARNING);
        return FALSE;
    }

    CQuillmereDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
