/*
 * Fills a swipeable strip with tappable entries and turns a tap on one into players on the field.
 * fillPalette empties the strip and has createEntry make an entry for each template; the entry's
 * listener leads to entryTapped, which refuses taps that clash with the current tool or a running
 * play, and then to place, which creates the players within one edit. The strip stays empty until
 * fillPalette is called.
 */
#include "scenes/editor/palette.h"

#include "play/player_rules.h"
#include "play/players_list.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/players.h"
#include "scenes/editor/toolbar.h"
#include "scenes/scene_context.h"

using namespace platform;
using platform::widgets::SwipeStrip;

void PlayerPalette::create() {
    Toolbar* toolbar = frame().feature<Toolbar>();
    Group* holder =
        toolbar != nullptr ? toolbar->paletteGroup() : frame().layer(EditorLayer::playerBar);
    m_strip = new SwipeStrip(holder);
    m_strip->setObjectName(QStringLiteral("palette"));
    // The strip exists from here on, so being open also takes entries and a visible holder;
    // closing empties the strip, which makes the first of these fail.
    frame().panels().add(PanelSlot::palette, {QStringLiteral("palette"),
                                              [this] {
                                                  return m_strip &&
                                                         m_strip->strip()->numChildren() > 0 &&
                                                         m_strip->parent()->isVisible();
                                              },
                                              [this] { removeEntries(); }});
}

void PlayerPalette::fillPalette(const QString& list) {
    if (!m_strip) return;
    m_strip->reset();
    removeEntries();
    for (const Json& templ : players_list::list(list)) {
        // A template's own team wins. Otherwise the list's name serves as the team, as with
        // "offense" or "defense".
        const QString team = templ.contains("team") ? templ.value("team", list) : list;
        m_strip->addSlide(createEntry(templ, team));
    }
}

void PlayerPalette::removeEntries() {
    if (m_strip) m_strip->removeSlide();
}

// Made beside the moving strip, on the stage (where its picture is found): the strip places
// each entry it takes after those it already holds.
DisplayObject* PlayerPalette::createEntry(const Json& templ, const QString& team) {
    const player_rules::PaletteGraphic graphic = player_rules::paletteGraphic(templ);
    DisplayObject* entry = nullptr;
    if (!graphic.picture.isEmpty())
        entry = display::newImageRect(m_strip, graphic.picture, graphic.width, graphic.height);
    else
        entry = display::newText(
            m_strip, {.text = graphic.letters, .fontSize = graphic.fontSize, .bold = true});
    // With this anchor x is the entry's left edge and y its vertical middle.
    entry->setAnchor(0, 0.5);
    const color::Rgb colour = player_rules::defaultTeamColor(team);
    entry->setFillColor(QColor(colour[0], colour[1], colour[2]));
    const QString type = templ.value("type", QString());
    // The name carries the template's type, which dump reads back.
    entry->setObjectName(type);
    QPointer<DisplayObject> self = entry;
    // The listener outlives the loop in fillPalette, so it holds copies of the template and team,
    // and a guarded pointer to the entry.
    entry->addTapListener([this, self, templ, team](TapEvent& event) {
        if (self) entryTapped(self, templ, team, event);
        return true;
    });
    return entry;
}

void PlayerPalette::entryTapped(DisplayObject* entry, const Json& templ, const QString& team,
                                const TapEvent& event) {
    const ToolState& tool = frame().toolState();
    Players* players = frame().feature<Players>();
    if (players == nullptr) return;
    if (tool.drawing || tool.passMode) {
        frame().alertUser(editor_alerts::Alert::cantDraw);
        return;
    }
    const Players::RunState& run = players->runState();
    // A tap during a run places nothing; the user is told so only while the run is paused.
    if (run.playRunning) {
        if (run.pause) frame().alertUser(editor_alerts::Alert::cantDrawPlaying);
        return;
    }
    Transition& transition = frame().context().stage.transition();
    QPointer<DisplayObject> popped = entry;
    // The entry grows to 1.5 times its size in 50 ms and shrinks back in another 50. The palette
    // may be emptied in between, hence the check before the second half.
    transition.to(
        entry, {{QStringLiteral("xScale"), kPopScale}, {QStringLiteral("yScale"), kPopScale}},
        {.time = kPopMs, .onComplete = [popped, &transition] {
             if (popped)
                 transition.to(popped,
                               {{QStringLiteral("xScale"), 1}, {QStringLiteral("yScale"), 1}},
                               {.time = kPopMs});
         }});
    // Rewound before the edit starts, so that observers told of the coming edit find the play at
    // its start.
    frame().rewindPlay();
    place(templ, team, QPointF(event.x, event.y));
}

// Needs the players feature, which entryTapped has already checked for.
void PlayerPalette::place(const Json& templ, const QString& team, QPointF tap) {
    Players& players = *frame().feature<Players>();
    frame().edits().edit(FieldEdit::addPlayer, [&] {
        // A single player goes where the tap was. A group's elements are created without the tap,
        // all inside the same edit, so a preset of five players is heard as one change.
        if (!player_rules::hint(templ, "isGroup")) {
            players.createPlayer(templ, team, tap);
            return;
        }
        for (const Json& element : templ.value("groupElements", Json::array()))
            players.createPlayer(element, team);
    });
}

void PlayerPalette::dump(Json& state) const {
    Json entries = Json::array();
    if (m_strip)
        for (const DisplayObject* entry : m_strip->strip()->children()) {
            // The centre is taken from the bounds because the entry's own x is its left edge.
            const QPointF centre = entry->contentBounds().center();
            entries.push_back(
                {{"type", entry->objectName()}, {"x", centre.x()}, {"y", centre.y()}});
        }
    state["palette"] = entries;
    state["offset"] = m_strip ? m_strip->strip()->x() : 0.0;
}
