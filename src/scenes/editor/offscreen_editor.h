// An editor that nobody sees: the app's editor features on a stage, a clock and a scene manager
// of its own, over a private documents directory, so that a play can be run and drawn for
// sharing and printing while the editor on screen stays as it is (and in vantrel-tool, where
// nothing is on screen). Owns all of it; borrows only the host's configuration and device.
#pragma once

#include <memory>
#include <QTemporaryDir>

#include "platform/app_events.h"
#include "platform/native.h"
#include "platform/scene_manager.h"
#include "platform/stage.h"
#include "runtime/timeline.h"
#include "scenes/editor/editor_feature.h"
#include "shell/alerts.h"
#include "shell/app_config.h"
#include "shell/event_bus.h"
#include "storage/credential_store.h"
#include "storage/startup.h"

class EditorScene;
struct SceneContext;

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
    runtime::Timeline& timeline() { return m_timeline; }
    platform::Stage& stage() { return m_stage; }
    // The private documents directory, where documents loaded onto this field can be kept.
    QString documentsDirectory() const { return m_config.documentsDirectory; }
    // Alerts the hidden editor raised (none reach the user).
    const ScriptedAlerts& alerts() const { return m_alerts; }

private:
    QTemporaryDir m_directory;
    AppConfig m_config;
    runtime::Timeline m_timeline;
    platform::Stage m_stage{m_timeline};
    platform::AppEvents m_appEvents;
    ScriptedAlerts m_alerts;
    platform::ScriptedMail m_mail;
    platform::ScriptedBrowser m_browser;
    std::unique_ptr<platform::PicturesFolder> m_photos;
    platform::FixedDeviceInfo m_device;
    EventBus m_eventBus;
    MemoryCredentialStore m_credentials;
    std::unique_ptr<StorageContext> m_storage;
    std::unique_ptr<SceneContext> m_context;
    // Last, so that the editor goes first: its features use the context as they go.
    platform::SceneManager m_scenes{m_stage};
};
