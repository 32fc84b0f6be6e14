// This waits for the event loop itself rather than for a while, so that a check that something
// did not happen runs once everything the action posted has been handled.
#pragma once

#include <QObject>
#include <QTest>

// Runs the event loop until it reaches an event posted now, after whatever was posted before;
// it returns false when it did not get there.
inline bool PostedEventsHandled()
{
    QObject marker;  // The queued call is dropped with it should the wait give up.
    bool reached = false;
    QMetaObject::invokeMethod(
        &marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return reached; });
}
