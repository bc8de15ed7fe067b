#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "document/document_shape.h"

using document::parseJson;
using document::shapeError;

namespace {

// Every list and known field of the format, with the older forms a reader accepts: a text
// flag on a player, legacy foreign keys, a whole id written as 3.0, -1 and the highest id,
// null fields, and unknown fields of any kind.
Json goodDocument() {
    return Json::parse(R"({
        "name": "Week 1", "version": 2, "id": 9007199254740992, "owner": "coach", "ownerId": 7,
        "shared": true, "createdAt": "2026-01-01 10:00:00+0000", "extra": {"a": [1, {"b": null}]},
        "backgrounds": [{"id": 1, "name": "default"}],
        "categories": [{"id": 3.0, "name": "Pass"}],
        "sharings": [{"withUser": 4, "permission": "Read only"}, {"withTeam": 2}],
        "plays": [{
            "id": 0, "name": "p", "categoryId": -1, "backgroundId": null, "animationSpeed": 0.5,
            "showRoutes": false, "updatedAt": "2026-01-01 10:00:00+0000",
            "notes": [{"id": 1, "text": "", "title": "t", "playId": 0}],
            "players": [{
                "id": 1, "type": "QB", "team": "offense", "x": 0.5, "y": 1, "color": "255,160,0",
                "useImage": "false", "noCircle": true, "buttonWidth": 40, "playId": 0,
                "routes": [{"id": 1, "playerId": 1, "order": 1, "type": "normal",
                            "routePoints": [{"id": 1, "order": 1, "routeId": 1, "x": 0.1,
                                             "y": 0.2, "pointCount": 3}]}],
                "playPasses": [{"PassOrd": 1, "PlayerID": 1, "moveType": 0, "ballOrigin": 1,
                                "isRun": true, "TargetX": 0.5, "TargetY": 0.5, "PlayID": 0}]
            }]
        }]
    })");
}

std::string nested(int levels) {
    return std::string(static_cast<size_t>(levels), '[') +
           std::string(static_cast<size_t>(levels), ']');
}

}  // namespace

TEST(DocumentShape, AcceptsEveryFieldOfTheFormatAndUnknownFields) {
    EXPECT_EQ(shapeError(goodDocument()), std::nullopt);
    EXPECT_EQ(shapeError(Json::object()), std::nullopt);  // every list may be absent
}

TEST(DocumentShape, NamesTheFaultAndWhereItIs) {
    const std::string notId = " is not a whole number from -1 to 9007199254740992";
    const struct {
        const char* pointer;
        Json value;
        std::string reason;
    } cases[] = {
        {"/plays", Json::object(), "plays is not a list of records"},
        {"/plays/0", 5, "plays[0] is not a record"},
        {"/plays/0/players/0/routes/0", Json::array(),
         "plays[0].players[0].routes[0] is not a record"},
        {"/sharings", "x", "sharings is not a list of records"},
        {"/plays/0/id", 9223372036854775807LL, "plays[0].id" + notId},
        {"/plays/0/id", 9007199254740993ULL, "plays[0].id" + notId},
        {"/plays/0/id", -2, "plays[0].id" + notId},
        {"/plays/0/id", 1.5, "plays[0].id" + notId},
        {"/plays/0/id", "1", "plays[0].id" + notId},
        {"/categories/0/id", 1e300, "categories[0].id" + notId},
        {"/plays/0/categoryId", "3", "plays[0].categoryId" + notId},
        {"/plays/0/players/0/routes/0/playerId", true,
         "plays[0].players[0].routes[0].playerId" + notId},
        {"/plays/0/players/0/routes/0/routePoints/0/routeId", -9223372036854775807LL - 1,
         "plays[0].players[0].routes[0].routePoints[0].routeId" + notId},
        {"/plays/0/players/0/playPasses/0/PlayerID", 18446744073709551615ULL,
         "plays[0].players[0].playPasses[0].PlayerID" + notId},
        {"/sharings/0/withUser", "bob", "sharings[0].withUser" + notId},
        {"/ownerId", 0.25, "ownerId" + notId},
        {"/plays/0/players/0/routes/0/routePoints/0/pointCount", 2.5,
         "plays[0].players[0].routes[0].routePoints[0].pointCount is not a whole number from "
         "-9007199254740992 to 9007199254740992"},
        {"/plays/0/players/0/x", "0.5", "plays[0].players[0].x is not a number"},
        {"/plays/0/animationSpeed", std::numeric_limits<double>::infinity(),
         "plays[0].animationSpeed is not a finite number"},
        {"/plays/0/showRoutes", "yes", "plays[0].showRoutes is not true or false"},
        {"/plays/0/players/0/noCircle", 1, "plays[0].players[0].noCircle is not true or false"},
        {"/name", 12, "name is not a text"},
        {"/plays/0/notes/0/text", Json::array(), "plays[0].notes[0].text is not a text"},
        {"/plays/0/players/0/extra", Json::parse(nested(30)),
         "plays[0].players[0].extra nests deeper than 32 levels"},
    };
    for (const auto& c : cases) {
        Json document = goodDocument();
        document[Json::json_pointer(c.pointer)] = c.value;
        const auto reason = shapeError(document);
        EXPECT_EQ(reason.value_or(QString()).toStdString(), c.reason) << c.pointer;
    }
    EXPECT_EQ(shapeError(Json::array()), QStringLiteral("the document is not a record"));
}

