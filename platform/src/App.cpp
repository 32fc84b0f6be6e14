#include "platform/App.h"

#include "platform/Icon.h"
#include "platform/Wnd.h"

#include <QApplication>

#include <filesystem>
#include <malloc.h>
#include <string>
#include <system_error>

namespace {
CWinApp*& TheApp()
{
    static CWinApp* app = nullptr;
    return app;
}

const std::string& ProgramTitle()
{
    // The title is the program file's name without its extension.
    static const std::string title = [] {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty())
            return std::string("quillmere");
        return exe.stem().string();
    }();
    return title;
}
}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_givenName(lpszAppName)
{
    // No Qt work is done here, because this runs during static initialisation.
    if (!TheApp())
        TheApp() = this;
    m_pszAppName = m_givenName;
}

CWinApp::~CWinApp()
{
    if (TheApp() == this)
        TheApp() = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    const int rc = QApplication::exec();
    const int exitCode = ExitInstance();
    return rc != 0 ? rc : exitCode;
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::OnHelp() {}

CWinApp* AfxGetApp()
{
    return TheApp();
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

LPCTSTR AfxGetAppName()
{
    if (CWinApp* app = AfxGetApp()) {
        if (app->m_pszAppName)
            return app->m_pszAppName;
    }
    return ProgramTitle().c_str();
}

void AfxEnableControlContainer() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*)
{
    return TRUE;
}

namespace qm {
void SetDesktopEntry(const char* id)
{
    QGuiApplication::setDesktopFileName(QString::fromUtf8(id));
}

void SetApplicationIcon(HICON icon)
{
    if (icon)
        QGuiApplication::setWindowIcon(icon->icon);
}

void PrepareProcess()
{
    // The allocator of glibc raises its mapping threshold after the first large block is freed;
    // arrays of a big roster that are reallocated as they grow then leave their old blocks
    // resident in the heap, and the process grows with every such change. Setting the threshold
    // (to glibc's own first value) keeps it where it is.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

int RunApplication()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    if (!app->m_pszAppName)
        app->m_pszAppName = AfxGetAppName();
    QGuiApplication::setApplicationName(QString::fromUtf8(app->m_pszAppName));
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
}  // namespace qm
