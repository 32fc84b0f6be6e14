#include "platform/FileWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace qm {
namespace {
// One save's steps arrive together within this time, which is still short enough to feel at once.
constexpr int kSettleMs = 150;
}  // namespace

struct FileWatcher::Watch {
    QFileSystemWatcher watcher;
    QTimer settle;
    QString file;
    QString folder;

    // A file replaced or removed is no longer watched by its path; its folder tells when it is back.
    void WatchAgain()
    {
        if (!watcher.directories().contains(folder) && QFileInfo(folder).isDir())
            watcher.addPath(folder);
        if (!watcher.files().contains(file) && QFileInfo::exists(file))
            watcher.addPath(file);
    }
};

FileWatcher::FileWatcher(const std::string& file, std::function<void()> changed) : m_watch(std::make_unique<Watch>())
{
    Watch& w = *m_watch;
    w.file = QString::fromStdString(file);
    w.folder = QFileInfo(w.file).absolutePath();
    w.settle.setSingleShot(true);
    w.settle.setInterval(kSettleMs);
    QObject::connect(&w.settle, &QTimer::timeout, [&w, changed = std::move(changed)] {
        w.WatchAgain();
        changed();
    });
    QObject::connect(&w.watcher, &QFileSystemWatcher::fileChanged, [&w] { w.settle.start(); });
    QObject::connect(&w.watcher, &QFileSystemWatcher::directoryChanged, [&w] { w.settle.start(); });
    w.WatchAgain();
}

FileWatcher::~FileWatcher() = default;

}  // namespace qm
