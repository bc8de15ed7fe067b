/*
 * Checks how a player's stored record turns into what is drawn. completeRecord first fills the
 * record from the template of its type and team; fieldGraphic then works out circle, picture and
 * letters from the completed record alone, while paletteGraphic works from a template directly.
 * The colour rules are separate: playerColors picks the colours of a new player, and paint and
 * contrastColor decide how circle and content are coloured.
 */
#include <gtest/gtest.h>

#include "play/player_rules.h"
#include "play/players_list.h"

using namespace player_rules;

namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

// The name must be one that getColor knows, because the result is dereferenced at once.
color::Rgb named(const char* name) {
    return *color::getColor(QString::fromLatin1(name));
}

}  // namespace

TEST(PlayerRules, ARecordTakesWhatItLacksFromItsTemplate) {
    const Json completed = completeRecord(
        parse(R"({"id": 4, "type": "football", "team": "offense", "noCircle": "false",
                  "name": "false", "x": 0.5})"),
        QStringLiteral("offense"));
    // The text "false" has become a real false, and it wins over the template's noCircle, which is
    // true. Only useImage and buttonHeight, which the record lacked, are added.
    EXPECT_EQ(completed, parse(R"({"id": 4, "type": "football", "team": "offense",
                                   "noCircle": false, "name": false, "x": 0.5,
                                   "useImage": true, "buttonHeight": 30})"));
    // The template of the record's own team; a type without one keeps the record as it is.
    EXPECT_FALSE(
        completeRecord(parse(R"({"type": "QB"})"), QStringLiteral("defense")).contains("useImage"));
    // Without a template even the text "false" stays text, so the conversion is part of completing
    // a known type.
    const Json unknown = parse(R"({"type": "ZZ", "useImage": "false"})");
    EXPECT_EQ(completeRecord(unknown, QStringLiteral("offense")), unknown);
}

TEST(PlayerRules, TheGraphicOfAFieldPlayer) {
    // In a circle 38 high, one or two letters get size 19 and longer types 15; without a circle XY
    // gets the full 38. Pictures follow the same idea: 18 by 18 inside a plain circle, but as
    // large as the button for football and cone, which have none.
    const struct {
        const char* record;
        const char* team;
        double width, height;
        bool circle;
        const char* picture;  // "" for letters
        double pictureWidth, pictureHeight;
        double letterSize;
    } cases[] = {
        {R"({"type": "QB"})", "offense", 38, 38, true, "", 0, 0, 19},
        {R"({"type": "ILB"})", "defense", 38, 38, true, "", 0, 0, 15},
        {R"({"type": "$"})", "defense", 38, 38, true, "", 0, 0, 19},
        {R"({"type": "slant-left-E"})", "defense", 38, 38, true, "slant-left-E", 18, 18, 15},
        {R"({"type": "center"})", "offense", 38, 38, true, "center", 18, 18, 15},
        {R"({"type": "football"})", "offense", 38, 30, false, "football", 38, 30, 30},
        {R"({"type": "cone"})", "offense", 38, 38, false, "cone", 38, 38, 38},
        {R"({"type": "o-line"})", "offense", 130, 40, true, "o-line", 110, 20, 16},
        // Values stored with the record take precedence; "false" is false.
        {R"({"type": "referee", "noCircle": "false"})", "offense", 38, 38, true, "referee", 18, 18,
         15},
        {R"({"type": "QB", "buttonHeight": 50})", "offense", 38, 50, true, "", 0, 0, 25},
        {R"({"type": "XY", "noCircle": true})", "offense", 38, 38, false, "", 0, 0, 38},
        // A type without a template: the default circle with letters.
        {R"({"type": "ZZZ"})", "defense", 38, 38, true, "", 0, 0, 15},
    };
    for (const auto& c : cases) {
        // The team matters only here, where it selects the template; fieldGraphic is given just
        // the record.
        const Json record = completeRecord(parse(c.record), QString::fromLatin1(c.team));
        const Graphic g = fieldGraphic(record);
        const QString type = record["type"].get<QString>();
        const QString picture = QString::fromLatin1(c.picture);
        SCOPED_TRACE(c.record);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.circle, c.circle ? QStringLiteral("images/players/circle.png") : QString());
        EXPECT_EQ(g.picture, picture.isEmpty()
                                 ? QString()
                                 : QStringLiteral("images/players/%1.png").arg(picture));
        EXPECT_EQ(g.pictureWidth, c.pictureWidth);
        EXPECT_EQ(g.pictureHeight, c.pictureHeight);
        // A graphic has either a picture or letters, and the letters are the type itself. The
        // letter size is set in both cases.
        EXPECT_EQ(g.letters, picture.isEmpty() ? type : QString());
        EXPECT_EQ(g.letterSize, c.letterSize);
    }
}

