// The migrate command of vantrel-tool: converts the legacy playbook databases of a documents
// directory as the app's update screen does, headless, and prints what became of them.
#pragma once

#include <cstdio>
#include <QStringList>

#include "shell/app_config.h"

namespace migrate_command {

// {"converted": [...], "invalid": [...]} (plus "partial" and "failed" when there are any) on
// `out`; 0 when no document failed to be written, 1 otherwise.
int run(const QStringList& arguments, const AppConfig& config, std::FILE* out);

}  // namespace migrate_command
