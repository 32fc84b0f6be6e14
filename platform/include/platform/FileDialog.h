// CFileDialog: the desktop's dialog for picking a file to open or a name to save under
// (Qt's file dialog, the desktop's own where Qt has one). A save dialog asks before replacing
// a file and adds the default extension to a name without one.
#pragma once

#include "platform/CString.h"
#include "platform/Wnd.h"

#include <functional>
#include <string>

class CFileDialog {
public:
    // filter: "CSV files (*.csv)|*.csv|All files (*)|*|" as the library writes it.
    CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr, DWORD dwFlags = 0,
                LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);

    INT_PTR DoModal();  // IDOK with a path picked, else IDCANCEL
    CString GetPathName() const { return m_path; }

    // As the library's OPENFILENAME: the folder the dialog opens in (bytes), when set.
    struct {
        LPCTSTR lpstrInitialDir = nullptr;
    } m_ofn;

private:
    bool m_open;
    std::string m_defaultExtension;
    std::string m_fileName;
    std::string m_filter;
    CWnd* m_parent;
    CString m_path;
};

namespace qm {

// The user's documents folder (XDG_DOCUMENTS_DIR), or the home folder where there is none.
std::string DocumentsFolder();

struct FileDialogRequest {
    bool open = true;
    std::string fileName;  // the name offered
    std::string folder;    // the folder it opens in; empty for Qt's choice
};
// Test seam: a handler that, when set, answers instead of the dialog: the path picked, or an
// empty text for Cancel. Returns the handler it replaces.
using FileDialogHandler = std::function<std::string(const FileDialogRequest&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

}  // namespace qm
