/*
 * Keeps web addresses from reaching a real browser: either it registers itself for the web schemes
 * and collects the URLs, or it empties the variables Qt searches and restores them on destruction.
 */
#include "UrlCatcher.h"

#include <QDesktopServices>

namespace {
const QString kSchemes[] = {QStringLiteral("https"), QStringLiteral("http")};
}

UrlCatcher::UrlCatcher(Desktop desktop)
{
    if (desktop == Opens) {
        m_handles = true;
        for (const QString& scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
        return;
    }
    // Qt looks for xdg-open, then $DEFAULT_BROWSER or $BROWSER, then known browsers, all on PATH.
    for (const char* name : {"PATH", "BROWSER", "DEFAULT_BROWSER"}) {
        // Being set is stored beside the value, because qgetenv gives an empty array for unset
        // variables too.
        m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qunsetenv(name);
    }
    qputenv("PATH", m_emptyPath.path().toLocal8Bit());
}

UrlCatcher::~UrlCatcher()
{
    if (m_handles)
        for (const QString& scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    for (const Saved& s : m_saved) {
        if (s.set)
            qputenv(s.name, s.value);
        else
            qunsetenv(s.name);
    }
}

void UrlCatcher::open(const QUrl& url)
{
    urls << url;
}
