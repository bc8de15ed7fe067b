/*
 * Covers the screen with a dimmed rectangle and a panel that invites the user to create an
 * account. The two links leave through close(), which asks the scene manager to hide the overlay,
 * while the button leaves through signUp(), which hands over to the parent editor. show(), hide()
 * and destroy() keep the manager's "isOverlayOpen" variable in step with what is on screen. The
 * choice not to be asked again is kept in the settings storage, where shouldShow() reads it.
 */
#include "scenes/signup_message.h"

#include "platform/touch.h"
#include "platform/widgets/button.h"
#include "scenes/editor/editor_scene.h"
#include "scenes/panel_look.h"

using namespace platform;

namespace {

// Read by shouldShow() and written by the "dontShowB" link; under another key, choices already
// stored would no longer be found and the reminder would come back.
const QString kSetting = QStringLiteral("hide_signup_message");

}  // namespace

SignupMessageScene::SignupMessageScene(SceneContext& context)
    : Scene(QStringLiteral("signup_message")), m_context(context) {}

// The stored value is read only once the platform and sign-in checks have passed. The text "false"
// counts like the boolean, and a null like no value at all.
bool SignupMessageScene::shouldShow(SceneContext& context) {
    if (context.device.platformName() == QLatin1String("Android")) return false;
    if (context.storage.networkSession.isSignedIn()) return false;
    const std::optional<Json> stored = context.storage.files.loadValue(kSetting);
    // Any stored value other than false keeps the reminder away.
    return !stored || stored->is_null() || *stored == false || *stored == "false";
}

QString SignupMessageScene::message(const AppConfig& config) {
    return QStringLiteral(
               "We're preparing some changes to the Vantrel® Pro app in order to provide a better "
               "experience for our users. Having a Vantrel Network user account will greatly "
               "facilitate this transition for you, so if you haven't already signed up for an "
               "account now is a great time to do it.\n\n"
               "Create your FREE Vantrel Network account today. Begin creating, viewing and "
               "editing your playbooks both on the Pro app and on the web (") +
           config.networkWebAddress + QStringLiteral(").\n\nYou can contact us at ") +
           config.supportEmail +
           QStringLiteral(" if you have any inquiries regarding this matter.");
}

// Everything is placed from the panel's centre and half its height. At 600 by 450 the button sits
// at cy + 225 - 70 = cy + 155 and the links at cy + 201, both above the panel's lower edge at cy +
// 225.
void SignupMessageScene::create(const SceneEvent&) {
    Stage& stage = m_context.stage;
    const bool phone = m_context.device.model() == QLatin1String("iPhone");
    const double width = phone ? 800 : 600;
    const double height = phone ? 768 : 450;
    const double textSize = phone ? 22 : 18;
    const double cx = stage.contentCenterX();
    const double cy = stage.contentCenterY();
    // Made before the panel and the texts so that it lies beneath them. It starts at alpha 0
    // because show() fades it in.
    m_underlay = display::newRect(view(), cx, cy, 1024, 768);
    m_underlay->setFillColor(rgba(0, 0, 0));
    m_underlay->setAlpha(0);
    // Lets the rectangle take touches while its alpha is still 0, so that taps don't reach the
    // editor before the fade begins.
    m_underlay->setHitTestable(true);
    // Taps on the dimmed area do nothing.
    m_underlay->addTouchListener([](TouchEvent&) { return true; });
    addObject(QStringLiteral("underlay"), m_underlay);
    addObject(QStringLiteral("panel"), panel_look::newPanel(view(), cx, cy, width, height));
    addObject(QStringLiteral("message"), display::newText(view(),
                                                          {.text = message(m_context.config),
                                                           .width = width - 100,
                                                           .height = height - 130,
                                                           .fontSize = textSize},
                                                          {.x = cx, .y = cy - 40}));
    auto* signUpB = new widgets::Button({.id = QStringLiteral("signUpNowB"),
                                         .x = cx,
                                         .y = cy + height / 2 - 70,
                                         .width = 200,
                                         .height = 44,
                                         .label = QStringLiteral("Sign Up Now"),
                                         .fontSize = textSize * 1.1,
                                         .labelDefault = rgba(1, 1, 1),
                                         .onRelease = [this](widgets::Button&) { signUp(); },
                                         .parent = view()});
    signUpB->setObjectName(QStringLiteral("signUpNowB"));
    addObject(QStringLiteral("signUpNowB"), signUpB);
    // Makes one text link in a lower corner of the panel. The anchor is the outer end of the text,
    // so longer wording grows inwards: with a width of 600 the right link ends at cx + 270 and the
    // left one starts at cx - 270.
    const auto link = [this, cx, cy, width, height, textSize](const char* name, const QString& text,
                                                              bool right,
                                                              std::function<void()> act) {
        Text* made = display::newText(view(), {.text = text, .fontSize = textSize * 0.8},
                                      {.x = right ? cx + width / 2 - 30 : cx - width / 2 + 30,
                                       .y = cy + height / 2 - 24,
                                       .anchorX = right ? 1.0 : 0.0});
        made->setFillColor(platform::paletteColor("green"));
        made->setObjectName(QLatin1String(name));
        // The listener holds its own copy of the action, since it outlives this call. It acts on
        // release only but claims every phase of the touch.
        made->addTouchListener([act](TouchEvent& event) {
            if (event.phase == TouchPhase::ended) act();
            return true;
        });
        addObject(QLatin1String(name), made);
    };
    link("remindLaterB", QStringLiteral("Remind me later"), true, [this] { close(); });
    // The choice is saved before closing starts, so it doesn't depend on the slide finishing.
    link("dontShowB", QStringLiteral("Don't show this again"), false, [this] {
        m_context.storage.files.saveValue(kSetting, true);
        close();
    });
}

// Nothing happens, and the reminder stays, when the parent scene is not an EditorFrame. close() is
// not called here, so this way out relies on destroy() to clear "isOverlayOpen".
void SignupMessageScene::signUp() {
    // The account panel takes this overlay's place, on its registration page.
    if (auto* editor = dynamic_cast<EditorFrame*>(parentScene()))
        editor->showVantrelNetworkOverlay(Json{{"showSignup", true}});
}

void SignupMessageScene::close() {
    // A second tap during the slide must not ask for another hide. The flag is never reset, so an
    // instance closes this way once.
    if (m_closing) return;
    m_closing = true;
    m_context.scenes.hideOverlay(effectNamed(QStringLiteral("slideUp")));
}

void SignupMessageScene::show(const SceneEvent& event) {
    if (event.phase == ScenePhase::will) {
        // The dimming waits 300 ms and then takes 200 ms, so it is complete 500 ms after this
        // phase.
        m_context.stage.transition().to(m_underlay, {{QStringLiteral("alpha"), 0.35}},
                                        {.time = 200, .delay = 300});
        return;
    }
    m_context.scenes.setVariable(QStringLiteral("isOverlayOpen"), true);
}

void SignupMessageScene::hide(const SceneEvent& event) {
    if (event.phase == ScenePhase::will) {
        // Drops the dimming at once, before the overlay moves away. The pointer is null if the
        // rectangle has already been deleted.
        if (m_underlay) m_underlay->setAlpha(0);
        return;
    }
    removeAllObjects();
    m_context.scenes.setVariable(QStringLiteral("isOverlayOpen"), false);
}

void SignupMessageScene::destroy(const SceneEvent&) {
    // Removed without hiding (the account panel took its place): no overlay is open.
    m_context.scenes.setVariable(QStringLiteral("isOverlayOpen"), false);
}
