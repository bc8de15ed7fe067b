// The composition root: builds every module of the app once and wires them together.
// Owns the configuration, the timeline, the stage, the scene manager and the services;
// members are declared so that users go before what they use.
#pragma once

#include <functional>
#include <memory>

#include "platform/app_events.h"
#include "platform/native.h"
#include "platform/scene_manager.h"
#include "platform/stage.h"
#include "runtime/timeline.h"
#include "scenes/scene_context.h"
#include "shell/alerts.h"
#include "shell/app_config.h"
#include "shell/event_bus.h"
#include "storage/credential_store.h"
#include "storage/startup.h"

class AppContext {
public:
    // Interactive: native alerts, mail and browser. Scripted: the recording ones, for
    // scripted runs and tests.
    enum class Mode { interactive, scripted };

    AppContext(AppConfig config, Mode mode);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The start-up steps, in order: the documents directory, the update screen when
    // playbooks of an earlier version wait, the network session and the playbooks, the splash.
    void start();

    // The app is ending (the exit event has been sent); the caller leaves its loop.
    bool hasEnded() const { return m_ended; }
    // Sends the exit event once and marks the app as ended.
    void endApp();

    // What a scripted run dumps: the current scene and overlay and the alerts shown.
    Json dumpState();

    Mode mode() const { return m_mode; }
    ScriptedAlerts* scriptedAlerts() const;
    platform::ScriptedMail* scriptedMail() const;

    AppConfig config;
    runtime::Timeline timeline;
    EventBus eventBus;
    platform::AppEvents appEvents;
    std::unique_ptr<AlertService> alerts;
    std::unique_ptr<platform::MailComposer> mail;
    std::unique_ptr<platform::Browser> browser;
    std::unique_ptr<platform::PhotoLibrary> photos;
    std::unique_ptr<platform::DeviceInfo> device;
    std::unique_ptr<CredentialStore> credentials;
    platform::Stage stage;
    StorageContext storage;
    SceneContext sceneContext;
    // After what scenes are given, so that the scenes go first while all of it still lives.
    platform::SceneManager scenes;

    // Whether the playbook manager is busy (a synchronisation runs): the back key then leaves
    // overlays open. Asks the playbook manager unless replaced.
    std::function<bool()> isBusy;

private:
    // The stored account into the network session, then the playbook manager's init.
    void openPlaybooks();

    Mode m_mode;
    bool m_ended = false;
    quint64 m_backKeyListener = 0;
};
