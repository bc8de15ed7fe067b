// An editor that nobody sees: the app's editor features on a stage, a clock and a scene manager
// of its own, over a private documents directory, so that a play can be run and drawn for
// sharing and printing while the editor on screen stays as it is (and in vantrel-tool, where
// nothing is on screen). Owns all of it; works on a copy of the host's configuration.
#pragma once

#include "scenes/editor/editor_feature.h"
#include "scenes/scene_services.h"

class EditorScene;

class OffscreenEditor {
public:
    // `config` gives the look and speed settings' defaults; its documents and temporary
    // directories are replaced by private ones, and no service is ever asked.
    OffscreenEditor(const AppConfig& config, const EditorFeatureFactories& features);
    ~OffscreenEditor();
    OffscreenEditor(const OffscreenEditor&) = delete;
    OffscreenEditor& operator=(const OffscreenEditor&) = delete;

    // False when the private directory could not be made.
    bool isValid() const;
    EditorScene& editor() const;
    runtime::Timeline& timeline() { return m_services.timeline; }
    platform::Stage& stage() { return m_services.stage; }
    // The private documents directory, where documents loaded onto this field can be kept.
    QString documentsDirectory() const { return m_services.config.documentsDirectory; }
    // Alerts the hidden editor raised (none reach the user).
    const ScriptedAlerts& alerts() const { return m_services.alerts; }

private:
    SceneServices m_services;
};
