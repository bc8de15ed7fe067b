/*
 * Slides the sign-up message over the editor on show, provided the message scene asks for it and
 * has been registered.
 */
#include "scenes/editor/signup_reminder.h"

#include "scenes/signup_message.h"

void SignupReminder::show() {
    SceneContext& context = frame().context();
    if (!SignupMessageScene::shouldShow(context)) return;
    if (context.scenes.hasScene(QStringLiteral("signup_message")))
        context.scenes.showOverlay(QStringLiteral("signup_message"),
                                   platform::effectNamed(QStringLiteral("slideDown")));
}
