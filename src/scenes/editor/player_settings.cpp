/*
 * Shows a panel in which the active player gets a colour, a colour for the routes and a label. The
 * panel and its circles are built once in create, hidden, and reused; the label field is made anew
 * at each opening. A touched circle changes the player at once, while the label is applied when
 * closePlayerSettings runs. Opening disables the field's touches and hides the options panel, and
 * both closePlayerSettings and toolReset undo this. The active player held by Players ties the
 * steps together: once it is null, the panel counts as closed even while it still fades.
 */
#include "scenes/editor/player_settings.h"

#include <QLineEdit>

#include "platform/text_input.h"
#include "scenes/editor/button_touched.h"
#include "scenes/editor/editor_config.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/players.h"
#include "scenes/scene_context.h"

using namespace platform;

namespace {

const QString kNoRouteTitle = QStringLiteral("No Route");
const QString kNoRouteMessage = QStringLiteral("This player does not have a route to change.");

// Characters, not UTF-16 units: a letter outside the basic plane counts once.
int characterCount(const QString& text) {
    return static_cast<int>(text.toUcs4().size());
}

}  // namespace

void PlayerSettings::create() {
    const VisibleArea& area = frame().area();
    // The base for the heights in the panel. The window is 220 high around rest - 145, so it spans
    // rest - 255 to rest - 35, and the three rows of circles lie at rest - 200, rest - 135 and
    // rest - 70.
    const double rest = area.bottom - EditorConfig::yAdjust;
    m_panel = display::newGroup(frame().layer(EditorLayer::playerSettingsPanel));
    m_panel->setObjectName(QStringLiteral("playerSettingsPanel"));
    Picture* window =
        display::newImageRect(m_panel, QStringLiteral("images/ui/windows/playerSettings.png"), 979,
                              220, {.x = 512, .y = rest - 145});
    window->addTouchListener([](TouchEvent&) { return true; });
    buildGrid(false, area.left + 80, rest - 200);
    buildGrid(true, area.left + 440, rest - 200);
    // Alpha is cleared along with visibility, because isOpen and closePlayerSettings go by alpha.
    m_panel->setAlpha(0);
    m_panel->setVisible(false);
    frame().panels().add(PanelSlot::playerSettings,
                         {QStringLiteral("playerSettings"), [this] { return isOpen(); },
                          [this] { closePlayerSettings(); }});
}

// Lays nine circles out in rows of three. For i = 4 the column is 4 % 3 = 1 and the row 4 / 3 = 1,
// which puts the circle at firstX + 120, firstY + 65.
void PlayerSettings::buildGrid(bool routes, double firstX, double firstY) {
    for (int i = 0; i < 9; ++i) {
        // getColor counts from 1 and palette() from 0, so i + 1 here and i in the name below
        // belong together. The result is dereferenced unchecked, so the palette must have at least
        // nine colours.
        const color::Rgb colour = *color::getColor(i + 1);
        Shape* shape = display::newCircle(m_panel, firstX + 120 * (i % 3), firstY + 65 * (i / 3),
                                          kCircleRadius);
        shape->setFillColor(QColor(colour[0], colour[1], colour[2]));
        shape->setStrokeColor(rgba(0.8, 0.8, 0.8));
        shape->setStrokeWidth(kRim);
        shape->setObjectName(
            (routes ? QStringLiteral("routeColor ") : QStringLiteral("playerColor ")) +
            QString::fromLatin1(color::palette()[static_cast<size_t>(i)].name));
        m_circles.push_back({shape, routes, colour});
        // The listener gets a copy of its own: later push_back calls may move the elements of
        // m_circles, and a reference could dangle.
        const Circle circle = m_circles.back();
        shape->addTouchListener([this, circle](TouchEvent& event) {
            if (event.phase == TouchPhase::ended) circleTouched(circle);
            return true;
        });
    }
}

// The alpha alone is not enough, as it stays above 0 during the fade after closing. The active
// player is already null by then, so the panel counts as closed from the start of the fade.
bool PlayerSettings::isOpen() const {
    const Players* players = frame().feature<Players>();
    return m_panel && m_panel->alpha() > 0 && players && players->activePlayer() &&
           frame().toolState().currentTool == QLatin1String("playerSettings");
}

// Gives the matching circle of one grid the wide rim and resets the others there; the other grid
// is not touched. A null colour, or one outside the palette, leaves no circle marked.
void PlayerSettings::markSelection(bool routes, const color::Rgb* colour) {
    for (const Circle& circle : m_circles)
        if (circle.routes == routes && circle.shape)
            circle.shape->setStrokeWidth(colour && circle.colour == *colour ? kSelectedRim : kRim);
}

