// The splash screen: the home picture, the promotional line fading in, the support-mail hot
// spot; then the editor, built hidden while the line fades in. The playbooks are open before it
// shows; it only animates. Its pictures live in its view (owned by the scene).
#pragma once

#include <QPointer>

#include "platform/scene.h"
#include "scenes/scene_context.h"

class SplashScene : public platform::Scene {
    Q_OBJECT
public:
    static constexpr double kFadeMs = 1000;
    static constexpr int kTapsForMail = 3;
    // The editor is built this long into the fade: the splash is on screen by then, and the
    // change at the end of the fade only has to show it.
    static constexpr double kBuildEditorAfterMs = 100;

    // The pictures the splash shows, so that they can be decoded before it is made.
    static QStringList pictureFiles();

    explicit SplashScene(SceneContext& context);

    void create(const platform::SceneEvent& event) override;
    void show(const platform::SceneEvent& event) override;
    void hide(const platform::SceneEvent& event) override;

    int hotSpotTouches() const { return m_touches; }
    platform::Picture* hotSpot() const { return m_hotSpot.data(); }

private:
    bool hotSpotTouched(const platform::TouchEvent& event);
    void composeSupportMail();

    SceneContext& m_context;
    QPointer<platform::Picture> m_hotSpot;
    int m_touches = 0;
};
