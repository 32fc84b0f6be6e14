/*
 * Puts std::function callbacks on Qt's socket notifier and timer. Each object serves one callback
 * at a time: Watch and Start drop the previous one first.
 */
#include "platform/SocketWatch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <utility>

namespace qm {

SocketWatch::SocketWatch() = default;

SocketWatch::~SocketWatch() = default;

void SocketWatch::Watch(int fd, std::function<void()> readable)
{
    // A negative descriptor thus just ends the current watch.
    Stop();
    if (fd < 0)
        return;
    m_fd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [call = std::move(readable)] { call(); });
}

void SocketWatch::Stop()
{
    // The notifier is deleted later, because Stop may be called from the notifier's own call.
    if (m_notifier) {
        // Disabling it stops further calls in the time before the deletion happens. The descriptor
        // is not closed here.
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
    m_fd = -1;
}

RepeatingTimer::RepeatingTimer() : m_timer(std::make_unique<QTimer>()) {}

RepeatingTimer::~RepeatingTimer() = default;

void RepeatingTimer::Start(int milliseconds, std::function<void()> tick)
{
    m_timer->stop();
    // Without this, a second Start would leave the earlier tick connected and both would run.
    QObject::disconnect(m_timer.get(), &QTimer::timeout, nullptr, nullptr);
    QObject::connect(m_timer.get(), &QTimer::timeout, [call = std::move(tick)] { call(); });
    m_timer->start(milliseconds);
}

void RepeatingTimer::Stop()
{
    m_timer->stop();
}

bool RepeatingTimer::Running() const
{
    return m_timer->isActive();
}

}  // namespace qm
