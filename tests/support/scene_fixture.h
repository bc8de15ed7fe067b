// Scenes on a stage of their own, over real storage in a temporary documents directory, with
// recording alerts, mail, browser and device boundaries. Tests register the scenes they drive.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <QTemporaryDir>

#include "scenes/scene_context.h"
#include "storage/credential_store.h"

struct SceneFixture : ::testing::Test {
    QTemporaryDir documents;
    QTemporaryDir temporary;
    AppConfig config;
    runtime::Timeline timeline;
    platform::Stage stage{timeline};
    platform::SceneManager scenes{stage};
    platform::AppEvents appEvents;
    ScriptedAlerts alerts;
    platform::ScriptedMail mail;
    platform::ScriptedBrowser browser;
    platform::PicturesFolder photos{temporary.filePath(QStringLiteral("Pictures"))};
    platform::FixedDeviceInfo device;
    EventBus eventBus;
    MemoryCredentialStore credentials;
    std::unique_ptr<StorageContext> storage;
    std::unique_ptr<SceneContext> context;

    void SetUp() override {
        config.documentsDirectory = documents.path();
        config.temporaryDirectory = temporary.path();
        storage = std::make_unique<StorageContext>(
            config, timeline, credentials, alerts, eventBus, [this] {
                return scenes.getSceneName(QStringLiteral("current")) == QLatin1String("editor");
            });
        context.reset(new SceneContext{config, timeline, stage, scenes, appEvents, alerts, mail,
                                       browser, photos, device, eventBus, *storage});
    }

    // Makes the scene `name` from its class, given the shared context.
    template <typename SceneClass>
    void registerScene(const QString& name) {
        SceneContext& shared = *context;
        scenes.registerScene(name, [&shared] { return std::make_unique<SceneClass>(shared); });
    }
};
