/*
 * Unpacks a zip archive entry by entry, sorting the entries into written, refused and skipped.
 * extractPlaybooks does the work without shared state and asks targetOf for a path inside the root
 * before touching the disk; FirstInstallJob runs it through QtConcurrent and passes the result to
 * a callback. A failure ends the loop, but files written before it stay on disk and in the result.
 */
#include "storage/first_install.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "shell/whole_file.h"

namespace {

// Where an entry would land, or nothing when that is outside `root` ("../", absolute paths).
std::optional<QString> targetOf(const QString& entry, const QDir& root) {
    if (entry.isEmpty() || QDir::isAbsolutePath(entry) || entry.contains(QLatin1Char('\\')) ||
        entry.contains(QLatin1Char(':')))
        return std::nullopt;
    const QString rootPath = QDir::cleanPath(root.absolutePath());
    const QString target = QDir::cleanPath(rootPath + QLatin1Char('/') + entry);
    if (!target.startsWith(rootPath + QLatin1Char('/'))) return std::nullopt;
    return target;
}

}  // namespace

FirstInstallResult extractPlaybooks(const QString& archive, const QString& targetDirectory) {
    FirstInstallResult result;
    QFile source(archive);
    if (!source.open(QIODevice::ReadOnly)) return result;
    QuaZip zip(&source);
    if (!zip.open(QuaZip::mdUnzip)) return result;
    const QDir root(targetDirectory);
    bool failed = false;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString entry = zip.getCurrentFileName();
        if (entry.endsWith(QLatin1Char('/'))) continue;  // a directory entry
        const auto target = targetOf(entry, root);
        if (!target) {
            result.refused << entry;
            continue;
        }
        if (QFileInfo::exists(*target)) {
            result.skipped << entry;
            continue;
        }
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly)) {
            failed = true;
            break;
        }
        const QByteArray bytes = file.readAll();
        // Closing comes before the error check because the checksum of the data is verified on
        // close.
        file.close();
        if (file.getZipError() != UNZ_OK) {
            failed = true;
            break;
        }
        QDir().mkpath(QFileInfo(*target).absolutePath());
        if (!whole_file::write(*target, bytes)) {
            failed = true;
            break;
        }
        result.files << root.relativeFilePath(*target);
    }
    // goToNextFile returns false both at the end and on an error, so the zip error tells the two
    // apart.
    result.ok = !failed && zip.getZipError() == UNZ_OK;
    return result;
}

FirstInstallJob::FirstInstallJob(const QString& archive, const QString& targetDirectory,
                                 std::function<void(const FirstInstallResult&)> done) {
    // Connected before setFuture, so that a quick worker's finished signal is not missed.
    QObject::connect(&m_watcher, &QFutureWatcher<FirstInstallResult>::finished, &m_watcher,
                     [this, done = std::move(done)] { done(m_watcher.result()); });
    m_watcher.setFuture(QtConcurrent::run(extractPlaybooks, archive, targetDirectory));
}

FirstInstallJob::~FirstInstallJob() {
    // After the disconnect `done` no longer runs; the destructor then blocks until the extraction
    // ends.
    m_watcher.disconnect();
    m_watcher.waitForFinished();
}
