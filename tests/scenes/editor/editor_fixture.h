// An editor scene on a stage of its own, over real storage in a temporary documents
// directory, with recording alerts and device boundaries; touches go through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "scenes/editor/editor_scene.h"
#include "scenes/editor/tools.h"

struct EditorTest : ::testing::Test {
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
    std::map<QString, int> screensMade;  // blank screens the editor can go to
    bool initialise = true;

    void SetUp() override {
        config.documentsDirectory = documents.path();
        config.temporaryDirectory = temporary.path();
        storage = std::make_unique<StorageContext>(
            config, timeline, credentials, alerts, eventBus, [this] {
                return scenes.getSceneName(QStringLiteral("current")) == QLatin1String("editor");
            });
        context.reset(new SceneContext{config, timeline, stage, scenes, appEvents, alerts, mail,
                                       browser, photos, device, eventBus, *storage});
        SceneContext& scene = *context;
        scenes.registerScene(QStringLiteral("editor"),
                             [&scene] { return std::make_unique<EditorScene>(scene); });
        for (const char* name : {"contact_us", "how_to", "vantrel_network"}) {
            const QString screen = QString::fromLatin1(name);
            scenes.registerScene(screen, [this, screen] {
                ++screensMade[screen];
                return std::make_unique<platform::Scene>(screen);
            });
        }
    }

    // Opens the playbooks as the splash does, then shows the editor.
    EditorScene& open() {
        if (initialise) storage->playbooks.init();
        scenes.gotoScene(QStringLiteral("editor"));
        timeline.advance(20);
        return *editor();
    }
    EditorScene* editor() const {
        return static_cast<EditorScene*>(scenes.getScene(QStringLiteral("editor")));
    }
    EditorControls& controls() { return editor()->editorControls; }
    EditorState& state() { return editor()->editorState; }

    void tap(double x, double y) {
        stage.touches().began(1, x, y, timeline.now());
        timeline.advance(50);
        stage.touches().ended(1, x, y, timeline.now());
    }
    void tap(const platform::DisplayObject* object) {
        const QRectF bounds = object->contentBounds();
        tap(bounds.center().x(), bounds.center().y());
    }
    void send(const QString& phase, Json fields = Json::object(),
              const QString& sender = QStringLiteral("playbookManager")) {
        eventBus.send({sender, phase, std::move(fields)});
    }
};
