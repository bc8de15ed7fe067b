// The process-wide set-up every fuzz target shares: a Qt application object (plugins such as
// the SQLite driver are found through it) and one temporary directory, owned for the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace fuzz {

class Workspace {
public:
    // Called from LLVMFuzzerInitialize with libFuzzer's own arguments.
    static void start(int* argc, char*** argv) {
        static QCoreApplication app(*argc, *argv);
        static QTemporaryDir dir;
        if (!dir.isValid()) fail("no temporary directory");
        s_root = dir.path();
    }
    static QString path(const QString& name) { return s_root + QLatin1Char('/') + name; }
    static const QString& root() { return s_root; }

    // An empty directory below the workspace, made anew for each input.
    static QString freshDirectory(const QString& name) {
        QDir dir(path(name));
        dir.removeRecursively();
        if (!QDir().mkpath(dir.path())) fail("can't make a directory");
        return dir.path();
    }

    static void write(const QString& file, const uint8_t* data, size_t size) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                static_cast<qint64>(size))
            fail("can't write the input file");
    }

    // A broken promise of the code under test: libFuzzer keeps the input as a crash.
    [[noreturn]] static void fail(const char* what, const QString& detail = {}) {
        std::fprintf(stderr, "fuzz: %s %s\n", what, detail.toUtf8().constData());
        std::abort();
    }

private:
    static inline QString s_root;
};

}  // namespace fuzz
