// The editor's one-value settings (chalk, sharing, routes during a run, animation speed): read
// from their setting files when the editor is made, the default written for each file that is
// missing or unusable. The feature owns the values; the files belong to the file manager.
#pragma once

#include <QString>

#include "scenes/editor/editor_feature.h"

class FileManager;

struct EditorSettingsValues {
    int chalkColor = 1;
    double chalkSize = 5;
    QString sharingValue;
    bool exportGreyscale = false;  // shared pictures are black and white
    bool showRoutes = true;        // routes stay visible during a run
    double animationSpeed = 0.5;   // 0 to 1
};

namespace editor_settings {

EditorSettingsValues readSettings(FileManager& files);

}  // namespace editor_settings

class SettingsValues : public EditorFeature {
public:
    using EditorFeature::EditorFeature;

    void create() override;

    const EditorSettingsValues& values() const { return m_values; }
    // A loaded play brings its own speed and routes setting.
    void setPlayValues(double animationSpeed, bool showRoutes) {
        m_values.animationSpeed = animationSpeed;
        m_values.showRoutes = showRoutes;
    }

private:
    EditorSettingsValues m_values;
};
