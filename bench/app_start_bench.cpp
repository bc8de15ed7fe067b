// Cold start of the app against the smallest Qt program, both showing a real window.
//
// Run (release preset):  build/release/bin/app_start_bench
// The benchmark starts its own Xvfb server (a free display, chosen by Xvfb through
// -displayfd) and runs every program on it with the xcb platform. Each iteration starts a
// fresh process and times it from the start until the process prints its first-frame line:
//   MinimalWindow   bench/minimal_window.cpp: a 1024 × 768 widget, to its first frame.
//   AppFirstFrame   `vantrel --first-frame-of splash` on a new documents directory: to the
//                   app's first frame (the splash).
//   AppSecondStart  the same on a documents directory an untimed start set up just before:
//                   the usual start, without the first install's writes.
//   AppEditorReady  `vantrel --first-frame-of editor` on a new documents directory: to the
//                   first frame painted after the editor was built, less the splash's fixed
//                   fade (SplashScene::kFadeMs) after which the splash moves on by itself.
// The programs and the pictures' resource file are read from the page cache after the first
// iteration, as on any second start. The summary at the end gives each median and the ratios.
//
// To compare two builds in one run, name the other build's program (its bin directory with
// vantrel-images.rcc and vantrel-ffmpeg.so) in VANTREL_BASELINE_APP: every app benchmark then
// runs for it too, as "Baseline/…". With --benchmark_enable_random_interleaving=true the
// repetitions of all benchmarks are run in shuffled turns, so that both builds see the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "scenes/splash.h"

namespace {

constexpr int kTimeoutMs = 30000;

std::map<std::string, std::vector<double>> g_samples;

QString program(const char* name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// Starts the program and returns the wall time in ms to each "first frame …" line it prints
// (keyed by the rest of the line up to the time), or an empty map when it failed.
std::map<QString, double> frameTimes(const QString& path, const QStringList& arguments) {
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(path, arguments);
    std::map<QString, double> times;
    bool finished = false;
    while (!finished && clock.elapsed() < kTimeoutMs) {
        if (!process.canReadLine() && !process.waitForReadyRead(kTimeoutMs)) break;
        while (process.canReadLine()) {
            const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("first frame"))) continue;
            const QStringList words = line.split(QLatin1Char(' '));
            times.emplace(words.value(2), ms);
        }
        finished = process.state() == QProcess::NotRunning;
    }
    // waitForFinished() is false for a process that has already finished.
    if (process.state() != QProcess::NotRunning) process.waitForFinished(kTimeoutMs);
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return times;
}

void record(benchmark::State& state, const std::string& name, double ms) {
    state.SetIterationTime(ms / 1000);
    g_samples[name].push_back(ms);
}

void MinimalWindow(benchmark::State& state) {
    for (auto _ : state) {
        const auto times = frameTimes(program("minimal_window"), {});
        if (!times.contains(QString())) {
            state.SkipWithError("the minimal window painted no frame");
            return;
        }
        record(state, "MinimalWindow", times.at(QString()));
    }
}

// The app under test, or the baseline build for the "Baseline/…" benchmarks.
QString appProgram(bool baseline) {
    return baseline ? qEnvironmentVariable("VANTREL_BASELINE_APP") : program("vantrel");
}

std::map<QString, double> appFrameTimes(const QString& app, const char* scene,
                                        const QString& documents) {
    return frameTimes(app, {QStringLiteral("--first-frame-of"), QLatin1String(scene),
                            QStringLiteral("--documents"), documents});
}

// `secondStart`: the documents directory was set up by an earlier, untimed start.
void runApp(benchmark::State& state, const char* scene, const std::string& name, double fixedWaitMs,
            bool secondStart = false) {
    const bool baseline = name.starts_with("Baseline/");
    const QString app = appProgram(baseline);
    for (auto _ : state) {
        QTemporaryDir documents;
        if (secondStart && appFrameTimes(app, scene, documents.path()).empty()) {
            state.SkipWithError("the first start failed");
            return;
        }
        const auto times = appFrameTimes(app, scene, documents.path());
        if (!times.contains(QLatin1String(scene))) {
            state.SkipWithError("the app did not paint the scene");
            return;
        }
        const double ms = times.at(QLatin1String(scene));
        state.counters["wall_ms"] = ms;
        record(state, name, ms - fixedWaitMs);
    }
}

template <bool baseline>
void AppFirstFrame(benchmark::State& state) {
    runApp(state, "splash", baseline ? "Baseline/AppFirstFrame" : "AppFirstFrame", 0);
}

template <bool baseline>
void AppSecondStart(benchmark::State& state) {
    runApp(state, "splash", baseline ? "Baseline/AppSecondStart" : "AppSecondStart", 0, true);
}

template <bool baseline>
void AppEditorReady(benchmark::State& state) {
    runApp(state, "editor", baseline ? "Baseline/AppEditorReady" : "AppEditorReady",
           SplashScene::kFadeMs);
}

constexpr int kRepetitions = 10;

// Each program start is one iteration, timed by the process's own first-frame line.
void registerStart(const char* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kRepetitions);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// An Xvfb server on a display it picks itself; it writes the number once it accepts clients.
bool startXvfb(QProcess& xvfb) {
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    QByteArray number;
    while (!number.endsWith('\n') && xvfb.waitForReadyRead(kTimeoutMs))
        number += xvfb.readAllStandardOutput();
    if (number.trimmed().isEmpty()) return false;
    qputenv("DISPLAY", ":" + number.trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QProcess xvfb;
    if (!startXvfb(xvfb)) {
        std::fprintf(stderr, "app_start_bench: Xvfb did not start\n");
        return 1;
    }
    const bool compare = !qEnvironmentVariable("VANTREL_BASELINE_APP").isEmpty();
    registerStart("MinimalWindow", MinimalWindow);
    registerStart("AppFirstFrame", AppFirstFrame<false>);
    registerStart("AppSecondStart", AppSecondStart<false>);
    registerStart("AppEditorReady", AppEditorReady<false>);
    if (compare) {
        registerStart("Baseline/AppFirstFrame", AppFirstFrame<true>);
        registerStart("Baseline/AppSecondStart", AppSecondStart<true>);
        registerStart("Baseline/AppEditorReady", AppEditorReady<true>);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xvfb.terminate();
    xvfb.waitForFinished();

    const double minimal = median(g_samples["MinimalWindow"]);
    std::printf("\nmedians (ms): minimal window %.1f", minimal);
    for (const char* name :
         {"AppFirstFrame", "AppSecondStart", "AppEditorReady", "Baseline/AppFirstFrame",
          "Baseline/AppSecondStart", "Baseline/AppEditorReady"}) {
        if (!g_samples.contains(name)) continue;
        const double app = median(g_samples[name]);
        std::printf(", %s %.1f (%.2f×)", name, app, minimal > 0 ? app / minimal : 0.0);
    }
    std::printf("\n");
    return 0;
}
