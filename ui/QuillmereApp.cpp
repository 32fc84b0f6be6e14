#include "QuillmereApp.h"

#include "InstanceLock.h"
#include "ProgramResources.h"
#include "QuillmereDlg.h"

#include "RosterPlace.h"
#include "StudentStore.h"

#include "platform/RunningCopy.h"

#include <optional>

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
    // A message box shown before the window (a refused second copy) carries the icon as well.
    quillmere::EnsureResources();
    qm::SetApplicationIcon(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)));

    INITCOMMONCONTROLSEX initCtrls;
    initCtrls.dwSize = sizeof(initCtrls);
    initCtrls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&initCtrls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();

    // Held until the window has closed: two copies would overwrite each other's saves.
    // The roster is read only under the lock, so that no copy works from a stale one.
    const RosterPlace place = LocateRoster(g_store.DataFilePath());
    std::optional<InstanceLock> lock;
    std::optional<qm::RunningCopyListener> listener;
    if (!place.unsafe.empty()) {
        // The window tells why, as for any roster that could not be read.
        g_store.LeaveFileAlone({"use the roster", place.unsafe});
    } else if (!place.file.empty()) { // else there is no data folder to lock; a save tells why
        lock.emplace(place.lockFile, place.file);
        const std::string socketPath = place.file + ".socket";
        if (lock->HeldElsewhere()) {
            qm::AskRunningCopyToShowItself(socketPath);
            AfxMessageBox("Quillmere is already running.", MB_OK | MB_ICONWARNING);
            return FALSE;
        }
        if (!lock->Problem().empty()) {
            const std::string text = "Quillmere cannot make sure that no other copy of it uses this roster: it " +
                                     lock->Problem() +
                                     ".\n\nTwo copies at once would overwrite each other's changes.";
            AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
        } else {
            listener.emplace(socketPath);
        }
    }
    if (place.unsafe.empty())
        g_store.Load();

    CQuillmereDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
