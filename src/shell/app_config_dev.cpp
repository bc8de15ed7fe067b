/*
 * Supplies the base record for development, with debug mode switched on.
 */
#include "shell/app_config.h"

namespace app_config {

AppConfig dev() {
    AppConfig config;
    config.environment = QStringLiteral("development");
    config.debugMode = true;
    return config;
}

}  // namespace app_config
