// Tells when a file, or the folder that holds it, changes: written, replaced, removed or put
// back. A burst of changes (one save makes several) is told once, once it has settled.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qm {

class FileWatcher {
public:
    // The callback changed runs on the event loop. The watcher holds on through the file's
    // replacement and removal, and takes the file up again when it comes back.
    FileWatcher(const std::string& file, std::function<void()> changed);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};

}  // namespace qm
