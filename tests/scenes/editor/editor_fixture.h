// An editor scene on a stage of its own (see SceneFixture); touches go through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "scenes/editor/editor_scene.h"
#include "scenes/editor/tools.h"
#include "support/scene_fixture.h"

struct EditorTest : SceneFixture {
    std::map<QString, int> screensMade;  // blank screens the editor can go to
    bool initialise = true;

    void SetUp() override {
        SceneFixture::SetUp();
        registerScene<EditorScene>(QStringLiteral("editor"));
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
