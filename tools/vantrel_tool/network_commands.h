// The Vantrel Network commands of vantrel-tool: login, sync, keep, share, logout. They run the
// app's own client, playbook manager and credential store; a password the store does not hold
// is read from VANTREL_PASSWORD or from standard input, never from the command line, and never
// printed.
#pragma once

#include <cstdio>
#include <QStringList>

#include "shell/app_config.h"

namespace network_commands {

bool handles(const QString& command);

// Options that take a value (so that the value is not taken for a command word).
bool takesValue(const QString& option);

// Runs `command` with its positional arguments; `options` is the whole command line.
int run(const QString& command, const QStringList& arguments, const QStringList& options,
        const AppConfig& config, std::FILE* out);

}  // namespace network_commands
