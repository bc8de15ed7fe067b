/*
 * Tests the scene manager's state in a fixed order (open overlay, previous scene, current scene),
 * and only the first match acts.
 */
#include "app/back_key.h"

namespace back_key {

bool handle(const platform::KeyEvent& event, platform::SceneManager& scenes,
            platform::AppEvents& appEvents, const std::function<bool()>& isBusy) {
    if (event.keyName != QLatin1String("back") || event.phase != QLatin1String("up")) return false;
    const QString editor = QStringLiteral("editor");
    if (scenes.getVariable(QStringLiteral("isOverlayOpen")) == Json(true)) {
        // A running synchronisation keeps its overlay open.
        if (!(isBusy && isBusy()))
            scenes.hideOverlay(platform::effectNamed(QStringLiteral("slideUp")));
    } else if (scenes.getSceneName(QStringLiteral("previous")) == editor) {
        scenes.gotoScene(editor, platform::effectNamed(QStringLiteral("crossFade"), 500));
    } else if (scenes.getSceneName(QStringLiteral("current")) == editor) {
        appEvents.requestQuit();
    }
    // A back release counts as handled even when nothing happened, as when a running
    // synchronisation holds the overlay.
    return true;
}

}  // namespace back_key