TEST(PlayerRules, ThePaletteEntryOfATemplate) {
    const struct {
        const char* list;
        int index;
        const char* picture;
        double width, height;
        const char* letters;
        double fontSize;
    } cases[] = {
        {"offense", 1, "images/players/football.png", 38, 30, "", 0},
        {"offense", 3, "images/players/o-line.png", 130, 40, "", 0},
        {"offense", 8, "", 38, 38, "QB", 38},
        {"defense", 6, "images/players/slant-left-E.png", 38, 38, "", 0},
        {"presets", 0, "", 38, 38, "3-4", 38},
    };
    for (const auto& c : cases) {
        // The template goes in as it is, without completeRecord. The palette draws no circle, so
        // QB gets font size 38 where the field uses 19, and the slant picture fills 38 by 38 where
        // the field uses 18 by 18.
        const Json& templ = players_list::list(QString::fromLatin1(c.list))[c.index];
        const PaletteGraphic g = paletteGraphic(templ);
        EXPECT_EQ(g.picture, QString::fromLatin1(c.picture)) << c.list << c.index;
        EXPECT_EQ(g.width, c.width) << c.list << c.index;
        EXPECT_EQ(g.height, c.height) << c.list << c.index;
        EXPECT_EQ(g.letters, QString::fromLatin1(c.letters)) << c.list << c.index;
        EXPECT_EQ(g.fontSize, c.fontSize) << c.list << c.index;
    }
}

TEST(PlayerRules, ContrastColourOfThePlayerSettingsColours) {
    // Orange letters on white and yellow, white letters on the others (orange itself: 170.165).
    for (const char* name :
         {"white", "black", "brown", "red", "orange", "yellow", "green", "blue", "purple"}) {
        // The names are wrapped in QByteArray because == on two char pointers would compare
        // addresses, not text.
        const bool light = QByteArray(name) == "white" || QByteArray(name) == "yellow";
        EXPECT_EQ(contrastColor(named(name)), named(light ? "orange" : "white")) << name;
    }
    // The limit is a weighted brightness of 175, which itself still counts as light. With the
    // weights 0.299, 0.587 and 0.114, taking one off red gives 174.701 and so white letters.
    EXPECT_EQ(contrastColor({175, 175, 175}), named("orange"));
    EXPECT_EQ(contrastColor({174, 175, 175}), named("white"));
}

TEST(PlayerRules, ColoursANewPlayerTakesFromItsRecord) {
    // A missing or unusable colour falls back to the team's, white for offense and orange for
    // defense; a missing or unusable route colour falls back to the player's colour. Unusable are
    // a word, a part above 255 and a list of two parts. The value 246,134,31 also gives way to the
    // team colour, for either team.
    const struct {
        const char* record;
        const char* team;
        color::Rgb color, routeColor;
    } cases[] = {
        {R"({})", "offense", named("white"), named("white")},
        {R"({})", "defense", named("orange"), named("orange")},
        {R"({"color": "204,36,24"})", "offense", {204, 36, 24}, {204, 36, 24}},
        {R"({"color": "246,134,31"})", "defense", named("orange"), named("orange")},
        {R"({"color": "246,134,31"})", "offense", named("white"), named("white")},
        {R"({"color": "204,36,24", "routeColor": "0,206,76"})",
         "offense",
         {204, 36, 24},
         {0, 206, 76}},
        {R"({"routeColor": "100,150,255"})", "defense", named("orange"), {100, 150, 255}},
        {R"({"color": "noColor", "routeColor": "256,0,0"})", "offense", named("white"),
         named("white")},
        {R"({"color": "1,2"})", "defense", named("orange"), named("orange")},
    };
    for (const auto& c : cases) {
        const Colors colors = playerColors(parse(c.record), QString::fromLatin1(c.team));
        EXPECT_EQ(colors.color, c.color) << c.record << c.team;
        EXPECT_EQ(colors.routeColor, c.routeColor) << c.record << c.team;
    }
}

TEST(PlayerRules, APaintFillsTheCircleAndContrastsItsContent) {
    const auto yellow = named("yellow");
    const Paint circled = paint(true, yellow);
    EXPECT_EQ(circled.circle, yellow);
    EXPECT_EQ(circled.content, named("orange"));
    // Without a circle there is nothing to contrast with, so the content takes the colour itself.
    const Paint plain = paint(false, yellow);
    EXPECT_FALSE(plain.circle.has_value());
    EXPECT_EQ(plain.content, yellow);
}
