/*
 * Keeps the editor's settings in memory and in one file per setting. At creation readSettings
 * fills m_values from the files, writing defaults where needed, and the animation speed is handed
 * on to PassManager. The setters for a single setting change both the file and the memory;
 * setPlayValues changes the memory alone. Sharing, greyscale and routes are loaded again after
 * saving, so m_values follows what the file manager returns.
 */
#include "scenes/editor/settings_values.h"

#include <optional>

#include "scenes/editor/pass_manager.h"
#include "scenes/scene_context.h"
#include "storage/file_manager.h"

namespace editor_settings {

namespace {

// A positive or negative number read from the file; 0, missing or not a number: the default,
// which is written back.
double numberOr(FileManager& files, const QString& key, double fallback) {
    // The number stays 0 and ok stays false unless the value is text that parses, so one test
    // below covers each unusable case. Text "7.5" returns 7.5; text "abc" writes the fallback and
    // returns it.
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

EditorSettingsValues readSettings(FileManager& files) {
    EditorSettingsValues values;
    values.chalkSize = numberOr(files, QStringLiteral("chalkSize.txt"), 5);
    values.chalkColor = static_cast<int>(numberOr(files, QStringLiteral("chalkColor.txt"), 1));

    const QString sharingKey = QStringLiteral("sharingSetting.txt");
    // The default goes to the file first and the value is loaded afterwards, so a missing file
    // takes the same path as an existing one. A value that is not text leaves the sharing value
    // empty.
    if (!files.loadValue(sharingKey)) files.saveValue(sharingKey, "email");
    const std::optional<Json> sharing = files.loadValue(sharingKey);
    values.sharingValue = sharing && sharing->is_string()
                              ? QString::fromStdString(sharing->get<std::string>())
                              : QString();

    // Older files say "bandw" or "color"; any other text counts as black and white.
    const QString colourKey = QStringLiteral("colorSetting.txt");
    const std::optional<Json> colour = files.loadValue(colourKey);
    // Both tests look at the value loaded before either write, so the true written here cannot
    // affect the second test.
    if (!colour || *colour == "bandw") files.saveValue(colourKey, true);
    if (colour && *colour == "color") files.saveValue(colourKey, false);
    // Only a stored false turns greyscale off. "color" has just been replaced by false and gives
    // false; "bandw", other text or no value at all differ from false and give true.
    values.exportGreyscale = files.loadValue(colourKey) != Json(false);

    const QString routesKey = QStringLiteral("animationSetting.txt");
    if (!files.loadValue(routesKey)) files.saveValue(routesKey, true);
    values.showRoutes = files.loadValue(routesKey) != Json(false);

    values.animationSpeed = numberOr(files, QStringLiteral("animationSpeed.txt"), 0.5);
    return values;
}

}  // namespace editor_settings

void SettingsValues::create() {
    m_values = editor_settings::readSettings(files());
    passSpeedOn();
}

FileManager& SettingsValues::files() const {
    return frame().context().storage.files;
}

// Without a PassManager in the frame this does nothing, and the speed stays in m_values alone.
void SettingsValues::passSpeedOn() const {
    if (auto* passes = frame().feature<PassManager>())
        passes->setAnimationSpeed(m_values.animationSpeed);
}

void SettingsValues::setChalkColor(int position) {
    m_values.chalkColor = position;
    files().saveValue(QStringLiteral("chalkColor.txt"), position);
}

void SettingsValues::setChalkSize(double size) {
    m_values.chalkSize = size;
    files().saveValue(QStringLiteral("chalkSize.txt"), size);
}

// The memory takes the text that loads back, not the argument; if no text comes back, the previous
// sharing value stays.
void SettingsValues::setSharingValue(const QString& value) {
    const QString key = QStringLiteral("sharingSetting.txt");
    files().saveValue(key, value);
    const std::optional<Json> stored = files().loadValue(key);
    if (stored && stored->is_string())
        m_values.sharingValue = QString::fromStdString(stored->get<std::string>());
}

void SettingsValues::setExportGreyscale(bool greyscale) {
    const QString key = QStringLiteral("colorSetting.txt");
    files().saveValue(key, greyscale);
    m_values.exportGreyscale = files().loadValue(key) != Json(false);
}

void SettingsValues::setShowRoutes(bool show) {
    const QString key = QStringLiteral("animationSetting.txt");
    files().saveValue(key, show);
    m_values.showRoutes = files().loadValue(key) != Json(false);
}

void SettingsValues::setAnimationSpeed(double speed) {
    m_values.animationSpeed = speed;
    files().saveValue(QStringLiteral("animationSpeed.txt"), speed);
    passSpeedOn();
}

// Nothing is saved here, so a play's speed and routes do not replace the user's own in the files;
// the next create() reads those again.
void SettingsValues::setPlayValues(double animationSpeed, bool showRoutes) {
    m_values.animationSpeed = animationSpeed;
    m_values.showRoutes = showRoutes;
    passSpeedOn();
}

void SettingsValues::dump(Json& state) const {
    state["settings"] = {
        {"chalkColor", m_values.chalkColor},     {"chalkSize", m_values.chalkSize},
        {"sharingValue", m_values.sharingValue}, {"exportGreyscale", m_values.exportGreyscale},
        {"showRoutes", m_values.showRoutes},     {"animationSpeed", m_values.animationSpeed}};
}
