// The credential store of vantrel-tool: it keeps nothing, so a legacy password stays where it
// is for the app, and the tool never holds the service password.
#pragma once

#include "storage/credential_store.h"

class NoCredentialStore : public CredentialStore {
public:
    bool savePassword(const QString&) override { return false; }
    std::optional<QString> loadPassword() override { return std::nullopt; }
    bool removePassword() override { return false; }
};
