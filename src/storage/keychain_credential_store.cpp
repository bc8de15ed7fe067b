/*
 * Runs keychain jobs as blocking calls and falls back on a copy in memory. Each save sets m_memory
 * before it tries the keychain, so later loads have something to return when the keychain fails.
 * Once markUnavailable clears m_available, this object makes no further keychain calls, since
 * nothing sets the flag again.
 */
#include "storage/keychain_credential_store.h"

#include <qt6keychain/keychain.h>
#include <QEventLoop>

#include "shell/debug.h"

namespace {

// QtKeychain jobs are asynchronous; a local loop keeps the store's callers simple. The loop
// runs only until this one job has finished.
void runJob(QKeychain::Job& job) {
    // The jobs live on the callers' stack, so the library must not delete them itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Other events of this thread are handled while the loop waits, so callers can be re-entered
    // here.
    loop.exec();
}

// Errors that make loadPassword give up on the keychain; after others, such as a missing entry, it
// goes on using it.
bool unreachable(QKeychain::Error error) {
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::OtherError || error == QKeychain::AccessDenied;
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, QString key)
    : m_service(std::move(service)), m_key(std::move(key)) {}

void KeychainCredentialStore::markUnavailable(const QString& reason) {
    if (m_available)
        debug::consolePrint(QStringLiteral("(W) No keychain available, the password is kept for "
                                           "this run only: ") +
                            reason);
    m_available = false;
}

bool KeychainCredentialStore::savePassword(const QString& password) {
    m_memory = password;
    if (!m_available) return false;
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(m_key);
    job.setTextData(password);
    runJob(job);
    if (job.error() == QKeychain::NoError) return true;
    markUnavailable(job.errorString());
    return false;
}

std::optional<QString> KeychainCredentialStore::loadPassword() {
    if (!m_available) return m_memory;
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(m_key);
    runJob(job);
    if (job.error() == QKeychain::NoError) return job.textData();
    if (job.error() == QKeychain::EntryNotFound) return m_memory;
    if (unreachable(job.error())) markUnavailable(job.errorString());
    return m_memory;
}

bool KeychainCredentialStore::removePassword() {
    m_memory.reset();
    if (!m_available) return true;
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(m_key);
    runJob(job);
    // A missing entry counts as removed, because the wanted state is already reached.
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) return true;
    markUnavailable(job.errorString());
    return false;
}
