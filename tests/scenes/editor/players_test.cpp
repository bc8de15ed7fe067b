/*
 * Drives the editor's field with simulated taps, drags and touches, then checks the players that
 * result: where they stand, how they are drawn, what a drop or a contact does to them and which
 * edits are reported. Several tests open the editor once and push a table of cases through a loop,
 * so state left by one case is still there for the next unless the loop resets it. Time is moved
 * on by hand with timeline.advance, which lets animations, the physics world and the removal of
 * objects take effect before they are checked.
 */
#include <gtest/gtest.h>

#include "field_fixture.h"
#include "play/virtual_stage.h"
#include "scenes/editor/palette.h"
#include "scenes/editor/play_flip.h"
#include "scenes/editor/trash_bar.h"

using platform::DisplayObject;

namespace {

// Gives "r,g,b" in decimal without spaces or alpha, the form in which the tests below write their
// expected colours.
QString rgbText(const QColor& colour) {
    return QStringLiteral("%1,%2,%3").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

}  // namespace

// The refusals differ: drawing, pass mode and a paused run raise an alert, while a run in motion
// adds nothing and says nothing.
TEST_F(FieldTest, PaletteTapsPlaceOrRefuse) {
    struct Case {
        const char* name;
        ToolState tool;  // chosen while the palette shows
        bool running = false;
        bool paused = false;
        const char* palette;
        const char* entry;
        int taps;
        int added;
        // Empty means that no alert may appear, which is checked for refused taps as well as
        // accepted ones.
        std::optional<QString> alert;
    };
    const QString cantDraw = QStringLiteral("Can't add players while drawing routes or passes");
    const std::vector<Case> cases = {
        {"a single player", {}, false, false, "offenseB", "QB", 1, 1, {}},
        {"a preset twice", {}, false, false, "presetsB", "3-4", 2, 22, {}},
        {"the offensive line", {}, false, false, "offenseB", "o-line", 1, 5, {}},
        {"while a route tool is on",
         {.currentTool = QStringLiteral("normalLine"), .drawing = true},
         false,
         false,
         "offenseB",
         "QB",
         1,
         0,
         cantDraw},
        {"in pass mode", {.passMode = true}, false, false, "defenseB", "LB", 1, 0, cantDraw},
        {"while a run is paused",
         {},
         true,
         true,
         "presetsB",
         "4-3",
         1,
         0,
         QStringLiteral("Can't add players while play is running")},
        {"while a run plays", {}, true, false, "presetsB", "4-3", 1, 0, {}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players().clearField();
        editor()->resetTool();
        // The list of shown alerts keeps growing from case to case, so only the difference from
        // this count says anything about the present one.
        const size_t alertsBefore = alerts.shown().size();
        tap(QLatin1String(c.palette));
        editor()->toolState() = c.tool;
        players().runState() = {.pause = c.paused, .playRunning = c.running};
        const DisplayObject* entry = control(QLatin1String(c.entry));
        ASSERT_NE(entry, nullptr);
        // Taken once, so repeated taps hit exactly the same point; it is also the base of the
        // expected position of a single player.
        const QPointF at = entry->contentBounds().center();
        for (int i = 0; i < c.taps; ++i) {
            EditorTest::tap(at.x(), at.y());
            timeline.advance(400);
        }
        // Ends the pretended run, so that the next case clears the field and opens its palette
        // with no run on.
        players().runState() = {};
        const Json placed = field();
        EXPECT_EQ(static_cast<int>(placed.size()), c.added);
        if (c.alert) {
            ASSERT_EQ(alerts.shown().size(), alertsBefore + 1);
            EXPECT_EQ(alerts.shown().back().title, *c.alert);
        } else {
            EXPECT_EQ(alerts.shown().size(), alertsBefore);
        }
        // The checks of position are chosen by the number added. The offensive line, with 5,
        // matches neither branch and has only its count checked.
        if (c.added == 1) {
            // 80 units above the tap, unclamped.
            EXPECT_EQ(placed[0]["x"], at.x());
            EXPECT_EQ(placed[0]["y"], at.y() - Players::kPaletteLift);
        }
        if (c.added == 22) {
            // The second tap puts eleven more players on the same spots.
            for (int i = 0; i < 11; ++i) {
                EXPECT_EQ(placed[i]["x"], placed[i + 11]["x"]);
                EXPECT_EQ(placed[i]["y"], placed[i + 11]["y"]);
                EXPECT_EQ(placed[i]["team"], "defense");
            }
            // The doubles are compared without a tolerance, so placing a preset has to arrive at
            // exactly what toScreen gives for this pair.
            const virtual_stage::Point end = virtual_stage::toScreen(0.37792969, 0.43744792);
            EXPECT_EQ(placed[0]["type"], "E");
            EXPECT_EQ(placed[0]["x"], end.x);
            EXPECT_EQ(placed[0]["y"], end.y);
        }
    }
}

// Letters are 255,160,0 on a white or yellow circle and white on the darker ones. A colour can
// come from the team's default, from the record or from paintPlayer.
TEST_F(FieldTest, PlayersArePaintedWithTheirColourAndItsContrast) {
    struct Case {
        const char* name;
        Json record;
        const char* team;
        const char* paint;  // a palette name, or null
        // Either a palette name or a literal "r,g,b"; the loop works out which.
        const char* circle;
        const char* letters;
    };
    const std::vector<Case> cases = {
        {"new offensive player", {{"type", "QB"}}, "offense", {}, "255,255,255", "255,160,0"},
        {"new defensive player", {{"type", "LB"}}, "defense", {}, "255,160,0", "255,255,255"},
        {"painted yellow", {{"type", "QB"}}, "offense", "yellow", "yellow", "255,160,0"},
        {"painted purple", {{"type", "QB"}}, "offense", "purple", "purple", "255,255,255"},
        {"the old default orange",
         {{"type", "LB"}, {"color", "246,134,31"}},
         "defense",
         {},
         "255,160,0",
         "255,255,255"},
        {"a stored colour",
         {{"type", "X"}, {"color", "0,0,255"}},
         "offense",
         {},
         "0,0,255",
         "255,255,255"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldPlayer* player = players().createPlayer(c.record, QLatin1String(c.team));
        // The name must be one that getColor knows, since its result is dereferenced without a
        // check.
        if (c.paint != nullptr)
            players().paintPlayer(*player, *color::getColor(QString::fromLatin1(c.paint)));
        // Text that getColor recognises is turned into its numbers; other text is compared as it
        // stands.
        const std::optional<color::Rgb> named = color::getColor(QString::fromLatin1(c.circle));
        const QString circle = named ? colorText(*named) : QLatin1String(c.circle);
        ASSERT_TRUE(player->circle && player->letters);
        EXPECT_EQ(rgbText(player->circle->tint()), circle);
        EXPECT_EQ(rgbText(player->letters->fillColor()), QLatin1String(c.letters));
        // The player's own colour has to agree with the tint. For the record with 246,134,31 both
        // must read 255,160,0, so the replacement reaches the data and not just the picture.
        EXPECT_EQ(colorText(player->color), circle);
    }
}

// Covers lettered players, a picture inside a circle, a picture without one, and a type that has
// no template, which still gets a circle and letters, at size 19 - 4 = 15.
TEST_F(FieldTest, TheGraphicFollowsTheTemplate) {
    struct Case {
        const char* type;
        const char* team;
        bool circle;
        double letterSize;  // 0: a picture
        // Read only when letterSize is 0.
        QSizeF picture;
    };
    const std::vector<Case> cases = {
        {"QB", "offense", true, 19, {}},
        {"ILB", "defense", true, 15, {}},
        {"slant-left-E", "defense", true, 0, {18, 18}},
        {"football", "offense", false, 0, {38, 30}},
        {"NoSuchType", "offense", true, 19 - 4, {}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FieldPlayer* player = place(c.type, c.team, 500, 400);
        EXPECT_EQ(!player->circle.isNull(), c.circle);
        if (c.letterSize > 0) {
            ASSERT_TRUE(player->letters);
            EXPECT_EQ(player->letters->fontSize(), c.letterSize);
        } else {
            ASSERT_TRUE(player->image);
            EXPECT_EQ(QSizeF(player->image->width(), player->image->height()), c.picture);
        }
    }
}

// The limit of five units applies to each axis, not to the distance: a move of 5 in both x and y
// is about 7.07 units long and keeps the route, while 6 in y alone loses it.
TEST_F(FieldTest, DraggingClampsAndMovesOffTheRoutesPastFiveUnits) {
    struct Case {
        const char* name;
        QPointF to;
        // The resting place after clamping: a drop at y 760 ends at 700, and one at (-40, 10) ends
        // at (28, 54).
        QPointF expected;
        bool keepsRoutes;
    };
    const std::vector<Case> cases = {
        {"past the bottom edge", {500, 760}, {500, 700}, false},
        {"past the left and top edges", {-40, 10}, {28, 54}, false},
        {"5 units in x and y", {505, 395}, {505, 395}, true},
        {"6 units in y", {500, 406}, {500, 406}, false},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players().clearField();
        FieldPlayer* player = place("X", "offense", 500, 400);
        editor()->resetTool();
        // The line tool is tapped on for drawing and off again afterwards; were it still on, the
        // next drag would not be a plain move of the player.
        tap(QStringLiteral("normalLineB"));
        drag(player, {{500, 340}, {500, 300}});
        tap(QStringLiteral("normalLineB"));
        ASSERT_EQ(player->routeCount(), 1);
        // Set by hand so that the test can see it go, or stay, together with the route.
        player->passStep = 2;
        // Through a point off the field first: the player never leaves the field rectangle.
        drag({{500, 400}, {1200, -50}, c.to});
        EXPECT_EQ(QPointF(player->x(), player->y()), c.expected);
        // xS and yS must hold the clamped position too, not the raw point of the touch.
        EXPECT_EQ(QPointF(player->xS, player->yS), c.expected);
        EXPECT_EQ(player->routeCount() == 1, c.keepsRoutes);
        EXPECT_EQ(player->passStep.has_value(), c.keepsRoutes);
    }
}

TEST_F(FieldTest, DroppingOnTheTrashDeletesOutsideARunOnly) {
    open();
    const QRectF trash = editor()->trashBounds();
    // Centred across the trash and 10 units below its top edge.
    const QPointF drop(trash.center().x(), trash.top() + 10);
    // The pass with a run leaves its player alive, and clearField removes it before the second
    // pass.
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "during a run" : "outside a run");
        players().clearField();
        FieldPlayer* player = place("QB", "offense", 400, 500);
        tap(QStringLiteral("normalLineB"));
        drag(player, {{400, 420}, {450, 380}});
        tap(QStringLiteral("normalLineB"));
        players().runState().playRunning = running;
        // A QPointer turns null when its object is destroyed, so the deletion can be checked
        // without using a dangling pointer.
        QPointer<FieldPlayer> watched = player;
        // The touch is sent in separate phases, because the icon has to be looked at between the
        // move and the release.
        stage.touches().began(1, 400, 500, timeline.now());
        stage.touches().moved(1, drop.x(), drop.y(), timeline.now() + 20);
        timeline.advance(60);
        // The icon pops while the finger is still down.
        if (!running) {
            EXPECT_GT(control(QStringLiteral("trashIcon"))->xScale(), 1.0);
        }
        stage.touches().ended(1, drop.x(), drop.y(), timeline.now());
        // Leaves time for the drop to play out before players, bodies and routes are counted.
        timeline.advance(300);
        players().runState() = {};
        EXPECT_EQ(watched.isNull(), !running);
        EXPECT_EQ(field().size(), running ? 1u : 0u);
        // Its body left the physics world with it.
        EXPECT_EQ(players().physics().bodyCount(), running ? 1 : 0);
        // Its route went with it (a kept player was dragged away from its route).
        EXPECT_EQ(editor()->layer(EditorLayer::offensiveRoutes)->numChildren(), 0);
    }
}

TEST_F(FieldTest, AContactThatEndsPlacesTheLabelAgain) {
    open();
    FieldPlayer* runner = place("X", "offense", 500, 400);
    // Placed on the same spot as the runner, so the two bodies touch as soon as the world runs.
    place("LB", "defense", 500, 400);
    players().setLabel(*runner, QStringLiteral("Ace"));
    ASSERT_EQ(runner->label->y(), Players::kLabelOffset);  // below, in the lower half
    platform::PhysicsWorld& world = players().physics();
    EXPECT_EQ(world.bodyCount(), 2);
    EXPECT_FALSE(world.isRunning());  // only a run starts the world
    // The time after the start lets the contact begin; without it there would be no contact to end
    // later.
    world.start();
    timeline.advance(50);
    // Carried into the upper half without a label update; the contact's end places it.
    world.setPosition(runner, 500, 200);
    EXPECT_EQ(runner->label->y(), Players::kLabelOffset);
    // The players are now 200 units apart, so this step ends the contact. The label's y is
    // relative to its player, hence the change of sign from below to above.
    timeline.advance(50);
    EXPECT_EQ(runner->label->y(), -Players::kLabelOffset);
    world.pause();
}

// The cases run in order on one field and build on each other, so moving or removing one changes
// what the later ones find.
TEST_F(FieldTest, EveryChangeToTheFieldIsAnEdit) {
    open();
    std::vector<QString> heard;
    QObject::connect(&editor()->edits(), &FieldEdits::edited,
                     [&heard](FieldEdits::Kind kind) { heard.push_back(FieldEdits::name(kind)); });
    // Filled in by the second case and used by the route and drag cases after it.
    FieldPlayer* player = nullptr;
    struct Case {
        const char* name;
        std::function<void()> action;
        // The exact sequence expected: an extra, missing or reordered notification fails. A whole
        // preset counts as one addPlayer.
        std::vector<QString> kinds;
    };
    const std::vector<Case> cases = {
        {"a preset from the palette",
         [&] {
             tap(QStringLiteral("presetsB"));
             tap(QStringLiteral("4-3"));
         },
         {QStringLiteral("addPlayer")}},
        {"a player placed",
         [&] { player = place("X", "offense", 500, 450); },
         {QStringLiteral("addPlayer")}},
        {"a route drawn",
         [&] {
             tap(QStringLiteral("normalLineB"));
             // Forgets whatever switching the tool on reported, so the two drawRoute entries come
             // from the drag and the switching off.
             heard.clear();
             drag(player, {{500, 400}, {500, 350}});
             tap(QStringLiteral("normalLineB"));
         },
         {QStringLiteral("drawRoute"), QStringLiteral("drawRoute")}},
        {"a drag that takes the route away",
         [&] {
             // From x 500 to 540 is far enough to drop the route, yet only the move is reported,
             // with no separate entry for the lost route.
             drag(player, {{540, 450}});
         },
         {QStringLiteral("move")}},
        {"a flip",
         [&] { feature<PlayFlip>().flipPlay(QStringLiteral("vertical")); },
         {QStringLiteral("flip")}},
        {"the trash bar",
         [&] {
             // Takes only the defence away; the offensive player stays and gives the shake
             // something to clear.
             feature<TrashBar>().deleteFrom({QStringLiteral("defense")}, TrashBar::What::players);
         },
         {QStringLiteral("remove")}},
        {"a shake", [&] { appEvents.shake(); }, {QStringLiteral("clear")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        c.action();
        EXPECT_EQ(heard, c.kinds);
    }
    EXPECT_TRUE(field().empty());
}
