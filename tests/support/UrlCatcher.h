// While it lives, this receives the desktop's requests to open a web address, so that no
// browser ever starts. Made with CannotOpen, it stands for a desktop with no program to open
// web pages: no handler, and no browser on PATH.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    enum Desktop { Opens, CannotOpen };
    explicit UrlCatcher(Desktop desktop = Opens);
    ~UrlCatcher() override;

    QList<QUrl> urls;  // Every address asked for goes here, in order.

public slots:
    void open(const QUrl& url);

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    bool m_handles = false;
    QList<Saved> m_saved;
    QTemporaryDir m_emptyPath;
};
