// Unpacks the first-install playbook archive into the documents root on a worker thread.
// The job owns its future; the result is delivered on the thread that started it.
#pragma once

#include <functional>
#include <QFutureWatcher>
#include <QString>
#include <QStringList>

struct FirstInstallResult {
    bool ok = false;
    QStringList files;    // unpacked playbook files in the root, in archive order
    QStringList refused;  // entries that would land outside the target directory
    QStringList skipped;  // entries whose file already existed (never overwritten)
};

// Extracts `archive` (a file or resource path) into `targetDirectory`, synchronously.
FirstInstallResult extractPlaybooks(const QString& archive, const QString& targetDirectory);

class FirstInstallJob {
public:
    // Starts extracting; `done` runs on the starting thread's loop when it has finished.
    FirstInstallJob(const QString& archive, const QString& targetDirectory,
                    std::function<void(const FirstInstallResult&)> done);
    ~FirstInstallJob();
    FirstInstallJob(const FirstInstallJob&) = delete;
    FirstInstallJob& operator=(const FirstInstallJob&) = delete;

private:
    QFutureWatcher<FirstInstallResult> m_watcher;
};
