// This is what the benchmarks that start the roster window share: a roster file's students put
// into g_store, and a fresh process's wait for the first paint of the filled list.
#pragma once

#include "FreshProcess.h"
#include "ProfileRosters.h"

#include "RecordArray.h"
#include "StudentStore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace window_start {

// Puts the students of the roster file in g_store and builds their indexes. The store's path is
// left alone, so that the roster's path stays the benchmark's own.
inline void ReadIntoStore(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    RecordArray records(std::filesystem::file_size(path) / sizeof(StudentRecord));
    if (!in.read(reinterpret_cast<char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof(StudentRecord))))
        std::abort();
    g_store.m_records = std::move(records);
    g_store.RebuildIndexes();
}

// Puts the roster of the benchmark's size and profile, written into dir, in g_store, unless it is
// there already. Returns true when it read a roster.
inline bool UseRoster(benchmark::State& state, const std::filesystem::path& dir)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const rosters::Profile profile = rosters::ProfileOf(state);
    static std::pair<std::size_t, int> current{0, -1};
    if (current == std::pair<std::size_t, int>{n, profile})
        return false;
    ReadIntoStore(rosters::File(profile, n, dir));
    current = {n, profile};
    return true;
}

// In a fresh process whose window is made, runs the event loop until the list has painted itself
// with every student of g_store, and reports to the parent once that paint has run. It ends with
// 1 if no such paint came within timeoutMs.
inline int ReportFirstFilledPaint(QAbstractItemView* view, long long startNs, int timeoutMs)
{
    struct FirstFilledPaint : QObject {
        QAbstractItemView* view;
        int expected;
        long long start;
        bool done = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (!done && e->type() == QEvent::Paint && view->model()->rowCount() == expected) {
                done = true;
                // This runs once this paint has run.
                QTimer::singleShot(0, [this] {
                    fresh::Report(start);
                    QCoreApplication::quit();
                });
            }
            return false;
        }
    } watch;
    watch.view = view;
    watch.expected = static_cast<int>(g_store.m_records.size());
    watch.start = startNs;
    QWidget* rows = view->viewport();
    rows->installEventFilter(&watch);
    QTimer::singleShot(timeoutMs, [] { QCoreApplication::exit(1); });
    const int rc = QApplication::exec();
    rows->removeEventFilter(&watch);
    return rc;
}

}  // namespace window_start
