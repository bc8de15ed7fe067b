// What every scene is given: the configuration, the stage, the scene manager and the
// app's services. The app context owns all of them; scenes only hold this reference.
#pragma once

#include "platform/app_events.h"
#include "platform/native.h"
#include "platform/scene_manager.h"
#include "platform/stage.h"
#include "runtime/timeline.h"
#include "shell/alerts.h"
#include "shell/app_config.h"
#include "shell/event_bus.h"
#include "shell/json.h"
#include "storage/startup.h"

struct SceneContext {
    const AppConfig& config;
    runtime::Timeline& timeline;
    platform::Stage& stage;
    platform::SceneManager& scenes;
    platform::AppEvents& appEvents;
    AlertService& alerts;
    platform::MailComposer& mail;
    platform::Browser& browser;
    platform::PhotoLibrary& photos;
    platform::DeviceInfo& device;
    EventBus& eventBus;
    // The documents directory, the settings database, the network session and the playbook
    // manager.
    StorageContext& storage;
};
