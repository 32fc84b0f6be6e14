#include "QuillmereApp.h"

#include "ImportRoster.h"
#include "InstanceLock.h"
#include "ProgramResources.h"
#include "QuillmereDlg.h"
#include "ServerChoice.h"

#include "StudentStore.h"

#include "platform/RunningCopy.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifndef QUILLMERE_APP_ID
#error "QUILLMERE_APP_ID must name the program's desktop id"
#endif

BEGIN_MESSAGE_MAP(CQuillmereApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

namespace {

// --help and --import-roster are done before the toolkit starts, so that they need no display.
int WithoutWindow(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    for (const std::string& argument : arguments)
        if (argument == "--import-roster") {
            const ServerChoice choice = ChooseServer(arguments, std::getenv("QUILLMERE_SERVER"));
            if (!choice.error.empty()) {
                std::fprintf(stderr, "quillmere: %s\n\n%s", choice.error.c_str(), kUsage);
                return 2;
            }
            return ImportRosterFile(choice.importRoster, choice.address);
        }
    return -1;
}

}  // namespace

CQuillmereApp::CQuillmereApp()
{
    qm::SetEarlyArgumentCheck(WithoutWindow);
}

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

    const ServerChoice choice = ChooseServer(qm::ProgramArguments(), std::getenv("QUILLMERE_SERVER"));
    if (choice.help || !choice.error.empty()) {
        if (!choice.error.empty())
            std::fprintf(stderr, "quillmere: %s\n\n", choice.error.c_str());
        std::fputs(kUsage, choice.error.empty() ? stdout : stderr);
        m_exitCode = choice.error.empty() ? 0 : 2;
        return FALSE;
    }
    if (!choice.address.empty()) {
        // The server keeps the desks apart, so there is no lock, and as many copies as the user likes.
        g_store.UseServer(choice.address);
        g_store.Load();
        return RunRosterWindow();
    }

    // The lock is held until the window has closed: two copies would overwrite each other's
    // saves. The roster is read only under the lock, so that no copy works from a stale one. An
    // unsafe place is told by the window, as any roster that could not be read; without a data
    // folder there is nothing to lock, and a save tells why; what is not a regular file gets no
    // lock beside it, and its load tells.
    const RosterPlace& place = g_store.Place();
    std::optional<InstanceLock> lock;
    std::optional<qm::RunningCopyListener> listener;
    if (place.unsafe.empty() && !place.lockFile.empty()) {
        lock.emplace(place.lockFile, place.file);
        const std::string socketPath = place.file + ".socket";
        if (lock->HeldElsewhere()) {
            qm::AskRunningCopyToShowItself(socketPath);
            AfxMessageBox("Quillmere is already running.", MB_OK | MB_ICONWARNING);
            return FALSE;
        }
        if (!lock->Problem().empty()) {
            const std::string text = "Quillmere cannot make sure that no other copy of it uses this roster: it " +
                                     lock->Problem() + ".\n\nTwo copies at once would overwrite each other's changes.";
            AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
        } else {
            listener.emplace(socketPath);
        }
    }
    g_store.Load();
    return RunRosterWindow();
}

int CQuillmereApp::ExitInstance()
{
    CWinApp::ExitInstance();
    return m_exitCode;
}

BOOL CQuillmereApp::RunRosterWindow()
{
    CQuillmereDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