void PlayerSettings::openPlayerSettings(FieldPlayer& player) {
    Players& players = *frame().feature<Players>();
    Stage& stage = frame().context().stage;
    frame().disableTouches();
    stage.setKeyboardFocus(nullptr);
    frame().layer(EditorLayer::optionsPanel)->setAlpha(0);
    players.setActivePlayer(&player);
    markSelection(false, &player.color);
    // The first route stands for all of them in the route grid. A player without routes leaves
    // that grid unmarked.
    const Route* first = player.route(1);
    markSelection(true, first ? &first->color : nullptr);
    // A fade from an earlier closing may still be running and would take the panel away again. It
    // is cancelled before visibility and alpha are set, and before lift starts a new transition
    // that the cancel would otherwise stop.
    stage.transition().cancel(m_panel);
    m_panel->setVisible(true);
    m_panel->setAlpha(1);
    if (m_lifted) lift(false);
    const VisibleArea& area = frame().area();
    if (!m_closeButton) {
        Picture* close = display::newImageRect(
            m_panel, QStringLiteral("images/ui/buttons/psCloseB.png"), 52, 36,
            {.x = area.left + 940, .y = area.bottom - EditorConfig::yAdjust - 70});
        close->setObjectName(QStringLiteral("psCloseB"));
        editor_buttons::buttonTouched(
            close, {.action = [this](DisplayObject*) { closePlayerSettings(); }});
        m_closeButton = close;
    }
    // A field from an earlier opening goes first, so that there is one label field at a time.
    removeField();
    auto* field = new TextField(
        m_panel, {.x = area.left + 870, .y = area.bottom - 236, .width = 200, .height = 48});
    field->setObjectName(QStringLiteral("playerLabel"));
    field->setFont(20, true);
    field->editor()->setAlignment(Qt::AlignCenter);
    field->setText(player.name);
    // labelInput compares new text with this one, so it has to start equal to what the field
    // shows.
    m_lastText = player.name;
    field->setUserInputListener(
        [this](const UserInputEvent& event) { labelInput(event.phase, event.text); });
    // A touch on the field brings the keyboard to it.
    field->addTouchListener([field](TouchEvent& event) {
        if (event.phase == TouchPhase::ended && field->stage() != nullptr)
            field->stage()->setKeyboardFocus(field);
        return true;
    });
    m_labelField = field;
}

void PlayerSettings::labelInput(const QString& phase, const QString& text) {
    Players* players = frame().feature<Players>();
    FieldPlayer* player = players ? players->activePlayer() : nullptr;
    if (phase == QLatin1String("began")) {
        if (player != nullptr && m_labelField && !player->name.isEmpty())
            m_labelField->setText(player->name);
        m_lastText = m_labelField ? m_labelField->text() : QString();
        // The panel rises when typing begins and stays up until closePlayerSettings or the next
        // opening lowers it.
        lift(true);
    } else if (phase == QLatin1String("editing") && !m_cutting) {
        // What was just typed: the text between the common start and the common end.
        qsizetype start = 0;
        // With "QB" before and "QBx" now, start stops at 2, added is 1 and entered is "x". If that
        // character is a bad one, left(2) brings the field back to "QB". Deleting gives added <= 0
        // and so nothing to check.
        while (start < text.size() && start < m_lastText.size() && text[start] == m_lastText[start])
            ++start;
        const qsizetype added = text.size() - m_lastText.size();
        const QString entered = added > 0 ? text.mid(start, added) : QString();
        if (entered.size() == 1 && EditorConfig::badChars.contains(entered)) {
            frame().alertBadCharacters();
            // Setting the text can itself raise an editing event. The flag keeps that event from
            // being examined as if it were typed.
            m_cutting = true;
            m_labelField->setText(text.left(start));
            m_cutting = false;
        }
        // Read from the field, not from the argument, so that after a cut the next comparison
        // starts from the shortened text.
        m_lastText = m_labelField->text();
    } else if (phase == QLatin1String("submitted")) {
        // Still lifted: closing brings it down, so that it opens at its resting height again.
        closePlayerSettings();
    }
}

void PlayerSettings::lift(bool up) {
    if (!m_panel) return;
    // Records the height the panel is heading for, not where it is, so a lift still in progress
    // already counts as lifted.
    m_lifted = up;
    frame().context().stage.transition().to(m_panel, {{QStringLiteral("y"), up ? -kLift : 0.0}},
                                            {.time = kLiftMs});
}

