// The main of the benchmark programs that need a GUI application: offscreen unless a platform
// was chosen, since they paint into pictures only.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

inline int runGuiBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
