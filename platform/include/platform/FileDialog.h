// CFileDialog is the desktop's dialog for picking a file to open or a name to save under (Qt's
// file dialog, the desktop's own where Qt has one). A save dialog asks before replacing a file
// and adds the default extension to a name without one.
#pragma once

#include "platform/CString.h"
#include "platform/Wnd.h"

#include <functional>
#include <string>

class CFileDialog {
public:
    // The filter is written as the library writes it: "CSV files (*.csv)|*.csv|All files (*)|*|".
    CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr, DWORD dwFlags = 0,
                LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);

    INT_PTR DoModal();  // It returns IDOK with a path picked, else IDCANCEL.
    CString GetPathName() const { return m_path; }

    // As in the library's OPENFILENAME, this holds the folder the dialog opens in (bytes), when set.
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

// Returns the user's documents folder (XDG_DOCUMENTS_DIR), or the home folder where there is none.
std::string DocumentsFolder();

struct FileDialogRequest {
    bool open = true;
    std::string fileName;  // The dialog offers this name.
    std::string folder;    // The dialog opens in this folder, or in Qt's choice when it is empty.
};
// Tests set a handler that answers instead of the dialog with the path picked, or an empty text for
// Cancel. Setting it returns the handler it replaces.
using FileDialogHandler = std::function<std::string(const FileDialogRequest&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

}  // namespace qm
