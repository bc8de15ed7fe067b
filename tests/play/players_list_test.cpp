/*
 * Pins the palette lists and the player templates looked up by team and type. Other code relies on
 * both the order of the lists and the exact fields of a template, so the checks compare positions
 * and whole objects.
 */
#include <gtest/gtest.h>

#include "play/players_list.h"

TEST(PlayersList, PaletteListsInOrder) {
    EXPECT_EQ(players_list::offense().size(), 53u);
    EXPECT_EQ(players_list::defense().size(), 36u);
    EXPECT_EQ(players_list::presets().size(), 7u);
    EXPECT_EQ(players_list::offense()[0]["type"], "referee");
    // Index 52 is the last of the 53 entries; checking both ends catches a list that has shifted.
    EXPECT_EQ(players_list::offense()[52]["type"], "L5");
    EXPECT_EQ(players_list::defense()[0]["type"], "$");
    EXPECT_EQ(players_list::presets()[6]["type"], "6-2");
    for (const Json& preset : players_list::presets()) {
        // A preset places a full defensive side of eleven players.
        EXPECT_EQ(preset["groupElements"].size(), 11u) << preset["type"];
        EXPECT_EQ(preset["team"], "defense");
    }
    // An unknown list name gives an empty list, not an error.
    EXPECT_TRUE(players_list::list(QStringLiteral("kickoff")).empty());
}

TEST(PlayersList, TemplatesCarryOnlyTheirSpecialFields) {
    const Json* football =
        players_list::findTemplate(QStringLiteral("offense"), QStringLiteral("football"));
    ASSERT_TRUE(football);
    EXPECT_EQ(
        *football,
        Json::parse(R"({"type":"football","useImage":true,"noCircle":true,"buttonHeight":30})"));
    const Json* oline =
        players_list::findTemplate(QStringLiteral("offense"), QStringLiteral("o-line"));
    ASSERT_TRUE(oline);
    EXPECT_EQ((*oline)["buttonWidth"], 130);
    EXPECT_EQ((*oline)["groupElements"][2],
              Json::parse(R"({"type":"C","x":0.50488281,"y":0.51953125})"));
    // Whole objects are compared, so an extra field would fail too. A slant has useImage but no
    // noCircle, which is why the field draws it inside a circle.
    EXPECT_EQ(
        *players_list::findTemplate(QStringLiteral("defense"), QStringLiteral("slant-left-T")),
        Json::parse(R"({"type":"slant-left-T","useImage":true})"));
    EXPECT_EQ(*players_list::findTemplate(QStringLiteral("defense"), QStringLiteral("LB")),
              Json::parse(R"({"type":"LB"})"));
    // Types are per team: "QB" is only an offensive template.
    EXPECT_EQ(players_list::findTemplate(QStringLiteral("defense"), QStringLiteral("QB")), nullptr);
}
