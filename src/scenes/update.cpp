/*
 * Runs the conversion of old playbook databases behind a waiting screen. create() lays out the
 * texts, the spinner and a hidden check mark; show() then builds the conversion over the app's
 * storage and a run that paces it on the timeline. The run reports back twice: its end swaps the
 * spinner for the check mark, and its second call is passed on as leaving(), so moving to the next
 * scene is left to whoever listens.
 */
#include "scenes/update.h"

#include "shell/debug.h"

using namespace platform;

namespace {
// Above the spinner's square, which sits in the centre with the check mark.
constexpr double kTitleOffset = -150;
// Offsets are from the screen's centre. The spinner's square reaches up to -50, which leaves this
// line at -104 clear of it.
constexpr double kMessageOffset = -104;
constexpr double kSquareSize = 100;
// Centred in the 100-unit square, the mark has a margin of 18 on each side.
constexpr double kCheckMarkSize = 64;
}  // namespace

UpdateScene::UpdateScene(SceneContext& context)
    : Scene(QStringLiteral("update")), m_context(context) {}

// Members go in reverse order of declaration, so m_run is destroyed before m_conversion, whose
// update() it was given.
UpdateScene::~UpdateScene() = default;

// Null until show() has reached its did phase. The result points into m_conversion, so it must not
// be kept beyond the scene.
const migration::LegacyUpdate* UpdateScene::conversion() const {
    return m_conversion ? &m_conversion->update() : nullptr;
}

void UpdateScene::create(const SceneEvent&) {
    Stage& stage = m_context.stage;
    const double cx = stage.contentCenterX();
    const double cy = stage.contentCenterY();
    addObject(QStringLiteral("background"),
              display::newImageRect(view(), QStringLiteral("images/ui/windows/background.jpg"),
                                    1024, 768, {.x = cx, .y = cy}));
    addObject(QStringLiteral("title"),
              display::newText(view(), {.text = QString::fromLatin1(kTitle),
                                        .x = cx,
                                        .y = cy + kTitleOffset,
                                        .fontSize = 28,
                                        .bold = true,
                                        .align = Qt::AlignHCenter}));
    addObject(QStringLiteral("message"),
              display::newText(view(), {.text = QString::fromLatin1(kMessage),
                                        .x = cx,
                                        .y = cy + kMessageOffset,
                                        .fontSize = 18,
                                        .align = Qt::AlignHCenter}));
    Shape* square = display::newRoundedRect(view(), cx, cy, kSquareSize, kSquareSize, 10);
    square->setFillColor(rgba(0.1, 0.1, 0.1));
    addObject(QStringLiteral("spinnerBackground"), square);
    // Made after the square so that it turns on top of it. It is held by m_spinner and not
    // registered with addObject(), which is why destroy() deals with its view itself.
    m_spinner = std::make_unique<ActivitySpinner>(
        stage, ActivitySpinnerOptions{.parent = view(), .x = cx, .y = cy});
    // Hidden twice over, by alpha and by visibility; finish() has to undo both.
    addObject(
        QStringLiteral("checkMark"),
        display::newImageRect(view(), QStringLiteral("images/ui/checkMark.png"), kCheckMarkSize,
                              kCheckMarkSize, {.x = cx, .y = cy, .alpha = 0, .isVisible = false}));
}

void UpdateScene::show(const SceneEvent& event) {
    if (event.phase == ScenePhase::will) {
        m_spinner->show(true);
        return;
    }
    // An existing run means the conversion was already started; showing the screen again must not
    // start a second one.
    if (m_run) return;
    m_conversion = std::make_unique<LegacyConversion>(m_context.storage);
    // Without the registry the conversion still goes ahead; only this warning tells of it.
    if (!m_conversion->registryOpen())
        debug::consolePrint(QStringLiteral(
            "(W) The registry can't be told about converted playbooks: no settings database"));
    m_run = std::make_unique<migration::LegacyUpdateRun>(
        m_context.timeline, m_conversion->update(),
        migration::LegacyUpdateRun::Callbacks{.onFinished = [this] { finish(); },
                                              .onLeave = [this] { emit leaving(); }});
    // Started only after m_run is set, so isFinished() can already see the run if a callback asks.
    m_run->start();
}

void UpdateScene::finish() {
    // Converted files are gone and the registry names their documents already: each entry
    // did its own part, and a file whose document could not be written stays for next time.
    m_spinner->show(false);
    getObject<Shape>(QStringLiteral("spinnerBackground"))->setVisible(false);
    auto* checkMark = getObject<Picture>(QStringLiteral("checkMark"));
    // Made visible first, while alpha is still 0, so the mark fades in instead of appearing at
    // once.
    checkMark->setVisible(true);
    m_context.stage.transition().to(checkMark, {{QStringLiteral("alpha"), 1}},
                                    {.time = kCheckMarkFadeMs});
}

void UpdateScene::hide(const SceneEvent& event) {
    if (event.phase != ScenePhase::did) return;
    m_context.scenes.removeScene(m_context.scenes.getSceneName(QStringLiteral("previous")));
}

void UpdateScene::destroy(const SceneEvent&) {
    // The run goes first because its callbacks capture this scene, and finish() uses the spinner
    // and pictures.
    m_run.reset();
    // A hidden spinner waits on the stage's top level; it has no use after this screen.
    if (m_spinner && m_spinner->view() != nullptr) m_spinner->view()->removeSelf();
}