TEST(DocumentShape, ParseRefusesNestingBeyondTheLimitWithoutRecursing) {
    QString error;
    EXPECT_TRUE(parseJson(nested(document::kMaxNesting), &error)) << error.toStdString();
    for (int levels : {document::kMaxNesting + 1, 10'000, 1'000'000}) {
        error.clear();
        EXPECT_EQ(parseJson(nested(levels), &error), std::nullopt) << levels;
        EXPECT_EQ(error, QStringLiteral("nests deeper than 32 levels"));
    }
    std::string records = R"({"name": "x", "plays": [)";
    for (int i = 0; i < 20'000; ++i) records += R"({"a": )";
    records += "1" + std::string(20'000, '}') + "]}";
    EXPECT_EQ(parseJson(records), std::nullopt);
}

TEST(DocumentShape, ParseGivesTheValueOrTheReason) {
    const auto parsed = parseJson(QByteArray(R"({"name": "a", "plays": [{"id": 1}]})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["plays"][0]["id"], 1);
    for (const char* text : {"", "{", "{\"a\": 1} x", "[1,]"}) {
        QString error;
        EXPECT_EQ(parseJson(std::string_view(text), &error), std::nullopt) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(DocumentShape, RepairRemovesEveryFaultyValueAndKeepsTheRest) {
    Json document = goodDocument();
    document["plays"].push_back(Json::parse(R"({"name": "q", "players": [
        7, {"id": 2, "x": "left", "y": 0.5, "extra": [[[]]]}, "x", {"id": 99999999999999999999}]})"));
    document["plays"][0]["animationSpeed"] = "fast";
    document["sharings"] = 3;
    document["plays"][1]["players"][1]["extra"] = Json::parse(nested(40));
    const QStringList reasons = document::repairShape(document);
    EXPECT_EQ(reasons, QStringList({
                           QStringLiteral("sharings is not a list of records"),
                           QStringLiteral("plays[0].animationSpeed is not a number"),
                           QStringLiteral("plays[1].players[0] is not a record"),
                           QStringLiteral("plays[1].players[1].x is not a number"),
                           QStringLiteral("plays[1].players[1].extra nests deeper than 32 levels"),
                           QStringLiteral("plays[1].players[2] is not a record"),
                           QStringLiteral("plays[1].players[3].id is not a whole number from -1 "
                                          "to 9007199254740992"),
                       }));
    EXPECT_EQ(shapeError(document), std::nullopt);
    EXPECT_FALSE(document.contains("sharings"));
    EXPECT_FALSE(document["plays"][0].contains("animationSpeed"));
    EXPECT_EQ(document["plays"][1]["players"], Json::parse(R"([{"id": 2, "y": 0.5}, {}])"));
    Json good = goodDocument();
    EXPECT_TRUE(document::repairShape(good).isEmpty());
    EXPECT_EQ(good, goodDocument());
}
