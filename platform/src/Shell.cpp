/*
 * Opens a file or URL with the desktop's handler and reports the outcome as ShellExecute does,
 * where values above 32 mean success.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <cstring>

HINSTANCE ShellExecuteA(HWND, LPCSTR op, LPCSTR file, LPCSTR, LPCSTR, int)
{
    auto result = [](std::intptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
    if (op && std::strcmp(op, "open") != 0)
        return result(SE_ERR_NOASSOC);
    if (!file || !*file)
        return result(2 /* SE_ERR_FNF */);
    QUrl url(QString::fromUtf8(file), QUrl::StrictMode);
    if (!url.isValid())
        return result(2);
    // Text with no scheme is taken as a local path.
    if (url.scheme().isEmpty())
        url = QUrl::fromLocalFile(QString::fromUtf8(file));
    return QDesktopServices::openUrl(url) ? result(42) : result(SE_ERR_NOASSOC);
}
