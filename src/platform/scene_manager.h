// Named scenes, the scene changes between them, overlays and the app-wide variable store.
// Owns every scene it created (and so their views); scenes are made by registered factories.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <QString>
#include <vector>

#include "platform/scene.h"
#include "platform/stage.h"

namespace platform {

enum class EffectType { none, fade, crossFade, slideDown, slideUp };

struct Effect {
    EffectType type = EffectType::none;
    double time = 500;  // ms
};

// "fade", "crossFade", "slideDown", "slideUp"; anything else is no effect.
Effect effectNamed(const QString& name, double time = 500);

class SceneManager {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    explicit SceneManager(Stage& stage) : m_stage(stage) {}
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void registerScene(const QString& name, Factory factory);
    // Whether a scene of this name can be made.
    bool hasScene(const QString& name) const;

    // Changes the current scene; ignored while a change is running or for the current scene.
    // False when the name has no factory.
    bool gotoScene(const QString& name, Effect effect = {}, const Json& params = Json::object());
    // Shows a scene over the current one; `isModal` keeps touches from the scenes beneath.
    bool showOverlay(const QString& name, Effect effect = {}, const Json& params = Json::object(),
                     bool isModal = true);
    // Makes a scene ahead of its change, hidden: its create phase runs now, so that a later
    // gotoScene only shows it. Nothing when it exists already; false when the name has no
    // factory.
    bool loadScene(const QString& name, const Json& params = Json::object());
    // Hides and removes the overlay.
    void hideOverlay(Effect effect = {});

    // "current", "previous" or "overlay"; empty when there is none.
    QString getSceneName(const QString& which) const;
    Scene* getScene(const QString& name) const;
    Scene* currentScene() const { return getScene(m_current); }
    Scene* overlay() const { return getScene(m_overlay); }
    bool isChanging() const { return m_changing; }

    // Removes a scene completely: its destroy phase runs and its view goes.
    void removeScene(const QString& name);

    // The app-wide variable store ("isOverlayOpen", …).
    void setVariable(const QString& key, const Json& value) { m_variables[key] = value; }
    Json getVariable(const QString& key) const;

    Stage& stage() { return m_stage; }

private:
    // Every entry point runs inside one of these; scenes removed meanwhile are deleted at
    // the end, when none of their code is running any more.
    struct Entry {
        explicit Entry(SceneManager& m) : manager(m) { ++manager.m_depth; }
        ~Entry() {
            if (--manager.m_depth == 0) manager.m_graveyard.clear();
        }
        SceneManager& manager;
    };

    Scene* ensureScene(const QString& name, const Json& params, bool& created);
    void finishChange(const QString& from, const QString& to, const Json& params);
    void runEffect(Group* incoming, Group* outgoing, Effect effect, std::function<void()> done);
    void resetView(Group* view);

    Stage& m_stage;
    std::map<QString, Factory> m_factories;
    std::map<QString, std::unique_ptr<Scene>> m_scenes;
    std::vector<std::unique_ptr<Scene>> m_graveyard;
    std::map<QString, Json> m_variables;
    QString m_current;
    QString m_previous;
    QString m_overlay;
    bool m_changing = false;
    int m_depth = 0;
};

}  // namespace platform