void PlayerSettings::circleTouched(const Circle& circle) {
    Players& players = *frame().feature<Players>();
    FieldPlayer* player = players.activePlayer();
    // The circles take touches until the fade after closing has ended, and no player is active
    // during that time.
    if (player == nullptr) return;
    // Checked before the marking, so a refused colour does not leave its circle with the wide rim.
    if (circle.routes && player->routeCount() == 0) {
        frame().context().alerts.showAlert(kNoRouteTitle, kNoRouteMessage, {QStringLiteral("OK")});
        return;
    }
    markSelection(circle.routes, &circle.colour);
    frame().edits().edit(FieldEdit::playerStyle, [&] {
        if (circle.routes)
            players.paintRoutes(*player, circle.colour);
        else
            players.paintPlayer(*player, circle.colour);
    });
}

void PlayerSettings::applyPlayerLabel(FieldPlayer& player) {
    if (!m_labelField) return;
    const QString text = m_labelField->text();
    // A label that is too long raises the alert and is dropped: the player keeps the old one, and
    // the closing goes on.
    if (characterCount(text) > kMaxLabelLength) {
        frame().alertUser(editor_alerts::Alert::longPlayerLabel);
        return;
    }
    // An unchanged name makes no edit, unless the player has no label object yet.
    if (player.label && player.name == text) return;
    frame().edits().edit(FieldEdit::playerStyle,
                         [&] { frame().feature<Players>()->setLabel(player, text); });
}

void PlayerSettings::removeField() {
    if (m_labelField) {
        // The keyboard is released before the field is removed, so the stage does not keep its
        // focus on it. Focus held by another object is left alone.
        if (m_labelField->stage() && m_labelField->stage()->keyboardFocus() == m_labelField)
            m_labelField->stage()->setKeyboardFocus(nullptr);
        m_labelField->removeSelf();
    }
}

void PlayerSettings::closePlayerSettings() {
    Players* players = frame().feature<Players>();
    FieldPlayer* player = players ? players->activePlayer() : nullptr;
    // Makes a second call harmless, since the first one clears the active player.
    if (player == nullptr || frame().toolState().currentTool != QLatin1String("playerSettings"))
        return;
    // Comes first because it needs both the text in the field and the active player, which the
    // next steps remove.
    applyPlayerLabel(*player);
    removeField();
    if (m_closeButton) m_closeButton->removeSelf();
    frame().context().stage.setKeyboardFocus(nullptr);
    frame().enableTouches();
    players->setActivePlayer(nullptr);
    frame().layer(EditorLayer::optionsPanel)->setAlpha(1);
    if (m_panel && m_panel->alpha() > 0) {
        // The descent and the fade run side by side, as one changes y and the other alpha.
        if (m_lifted) lift(false);
        // Hidden once faded, so that its controls take no touches.
        QPointer<Group> panel = m_panel;
        frame().context().stage.transition().to(
            m_panel, {{QStringLiteral("alpha"), 0}},
            {.time = kFadeMs, .easing = QEasingCurve::InOutExpo, .onComplete = [panel] {
                 if (panel) panel->setVisible(false);
             }});
    }
}

// Takes the panel away at once when the tool changes, without the fade. Unlike closePlayerSettings
// it does not apply the text in the label field. Resets that come from another tool are ignored.
void PlayerSettings::toolReset(const ToolReset& reset) {
    if (reset.previousTool != QLatin1String("playerSettings")) return;
    if (m_panel) {
        // A fade still running is stopped, so that it does not work on a panel already hidden
        // here.
        frame().context().stage.transition().cancel(m_panel);
        m_panel->setAlpha(0);
        m_panel->setVisible(false);
    }
    removeField();
    if (m_closeButton) m_closeButton->removeSelf();
    frame().layer(EditorLayer::optionsPanel)->setAlpha(1);
    if (Players* players = frame().feature<Players>()) players->setActivePlayer(nullptr);
    frame().enableTouches();
}

void PlayerSettings::dump(Json& state) const {
    // The selection is read back from the rims, so it reports what the circles show. A grid
    // without a marked circle has no key.
    Json selected = Json::object();
    for (const Circle& circle : m_circles)
        if (circle.shape && circle.shape->strokeWidth() == kSelectedRim)
            selected[circle.routes ? "routeColor" : "playerColor"] = colorText(circle.colour);
    state["playerSettings"] = {{"open", isOpen()},
                               {"label", m_labelField ? m_labelField->text() : QString()},
                               {"lifted", m_lifted},
                               {"selected", selected}};
}
