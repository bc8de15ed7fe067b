/*
 * Builds the contact screen from one background picture, a row of invisible touch areas laid over
 * it and a top bar. One string id runs through the whole path: it comes from the area table, names
 * the shape and the scene object, and is handed to openChannel() when a touch ends there. That
 * method turns it into a mail window or a web address from the configuration. Once the screen is
 * shown, the scene before it is removed.
 */
#include "scenes/contact_us.h"

#include <QUrl>

#include "platform/touch.h"
#include "scenes/info_screen.h"

using namespace platform;

namespace {

struct Area {
    const char* id;
    double x, y, width, height;
};
// The positions match what is painted in the background picture, so the two must change together.
// The ids must match those tested in openChannel().
constexpr Area kAreas[] = {{"facebook", 240, 165, 400, 40},
                           {"twitter", 687, 165, 375, 40},
                           {"email", 240, 357, 400, 40},
                           {"website", 210, 608, 344, 40}};

// Calls `action` when a touch that ends on the object's bounds.
void onTouchEnded(DisplayObject* object, std::function<void()> action) {
    // Only the place where the touch ends counts: a finger that slides off before lifting triggers
    // nothing.
    object->addTouchListener([object, action](TouchEvent& event) {
        if (event.phase == TouchPhase::ended &&
            object->contentBounds().contains(QPointF(event.x, event.y)))
            action();
        return true;
    });
}

}  // namespace

ContactUsScene::ContactUsScene(SceneContext& context)
    : Scene(QStringLiteral("contact_us")), m_context(context) {}

void ContactUsScene::create(const SceneEvent&) {
    Stage& stage = m_context.stage;
    addObject(
        QStringLiteral("background"),
        display::newImageRect(view(), QStringLiteral("images/ui/windows/contacts.png"), 1024, 768,
                              {.x = stage.contentCenterX(), .y = stage.contentCenterY()}));
    for (const Area& area : kAreas) {
        // Drawn in a clear colour: invisible, but a control that scripts can find.
        Shape* spot = display::newRect(view(), area.x, area.y, area.width, area.height);
        spot->setFillColor(rgba(0, 0, 0, 0));
        const QString id = QLatin1String(area.id);
        spot->setId(id);
        spot->setObjectName(id);
        // The id is captured by value, as the loop's string is gone by the time a touch arrives.
        onTouchEnded(spot, [this, id] { openChannel(id); });
        addObject(id, spot);
    }
    const info_screen::TopBar bar =
        info_screen::newTopBar(view(), stage, QStringLiteral("Contact Us"), 20);
    onTouchEnded(bar.done, [this] {
        m_context.scenes.gotoScene(QStringLiteral("editor"),
                                   effectNamed(QStringLiteral("crossFade")));
    });
    addObject(QStringLiteral("topBar"), bar.bar);
}

void ContactUsScene::openChannel(const QString& id) {
    const AppConfig::SocialLinks& links = m_context.config.socialLinks;
    if (id == QLatin1String("email")) {
        m_context.mail.showMail({.to = {m_context.config.supportEmail}});
        return;
    }
    // There is no test for "website": an id that is none of the other three ends up at the web
    // address too, so a new channel needs its own case here.
    const QString address = id == QLatin1String("facebook")  ? links.facebook
                            : id == QLatin1String("twitter") ? links.twitter
                                                             : links.web;
    m_context.browser.openUrl(QUrl(address));
}

void ContactUsScene::show(const SceneEvent& event) {
    // Acts in the did phase alone, so the removal is not also attempted in the other phases of a
    // showing.
    if (event.phase != ScenePhase::did) return;
    m_context.scenes.removeScene(m_context.scenes.getSceneName(QStringLiteral("previous")));
}
