/*
 * Asks the user for a file to open or save. The constructor stores the request, and DoModal() puts
 * it either to the handler set by SetFileDialogHandler() or to a Qt dialog, then leaves the chosen
 * path in m_path. File names are converted between Qt's strings and the bytes the program uses.
 */
#include "platform/FileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace qm {
namespace {
FileDialogHandler& Handler()
{
    static FileDialogHandler handler;
    return handler;
}
}  // namespace

std::string DocumentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system may name a documents folder that does not exist; the home folder then stands in.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QFile::encodeName(folder).toStdString();
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    FileDialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace qm

// Null strings become empty ones, which DoModal() takes as not given. The unnamed flags argument
// has no effect.
CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD, LPCTSTR lpszFilter,
                         CWnd* pParentWnd)
    : m_open(bOpenFileDialog != FALSE), m_defaultExtension(lpszDefExt ? lpszDefExt : ""),
      m_fileName(lpszFileName ? lpszFileName : ""), m_filter(lpszFilter ? lpszFilter : ""), m_parent(pParentWnd)
{
}

namespace {
// Turns "Name (*.x)|*.x|Other (*)|*|" into Qt's "Name (*.x)" filters.
QStringList Filters(const std::string& filter)
{
    QStringList names;
    const QStringList parts = qm::BytesToDisplay(filter).split(QLatin1Char('|'));
    // Parts come in pairs, and only the first of each is kept, since Qt reads the patterns from
    // its brackets. The example gives "Name (*.x)" and "Other (*)". An empty name, as extra
    // closing bars can leave, is skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            names << parts[i];
    return names;
}
}  // namespace

INT_PTR CFileDialog::DoModal()
{
    // The path is cleared first, so a cancelled run does not keep the path of an earlier one.
    m_path = CString();
    if (const qm::FileDialogHandler& handler = qm::Handler()) {
        const std::string picked = handler({m_open, m_fileName, m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : ""});
        m_path = CString(picked);
        // A handler cancels by returning an empty path.
        return picked.empty() ? IDCANCEL : IDOK;
    }
    QFileDialog dialog(m_parent ? m_parent->GetSafeHwnd() : nullptr);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir)
        dialog.setDirectory(QFile::decodeName(m_ofn.lpstrInitialDir));
    if (!m_defaultExtension.empty())
        dialog.setDefaultSuffix(qm::BytesToDisplay(m_defaultExtension));
    if (!m_fileName.empty())
        dialog.selectFile(qm::BytesToDisplay(m_fileName));
    if (const QStringList filters = Filters(m_filter); !filters.isEmpty())
        dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_path = CString(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
    return IDOK;
}
