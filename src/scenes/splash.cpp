/*
 * Fades a promotional line in over the home picture and uses that time to get the editor ready.
 * Once the splash is on screen, show() starts two things side by side: the fade, whose end
 * switches to the editor, and a shorter timer that loads the editor beforehand. Apart from this,
 * an unseen square in the corner counts touches and opens a support mail with copies of the
 * settings and session files.
 */
#include "scenes/splash.h"

#include <QDir>

#include "platform/touch.h"
#include "shell/debug.h"
#include "shell/helpers.h"

using namespace platform;

namespace {
const QString kBackground = QStringLiteral("images/promotional/homeScreen.jpg");
const QString kPromoText = QStringLiteral("images/promotional/screenFlash.png");
const QString kHotSpot = QStringLiteral("Icon-72@2x.png");
}  // namespace

// The same constants create() draws from; a picture added there has to be listed here too if it is
// to be decoded early.
QStringList SplashScene::pictureFiles() {
    return {kBackground, kPromoText, kHotSpot};
}

SplashScene::SplashScene(SceneContext& context)
    : Scene(QStringLiteral("splash")), m_context(context) {}

void SplashScene::create(const SceneEvent&) {
    Stage& stage = m_context.stage;
    const double cx = stage.contentCenterX();
    const double cy = stage.contentCenterY();
    addObject(QStringLiteral("background"),
              display::newImageRect(view(), kBackground, 1024, 768, {.x = cx, .y = cy}));
    addObject(
        QStringLiteral("promoText"),
        display::newImageRect(view(), kPromoText, 525, 37, {.x = cx, .y = cy + 160, .alpha = 0}));
    // Centred 50 units in from the screen's origin on both axes, the 100-unit square covers the
    // corner exactly. It is never drawn, so it needs isHitTestable to receive touches.
    m_hotSpot = display::newImageRect(view(), kHotSpot, 100, 100,
                                      {.x = stage.screenOriginX() + 50,
                                       .y = stage.screenOriginY() + 50,
                                       .isVisible = false,
                                       .isHitTestable = true});
    m_hotSpot->addTouchListener([this](TouchEvent& event) { return hotSpotTouched(event); });
}

// Waits for the did phase, so neither the fade nor the timer runs before the splash is on screen.
void SplashScene::show(const SceneEvent& event) {
    if (event.phase != ScenePhase::did) return;
    auto* promoText = getObject<Picture>(QStringLiteral("promoText"));
    m_context.stage.transition().to(promoText, {{QStringLiteral("alpha"), 1}},
                                    {.time = kFadeMs, .onComplete = [this] {
                                         m_context.scenes.gotoScene(
                                             QStringLiteral("editor"),
                                             effectNamed(QStringLiteral("fade")));
                                     }});
    // The timer belongs to the timeline and can outlast the scene, so it holds a guarded pointer
    // and does nothing once the scene is gone.
    QPointer<SplashScene> self = this;
    m_context.timeline.performWithDelay(kBuildEditorAfterMs, [self] {
        if (self) self->m_context.scenes.loadScene(QStringLiteral("editor"));
    });
}

void SplashScene::hide(const SceneEvent& event) {
    if (event.phase != ScenePhase::did) return;
    // The name is asked of the scene manager at this moment, after the hiding is over.
    m_context.scenes.removeScene(m_context.scenes.getSceneName(QStringLiteral("previous")));
}

// Counts on press and decides on release: the third release, if still inside the square, opens the
// mail and sets the count back to 0, so three more touches open it again. There is no time limit
// between touches.
bool SplashScene::hotSpotTouched(const TouchEvent& event) {
    if (event.phase == TouchPhase::began) {
        ++m_touches;
    } else if (event.phase == TouchPhase::ended && m_touches == kTapsForMail &&
               m_hotSpot->containsContentPoint({event.x, event.y})) {
        m_touches = 0;
        composeSupportMail();
    }
    return true;
}

// The mail is given copies in the temporary directory, not the files the app works with. Both
// attachments are listed whether or not their copy succeeded, and a mail window that can't open
// leaves only a console line.
void SplashScene::composeSupportMail() {
    const QDir documents(m_context.config.documentsDirectory);
    const QDir temporary(m_context.config.temporaryDirectory);
    const QString settingsCopy = temporary.filePath(QStringLiteral("debugSettings"));
    const QString sessionCopy = temporary.filePath(QStringLiteral("debugSB"));
    // A failed copy prints why; the mail opens all the same with what is there.
    helpers::copyFile(documents.filePath(QStringLiteral("settings/settings.db")), settingsCopy);
    helpers::copyFile(documents.filePath(QStringLiteral("settings/session.json")), sessionCopy);
    MailRequest mail;
    mail.to = QStringList{m_context.config.supportEmail};
    mail.subject = QStringLiteral("Data files for debugging");
    mail.body = QStringLiteral("Please help! Thank you :-)");
    mail.attachments = {{settingsCopy, QStringLiteral("text")},
                        {sessionCopy, QStringLiteral("text")}};
    if (!m_context.mail.showMail(mail))
        debug::consolePrint(QStringLiteral("(W) The mail window could not be shown"));
}
