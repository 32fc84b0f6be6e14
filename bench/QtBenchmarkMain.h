// The Qt benchmarks' main() functions share these two steps.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

namespace qt_bench {

// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another, so that
// scripts/start-in-x-server.sh can time a start in an X server.
inline void OffscreenUnlessTold()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Makes the application and runs the benchmarks the command line picks. Returns main()'s status.
inline int RunBenchmarks(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace qt_bench
