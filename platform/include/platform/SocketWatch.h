// These do something whenever a descriptor has data to read (a connection to a server, say),
// and something again and again at an interval while it is wanted; both run on the window's
// thread, between its messages.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace qm {

class SocketWatch {
public:
    SocketWatch();
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    // Calls readable whenever fd has data (or its end closed); a new call replaces the last.
    void Watch(int fd, std::function<void()> readable);
    void Stop();
    int Descriptor() const { return m_fd; }

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

class RepeatingTimer {
public:
    RepeatingTimer();
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // Calls tick every milliseconds until Stop; a new Start replaces the last.
    void Start(int milliseconds, std::function<void()> tick);
    void Stop();
    bool Running() const;

private:
    std::unique_ptr<QTimer> m_timer;
};

}  // namespace qm
