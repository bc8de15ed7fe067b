/*
 * Drives scene changes and overlays on one stage. A change sends hide(will) to the old scene,
 * creates or raises the next one, sends it show(will) and runs the effect; finishChange then sends
 * the did phases, from a timer or at once when there is no effect. m_changing bars a second
 * gotoScene in between. Removed scenes wait in m_graveyard until the outermost Entry ends, so a
 * scene may remove itself from its own phase methods.
 */
#include "platform/scene_manager.h"

#include "shell/debug.h"

namespace platform {

Effect effectNamed(const QString& name, double time) {
    static const std::map<QString, EffectType> types = {
        {QStringLiteral("fade"), EffectType::fade},
        {QStringLiteral("crossFade"), EffectType::crossFade},
        {QStringLiteral("slideDown"), EffectType::slideDown},
        {QStringLiteral("slideUp"), EffectType::slideUp},
    };
    const auto it = types.find(name);
    // An unknown name keeps its time, but runEffect completes at once for `none` and never uses
    // it.
    return Effect{it == types.end() ? EffectType::none : it->second, time};
}

// No hide or destroy phase is sent here; each scene's own destructor takes its view off the stage.
SceneManager::~SceneManager() {
    m_graveyard.clear();
    m_scenes.clear();
}

void SceneManager::registerScene(const QString& name, Factory factory) {
    m_factories[name] = std::move(factory);
}

bool SceneManager::hasScene(const QString& name) const {
    return m_factories.contains(name);
}

// The manager keeps ownership: the pointer is good until the scene is removed and the outermost
// Entry has ended.
Scene* SceneManager::getScene(const QString& name) const {
    const auto it = m_scenes.find(name);
    return it == m_scenes.end() ? nullptr : it->second.get();
}

QString SceneManager::getSceneName(const QString& which) const {
    if (which == QLatin1String("current")) return m_current;
    // This name outlives its scene: removeScene doesn't clear it, so getScene may return null for
    // it.
    if (which == QLatin1String("previous")) return m_previous;
    if (which == QLatin1String("overlay")) return m_overlay;
    return {};
}

Json SceneManager::getVariable(const QString& key) const {
    const auto it = m_variables.find(key);
    return it == m_variables.end() ? Json() : it->second;
}

Scene* SceneManager::ensureScene(const QString& name, const Json& params, bool& created) {
    created = false;
    if (Scene* existing = getScene(name)) {
        // An existing scene is only raised above the others; create doesn't run again, so these
        // params don't reach it through create.
        existing->view()->toFront();
        return existing;
    }
    const auto factory = m_factories.find(name);
    if (factory == m_factories.end()) return nullptr;
    std::unique_ptr<Scene> scene = factory->second();
    // Manager, view and the entry in m_scenes are all in place before create runs, so create can
    // add to its view and find its own scene by name.
    scene->m_manager = this;
    scene->m_view = display::newGroup(m_stage.root());
    Scene* raw = scene.get();
    m_scenes[name] = std::move(scene);
    created = true;
    raw->create(SceneEvent{ScenePhase::will, params});
    return raw;
}

bool SceneManager::loadScene(const QString& name, const Json& params) {
    Entry entry(*this);
    if (m_scenes.contains(name)) return true;
    if (!m_factories.contains(name)) return false;
    bool created = false;
    Scene* scene = ensureScene(name, params, created);
    if (scene != nullptr) scene->view()->setVisible(false);
    return scene != nullptr;
}

bool SceneManager::gotoScene(const QString& name, Effect effect, const Json& params) {
    Entry entry(*this);
    if (!m_factories.contains(name) && !m_scenes.contains(name)) {
        debug::consolePrint(QStringLiteral("(E) No scene named ") + name);
        return false;
    }
    // True means only that the name is known. A request made during a change is dropped, not
    // queued.
    if (m_changing || name == m_current) return true;
    // An open overlay goes at once: it gets its destroy phase, but no hide phase and no effect.
    if (!m_overlay.isEmpty()) removeScene(m_overlay);

    const QString from = m_current;
    m_previous = from;
    m_current = name;
    // Set before any phase method runs, so a gotoScene called from hide or create is ignored and
    // getSceneName already gives the new names.
    m_changing = true;
    QPointer<Scene> old = getScene(from);
    if (!old.isNull()) old->hide(SceneEvent{ScenePhase::will, params});
    bool created = false;
    QPointer<Scene> next = ensureScene(name, params, created);
    if (next.isNull()) {
        m_changing = false;
        return false;
    }
    next->view()->setVisible(true);
    next->show(SceneEvent{ScenePhase::will, params});
    // The callback carries names instead of pointers: finishChange looks both up again, so a scene
    // removed during the effect is simply skipped.
    runEffect(next.isNull() ? nullptr : next->view(), old.isNull() ? nullptr : old->view(), effect,
              [this, from, name, params] {
                  Entry inner(*this);
                  finishChange(from, name, params);
              });
    return true;
}

void SceneManager::finishChange(const QString& from, const QString& to, const Json& params) {
    QPointer<Scene> old = getScene(from);
    QPointer<Scene> next = getScene(to);
    if (!old.isNull()) {
        // A finished effect can leave the old view at alpha 0 or a full height away; resetting it
        // makes it ready for its next show, and hiding it keeps it from reappearing now.
        resetView(old->view());
        old->view()->setVisible(false);
    }
    if (!next.isNull()) resetView(next->view());
    // Cleared before the did phases, so that a scene can start the next change from them.
    m_changing = false;
    if (!old.isNull()) old->hide(SceneEvent{ScenePhase::did, params});
    if (!next.isNull()) next->show(SceneEvent{ScenePhase::did, params});
}

bool SceneManager::showOverlay(const QString& name, Effect effect, const Json& params,
                               bool isModal) {
    Entry entry(*this);
    if (!m_factories.contains(name)) return false;
    // This also applies when the same overlay is shown again: the old one leaves m_scenes first,
    // so ensureScene makes a new one.
    if (!m_overlay.isEmpty()) removeScene(m_overlay);
    bool created = false;
    QPointer<Scene> scene = ensureScene(name, params, created);
    if (scene.isNull()) return false;
    scene->m_parentScene = currentScene();
    if (isModal && created) {
        // Keeps touches from reaching the scenes beneath the overlay.
        auto* blocker =
            display::newRect(scene->view(), m_stage.contentCenterX(), m_stage.contentCenterY(),
                             m_stage.contentWidth(), m_stage.contentHeight(),
                             {.isVisible = false, .isHitTestable = true});
        blocker->addTouchListener([](TouchEvent&) { return true; });
        blocker->addTapListener([](TapEvent&) { return true; });
        // create has already put the overlay's own objects in the view; the blocker must lie
        // beneath them or it would take their touches too.
        blocker->toBack();
    }
    m_overlay = name;
    scene->view()->setVisible(true);
    scene->show(SceneEvent{ScenePhase::will, params});
    runEffect(scene->view(), nullptr, effect, [this, scene, params] {
        Entry inner(*this);
        // The overlay may have been removed before the timer fires, for instance by a gotoScene.
        if (scene.isNull()) return;
        resetView(scene->view());
        scene->show(SceneEvent{ScenePhase::did, params});
    });
    return true;
}

void SceneManager::hideOverlay(Effect effect) {
    Entry entry(*this);
    QPointer<Scene> scene = overlay();
    // m_overlay keeps its name until the effect ends, so a second call still finds the scene; the
    // property stops it from sending the phases twice.
    if (scene.isNull() || scene->property("hiding").toBool()) return;
    scene->setProperty("hiding", true);
    scene->hide(SceneEvent{ScenePhase::will, Json::object()});
    // The overlay leaves the way it came: slideUp moves it up and out, fade fades it.
    Group* view = scene->view();
    auto done = [this, scene] {
        Entry inner(*this);
        if (scene.isNull()) return;
        scene->hide(SceneEvent{ScenePhase::did, Json::object()});
        if (!scene.isNull()) removeScene(scene->name());
    };
    if (effect.type == EffectType::none) {
        done();
        return;
    }
    Transition& transition = m_stage.transition();
    const double height = m_stage.contentHeight();
    if (effect.type == EffectType::slideUp) {
        // With a content height of 768, slideUp ends at y = -768 and slideDown at y = 768, both
        // just outside the content.
        transition.to(view, {{QStringLiteral("y"), -height}}, {.time = effect.time});
    } else if (effect.type == EffectType::slideDown) {
        transition.to(view, {{QStringLiteral("y"), height}}, {.time = effect.time});
    } else {
        // fade and crossFade both use the whole time here, as no other scene has to fade in
        // afterwards.
        transition.to(view, {{QStringLiteral("alpha"), 0}}, {.time = effect.time});
    }
    m_stage.timeline().performWithDelay(effect.time, done);
}

void SceneManager::removeScene(const QString& name) {
    Entry entry(*this);
    auto it = m_scenes.find(name);
    if (it == m_scenes.end()) return;
    std::unique_ptr<Scene> scene = std::move(it->second);
    // Taken out before destroy runs, so a nested removeScene for the same name finds nothing and
    // returns.
    m_scenes.erase(it);
    if (m_current == name) m_current.clear();
    if (m_overlay == name) m_overlay.clear();
    scene->destroy(SceneEvent{ScenePhase::did, Json::object()});
    if (Group* view = scene->view()) {
        // Deletion may come later, so the view is stopped and hidden now.
        m_stage.transition().cancel(view);
        view->setVisible(false);
    }
    m_graveyard.push_back(std::move(scene));
}

void SceneManager::resetView(Group* view) {
    if (view == nullptr) return;
    m_stage.transition().cancel(view);
    view->setAlpha(1);
    view->setPosition(0, 0);
}

void SceneManager::runEffect(Group* incoming, Group* outgoing, Effect effect,
                             std::function<void()> done) {
    // done runs before this returns, so without an effect gotoScene has sent the did phases by the
    // time it returns.
    if (effect.type == EffectType::none || effect.time <= 0) {
        done();
        return;
    }
    Transition& transition = m_stage.transition();
    const double time = effect.time;
    const double height = m_stage.contentHeight();
    const QString alpha = QStringLiteral("alpha");
    const QString y = QStringLiteral("y");
    switch (effect.type) {
        case EffectType::fade:
            // Out, then in: each half of the time.
            if (incoming != nullptr) incoming->setAlpha(0);
            // With 500 ms the old view fades during 0–250 and the new one during 250–500. With no
            // old view the new one starts at once and the whole effect takes 250.
            if (outgoing != nullptr) transition.to(outgoing, {{alpha, 0}}, {.time = time / 2});
            if (incoming != nullptr)
                transition.to(incoming, {{alpha, 1}},
                              {.time = time / 2, .delay = outgoing != nullptr ? time / 2 : 0});
            break;
        case EffectType::crossFade:
            if (incoming != nullptr) {
                incoming->setAlpha(0);
                transition.to(incoming, {{alpha, 1}}, {.time = time});
            }
            if (outgoing != nullptr) transition.to(outgoing, {{alpha, 0}}, {.time = time});
            break;
        case EffectType::slideDown:
        case EffectType::slideUp: {
            // For slideDown the new view moves from y = -768 to 0 while the old one moves from 0
            // to 768; slideUp mirrors both, so the two views stay edge to edge.
            const double from = effect.type == EffectType::slideDown ? -height : height;
            if (incoming != nullptr) {
                incoming->setY(from);
                transition.to(incoming, {{y, 0}}, {.time = time});
            }
            if (outgoing != nullptr) transition.to(outgoing, {{y, -from}}, {.time = time});
            break;
        }
        case EffectType::none:
            break;
    }
    // The scene change completes on a timer, so that a removed view cannot hold it up.
    const double total = effect.type == EffectType::fade && outgoing == nullptr ? time / 2 : time;
    m_stage.timeline().performWithDelay(total, std::move(done));
}

}  // namespace platform
