// The administration commands of vantrel-network (users list|confirm|disable, teams
// add|member), run against the configured database and printed to standard output.
#pragma once

#include <QStringList>

#include "service_config.h"

namespace service::admin {

// `words` are the command and its arguments, e.g. {"teams", "member", "Eagles", "ann", "coach"}.
// The process exit code: 0 done, 1 refused or failed, 2 not a command.
int run(const QStringList& words, const ServiceConfig& config);

}  // namespace service::admin
