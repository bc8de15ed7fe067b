// The secure store of the one service password: the interface and an in-memory store.
#pragma once

#include <optional>
#include <QString>

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Stores the password as the account's item, replacing an earlier one; false on failure.
    virtual bool savePassword(const QString& password) = 0;
    // The stored password, or nothing when there is none.
    virtual std::optional<QString> loadPassword() = 0;
    virtual bool removePassword() = 0;
};

// Keeps the password for the life of the object only: for tests and headless runs.
class MemoryCredentialStore : public CredentialStore {
public:
    bool savePassword(const QString& password) override {
        m_password = password;
        return true;
    }
    std::optional<QString> loadPassword() override { return m_password; }
    bool removePassword() override {
        m_password.reset();
        return true;
    }

private:
    std::optional<QString> m_password;
};
