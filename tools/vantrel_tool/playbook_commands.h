// The playbook commands of vantrel-tool: init, list, create, rename, delete, activate, show.
#pragma once

#include <cstdio>
#include <QStringList>

#include "shell/app_config.h"

namespace playbook_commands {

bool handles(const QString& command);

// Runs `command` with its arguments on the documents directory of `config`; the exit code.
int run(const QString& command, const QStringList& arguments, const AppConfig& config,
        std::FILE* out);

}  // namespace playbook_commands
