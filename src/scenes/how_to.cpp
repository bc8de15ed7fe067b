/*
 * Builds a row of slides on a black background and moves them with the finger. The current slide
 * stands at the centre, lower numbers wait on the left and higher ones on the right, so only the
 * current slide and its two neighbours have to follow a drag. The touch listener on the background
 * remembers where the finger began, shifts the slides while it moves and settles them when it
 * lifts, which is where m_current changes. Transitions still running are cancelled before slides
 * are dragged or sent elsewhere.
 */
#include "scenes/how_to.h"

#include "platform/stage.h"
#include "platform/touch.h"
#include "scenes/info_screen.h"

using namespace platform;

HowToScene::HowToScene(SceneContext& context)
    : Scene(QStringLiteral("how_to")), m_context(context) {}

double HowToScene::centreX() const {
    return m_context.stage.contentCenterX();
}

// With a content width of 1024 and the centre at 512, this gives -532 and rightX() gives 1556.
// Both are 1044 from the centre, so neighbouring slides keep a gap of 20 while they are dragged
// together.
double HowToScene::leftX() const {
    return -(centreX() + kGap);
}

double HowToScene::rightX() const {
    return 1.5 * m_context.stage.contentWidth() + kGap;
}

// Numbers start at 1. Anything out of range gives null, which lets callers ask for the neighbours
// of the first and last slides without checking first.
Picture* HowToScene::slide(int number) const {
    if (number < 1 || number > static_cast<int>(m_slides.size())) return nullptr;
    return m_slides[static_cast<size_t>(number - 1)];
}

void HowToScene::create(const SceneEvent&) {
    Stage& stage = m_context.stage;
    Shape* background = display::newRect(view(), 512, 384, 1024, 768);
    background->setFillColor(rgba(0, 0, 0));
    background->addTouchListener([this](TouchEvent& event) { return backgroundTouched(event); });
    addObject(QStringLiteral("background"), background);
    const double width = stage.viewableContentWidth();
    const double height = stage.viewableContentHeight();
    for (int number = 1; number <= kSlideCount; ++number) {
        const QString path = QStringLiteral("images/howToSlides/slide%1.jpeg").arg(number);
        const QPixmap full = stage.pictures().load(path);
        // A picture that fails to load still gets a slide, as large as the visible screen, so the
        // numbering stays whole.
        double w = full.isNull() ? width : full.width();
        double h = full.isNull() ? height : full.height();
        // Larger than the screen: scaled uniformly to fit, along the side that overflows most.
        if (w > width || h > height) {
            // On a 1024 by 768 screen, a 2048 by 1024 picture overflows 2 times in width and 1.33
            // in height, so the width decides: the scale is 0.5 and the slide becomes 1024 by 512.
            const double scale = w / width > h / height ? width / w : height / h;
            w *= scale;
            h *= scale;
        }
        Picture* picture = display::newImageRect(
            view(), path, w, h,
            {.x = number == 1 ? centreX() : rightX(), .y = stage.screenOriginY() + height / 2});
        picture->setObjectName(QStringLiteral("slide%1").arg(number));
        m_slides.emplace_back(picture);
        addObject(picture->objectName(), picture);
    }
    const info_screen::TopBar bar =
        info_screen::newTopBar(view(), stage, QStringLiteral("Swipe Right or Left"), 14);
    m_bar = bar.bar;
    addObject(QStringLiteral("topBar"), bar.bar);
    bar.done->addTouchListener([this](TouchEvent& event) {
        if (event.phase == TouchPhase::began)
            m_context.scenes.gotoScene(QStringLiteral("editor"),
                                       effectNamed(QStringLiteral("crossFade")));
        return true;
    });
}

void HowToScene::show(const SceneEvent& event) {
    if (event.phase != ScenePhase::did) return;
    m_context.scenes.removeScene(m_context.scenes.getSceneName(QStringLiteral("previous")));
}

// The running fade is cancelled first, or two transitions would drive the same alpha. Each move
// event therefore starts the fade-out afresh from the current alpha.
void HowToScene::fadeBar(double alpha, double ms) {
    Transition& transition = m_context.stage.transition();
    transition.cancel(m_bar);
    transition.to(m_bar, {{QStringLiteral("alpha"), alpha}}, {.time = ms});
}

void HowToScene::cancelSlides() {
    for (const QPointer<Picture>& picture : m_slides)
        if (picture) m_context.stage.transition().cancel(picture);
}

void HowToScene::slideTo(int number, double x) {
    if (Picture* picture = slide(number))
        m_context.stage.transition().to(picture, {{QStringLiteral("x"), x}},
                                        {.time = kSlideMs, .easing = QEasingCurve::OutExpo});
}

bool HowToScene::backgroundTouched(TouchEvent& event) {
    TouchDispatcher& touches = m_context.stage.touches();
    switch (event.phase) {
        case TouchPhase::began:
            touches.setFocus(event.target, event.id);
            m_startX = m_lastX = event.x;
            // A touch toggles the bar. One caught partly faded counts as hidden and comes back to
            // full opacity.
            fadeBar(m_bar->alpha() >= 1 ? 0 : 1, 200);
            break;
        case TouchPhase::moved: {
            // The step since the last event, whereas the release measures the whole way from
            // m_startX.
            const double dx = event.x - m_lastX;
            m_lastX = event.x;
            cancelSlides();
            for (int number : {m_current - 1, m_current, m_current + 1})
                if (Picture* picture = slide(number)) picture->setX(picture->x() + dx);
            fadeBar(0, 400);
            break;
        }
        case TouchPhase::ended:
        case TouchPhase::cancelled: {
            const double d = event.x - m_startX;
            cancelSlides();
            // The swipe must exceed 40: at slide 3, -41 brings in slide 4, while -40 snaps back.
            if (d < -kSwipe && m_current < kSlideCount) {
                slideTo(m_current, leftX());
                slideTo(m_current + 1, centreX());
                ++m_current;
            } else if (d > kSwipe && m_current > 1) {
                slideTo(m_current, rightX());
                slideTo(m_current - 1, centreX());
                --m_current;
            } else {
                // Short swipes, plain taps and swipes beyond either end all land here. Since
                // transitions were just cancelled, the neighbours are sent back to their places as
                // well.
                slideTo(m_current, centreX());
                slideTo(m_current - 1, leftX());
                slideTo(m_current + 1, rightX());
                touches.setFocus(nullptr, event.id);
                break;
            }
            // The new slide's neighbours wait at their sides; the one that slid away is on its
            // way there, and the one the finger dragged on the far side goes back too.
            const bool next = d < -kSwipe;
            // m_current is already the new number. Going from 3 to 4, slide 5 is placed on the
            // right and slide 2, dragged along as the old left neighbour, returns to the left.
            // These are set at once, without a transition.
            if (Picture* following = slide(m_current + 1); following && next)
                following->setX(rightX());
            if (Picture* dragged = slide(m_current - 2); dragged && next) dragged->setX(leftX());
            if (Picture* preceding = slide(m_current - 1); preceding && !next)
                preceding->setX(leftX());
            if (Picture* dragged = slide(m_current + 2); dragged && !next) dragged->setX(rightX());
            touches.setFocus(nullptr, event.id);
            break;
        }
    }
    return true;
}
