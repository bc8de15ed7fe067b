// The sign-up reminder over the editor: the invitation to create a Vantrel® Network account,
// "Sign Up Now", "Remind me later" and "Don't show this again". The scene owns its view.
#pragma once

#include <QPointer>

#include "platform/scene.h"
#include "scenes/scene_context.h"

class SignupMessageScene : public platform::Scene {
    Q_OBJECT
public:
    explicit SignupMessageScene(SceneContext& context);

    void create(const platform::SceneEvent& event) override;
    void show(const platform::SceneEvent& event) override;
    void hide(const platform::SceneEvent& event) override;
    void destroy(const platform::SceneEvent& event) override;

    // The editor shows the reminder when it comes on screen and this holds: not on Android,
    // no user signed in, and "hide_signup_message" holds nothing or false.
    static bool shouldShow(SceneContext& context);
    // The three paragraphs, with the service's web address and the support address.
    static QString message(const AppConfig& config);

private:
    void signUp();
    void close();

    SceneContext& m_context;
    QPointer<platform::Shape> m_underlay;
    bool m_closing = false;
};
