// An editor scene made of the app's features on a stage of its own (see SceneFixture); touches
// go through the dispatcher, controls are found by their names as scripts find them.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/editor_features.h"
#include "platform/widgets/switch.h"
#include "scenes/editor/editor_scene.h"
#include "support/scene_fixture.h"

// A feature that writes each moment it is told into a log the test keeps, after its name.
class MomentRecorder : public EditorFeature {
public:
    MomentRecorder(EditorFrame& frame, QString name, std::vector<QString>& log)
        : EditorFeature(frame), m_name(std::move(name)), m_log(log) {}

    static EditorFeatureFactory factory(const QString& name, std::vector<QString>& log) {
        return [name, &log](EditorFrame& frame) {
            return std::make_unique<MomentRecorder>(frame, name, log);
        };
    }

    void create() override { note("create"); }
    void ready() override { note("ready"); }
    void show() override { note("show"); }
    void hide() override { note("hide"); }
    void suspend() override { note("suspend"); }
    void exit() override { note("exit"); }
    void shake() override { note("shake"); }
    void rewindRequested(Rewind when) override {
        note(when == Rewind::always ? "rewind" : "rewind if active");
    }
    void toolReset(const ToolReset& reset) override {
        note(QStringLiteral("toolReset from ") +
             reset.previousTool.value_or(QStringLiteral("none")));
    }
    void editableChanged(bool editable) override { note(editable ? "editable" : "read-only"); }
    void touchesChanged(bool enabled) override { note(enabled ? "touches on" : "touches off"); }
    void titleUpdated() override { note("title"); }

private:
    void note(const QString& moment) { m_log.push_back(m_name + QLatin1Char(' ') + moment); }
    void note(const char* moment) { note(QString::fromLatin1(moment)); }

    QString m_name;
    std::vector<QString>& m_log;
};

struct EditorTest : SceneFixture {
    std::map<QString, int> screensMade;  // blank screens the editor can go to
    bool initialise = true;
    EditorFeatureFactories extraFeatures;  // made after the app's own
    std::vector<QString> moments;          // what a recorder added with `record` was told
    // A synchronisation a test starts asks a closed port on this machine, unless a test that
    // runs a service sets its address before SetUp.
    QString serviceAddress = QStringLiteral("http://127.0.0.1:9/");

    void SetUp() override {
        config.api.endPoint = serviceAddress;
        SceneFixture::SetUp();
        SceneContext& shared = *context;
        scenes.registerScene(QStringLiteral("editor"), [this, &shared] {
            EditorFeatureFactories features = editor_features::all();
            features.insert(features.end(), extraFeatures.begin(), extraFeatures.end());
            return std::make_unique<EditorScene>(shared, features);
        });
        for (const char* name : {"contact_us", "how_to", "vantrel_network"}) {
            const QString screen = QString::fromLatin1(name);
            scenes.registerScene(screen, [this, screen] {
                ++screensMade[screen];
                return std::make_unique<platform::Scene>(screen);
            });
        }
    }

    // Adds a recorder to the editors made from now on.
    void record(const QString& name = QStringLiteral("recorder")) {
        extraFeatures.push_back(MomentRecorder::factory(name, moments));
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
    template <typename Feature>
    Feature& feature() const {
        Feature* found = editor()->feature<Feature>();
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // Every object of the editor's view with that name.
    std::vector<platform::DisplayObject*> named(const QString& name) const {
        std::vector<platform::DisplayObject*> found;
        std::vector<platform::DisplayObject*> open{editor()->view()};
        while (!open.empty()) {
            platform::DisplayObject* object = open.back();
            open.pop_back();
            if (object->objectName() == name) found.push_back(object);
            if (auto* group = qobject_cast<platform::Group*>(object))
                open.insert(open.end(), group->children().begin(), group->children().end());
        }
        return found;
    }
    template <typename T = platform::DisplayObject>
    T* control(const QString& name) const {
        const std::vector<platform::DisplayObject*> found = named(name);
        EXPECT_EQ(found.size(), 1u) << name.toStdString();
        return found.empty() ? nullptr : qobject_cast<T*>(found.front());
    }
    platform::widgets::Switch* switchNamed(const QString& name) const {
        return control<platform::widgets::Switch>(name);
    }

    void tap(double x, double y) {
        stage.touches().began(1, x, y, timeline.now());
        timeline.advance(50);
        stage.touches().ended(1, x, y, timeline.now());
    }
    void tap(const platform::DisplayObject* object) {
        const QRectF bounds = object->contentBounds();
        tap(bounds.center().x(), bounds.center().y());
    }
    void tap(const QString& name) { tap(control(name)); }
    void send(const QString& phase, Json fields = Json::object(),
              const QString& sender = QStringLiteral("playbookManager")) {
        eventBus.send({sender, phase, std::move(fields)});
    }
};
