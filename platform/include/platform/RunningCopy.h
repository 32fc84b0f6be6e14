// A later copy of the program that finds this one running asks it to come to the front:
// the user who started it wants the window they already have.
#pragma once

#include <memory>
#include <string>

class QSocketNotifier;

namespace qm {

// This listens on a local socket at socketPath, open to this user alone, while it lives; each
// later copy that calls there brings the main window (and any dialog over it) to the front.
// Make one only while holding the program's lock: a socket file left by a crash is replaced.
class RunningCopyListener {
public:
    explicit RunningCopyListener(const std::string& socketPath);
    ~RunningCopyListener();
    RunningCopyListener(const RunningCopyListener&) = delete;
    RunningCopyListener& operator=(const RunningCopyListener&) = delete;

    bool Listening() const;

private:
    std::string m_path;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Asks the copy listening at socketPath to come to the front; it returns false when none answered.
bool AskRunningCopyToShowItself(const std::string& socketPath);

}  // namespace qm
