// The service password in the system keychain (QtKeychain). When no keychain service is
// reachable the password lives in this object's memory only, for the run, and a warning is
// logged once; it is never written anywhere in the clear.
#pragma once

#include <optional>
#include <QString>

#include "storage/credential_store.h"

class KeychainCredentialStore : public CredentialStore {
public:
    // The item is stored under `service` and `key` in the keychain.
    explicit KeychainCredentialStore(QString service = QStringLiteral("Vantrel Pro"),
                                     QString key = QStringLiteral("Vantrel Network account"));

    // False when the keychain could not keep it (it is then remembered for this run only).
    bool savePassword(const QString& password) override;
    std::optional<QString> loadPassword() override;
    bool removePassword() override;

    // False once the keychain was found unreachable.
    bool keychainAvailable() const { return m_available; }

private:
    void markUnavailable(const QString& reason);

    QString m_service;
    QString m_key;
    bool m_available = true;
    std::optional<QString> m_memory;
};
