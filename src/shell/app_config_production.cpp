/*
 * Supplies the base record for production, with debug mode off unless overridden.
 */
#include "shell/app_config.h"

namespace app_config {

AppConfig production() {
    AppConfig config;
    config.environment = QStringLiteral("production");
    config.debugMode = false;
    return config;
}

}  // namespace app_config
