#pragma once

#include <QCoreApplication>

// Returns a benchmark's window, made on first use and kept for the run, so that each benchmark
// times the window's work and not its making.
template <class Window> Window& OpenedOnce()
{
    static Window* window = [] {
        auto* w = new Window;
        w->Create();
        QCoreApplication::processEvents();
        return w;
    }();
    return *window;
}
