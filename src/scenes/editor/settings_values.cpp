#include "scenes/editor/settings_values.h"

#include <optional>

#include "scenes/editor/editor_state.h"
#include "storage/file_manager.h"

namespace editor_settings {

namespace {

// A positive or negative number read from the file; 0, missing or not a number: the default,
// which is written back.
double numberOr(FileManager& files, const QString& key, double fallback) {
    const std::optional<Json> value = files.loadValue(key);
    bool ok = false;
    const double number = value && value->is_string()
                              ? QString::fromStdString(value->get<std::string>()).toDouble(&ok)
                              : 0;
    if (ok && number != 0) return number;
    files.saveValue(key, fallback);
    return fallback;
}

}  // namespace

void readSettings(FileManager& files, EditorConfig& config) {
    config.chalkSize = numberOr(files, QStringLiteral("chalkSize.txt"), 5);
    config.chalkColor = static_cast<int>(numberOr(files, QStringLiteral("chalkColor.txt"), 1));

    const QString sharingKey = QStringLiteral("sharingSetting.txt");
    if (!files.loadValue(sharingKey)) files.saveValue(sharingKey, "email");
    const std::optional<Json> sharing = files.loadValue(sharingKey);
    config.sharingValue = sharing && sharing->is_string()
                              ? QString::fromStdString(sharing->get<std::string>())
                              : QString();

    // Older files say "bandw" or "color"; any other text counts as black and white.
    const QString colourKey = QStringLiteral("colorSetting.txt");
    const std::optional<Json> colour = files.loadValue(colourKey);
    if (!colour || *colour == "bandw") files.saveValue(colourKey, true);
    if (colour && *colour == "color") files.saveValue(colourKey, false);
    config.exportGreyscale = files.loadValue(colourKey) != Json(false);

    const QString routesKey = QStringLiteral("animationSetting.txt");
    if (!files.loadValue(routesKey)) files.saveValue(routesKey, true);
    config.showRoutes = files.loadValue(routesKey) != Json(false);

    config.animationSpeed = numberOr(files, QStringLiteral("animationSpeed.txt"), 0.5);
}

}  // namespace editor_settings
