// Everything scenes are given, over real storage in private temporary directories, with
// scripted alerts, mail, browser and device boundaries. Owns all of it; used by the editor that
// nobody sees (sharing, printing, vantrel-tool), the scene tests and the editor benchmarks.
#pragma once

#include <memory>
#include <QTemporaryDir>

#include "scenes/editor/editor_scene.h"
#include "scenes/scene_context.h"
#include "storage/credential_store.h"

struct SceneServices {
    QTemporaryDir documents;
    QTemporaryDir temporary;
    AppConfig config;
    runtime::Timeline timeline;
    platform::Stage stage{timeline};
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
    // Last, so that its scenes go first: an editor's features use the context as they go.
    platform::SceneManager scenes{stage};

    // Makes the storage and the scene context once the configuration is set.
    void prepare() {
        config.documentsDirectory = documents.path();
        config.temporaryDirectory = temporary.path();
        storage = std::make_unique<StorageContext>(
            config, timeline, credentials, alerts, eventBus,
            [this] { return EditorScene::hearsPlaybookManager(scenes); });
        context.reset(new SceneContext{config, timeline, stage, scenes, appEvents, alerts, mail,
                                       browser, photos, device, eventBus, *storage});
    }
};
