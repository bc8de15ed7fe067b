/*
 * Tests the checks a playbook document passes before it is used: parseJson turns text into a tree
 * within a nesting limit, shapeError names the first fault in that tree, and repairShape removes
 * the faulty values. A second route, isPlaybookText, judges the text and hands back its top-level
 * fields. The tree route is the reference for it: the quick one may decline a good text, but must
 * not accept one the tree refuses. Nearly all cases start from one good document and change a
 * little of it, so a failure points at that change.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "document/document_shape.h"

using document::parseJson;
using document::shapeError;

namespace {

// Every list and known field of the format, with the older forms a reader accepts: a text
// flag on a player, legacy foreign keys, a whole id written as 3.0, -1 and the highest id,
// null fields, and unknown fields of any kind.
Json goodDocument() {
    // The tests below reach into this document by JSON pointer and expect messages with matching
    // positions, such as plays[0].players[0].routes[0]. Moving, renaming or removing a record here
    // therefore means changing the case tables too.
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

// Gives only brackets, so nested(2) is "[[]]". The text is built without recursion, which lets a
// test ask for a million levels.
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
    // Each case puts one value at a pointer, adding the field if the record lacks it, as with the
    // player's extra. That one fails on depth: the document, plays, the play, players and the
    // player take 5 levels, and 30 more make 35, above the limit of 32. Infinity has to be set as
    // a value, since JSON text has no way to write it.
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
        // A fresh copy for each case keeps an earlier fault from being the one reported.
        Json document = goodDocument();
        document[Json::json_pointer(c.pointer)] = c.value;
        const auto reason = shapeError(document);
        // An undetected fault becomes an empty text here, so it shows as a mismatch with its
        // pointer instead of reading an empty optional.
        EXPECT_EQ(reason.value_or(QString()).toStdString(), c.reason) << c.pointer;
    }
    EXPECT_EQ(shapeError(Json::array()), QStringLiteral("the document is not a record"));
}

TEST(DocumentShape, ParseRefusesNestingBeyondTheLimitWithoutRecursing) {
    QString error;
    EXPECT_TRUE(parseJson(nested(document::kMaxNesting), &error)) << error.toStdString();
    // The first count is one past the limit, which checks the exact border together with the
    // success above. The large counts would exhaust the stack if the parser went one call deeper
    // per level.
    for (int levels : {document::kMaxNesting + 1, 10'000, 1'000'000}) {
        // Clearing the message makes sure that the text compared below comes from this call and
        // not from the pass before.
        error.clear();
        EXPECT_EQ(parseJson(nested(levels), &error), std::nullopt) << levels;
        EXPECT_EQ(error, QStringLiteral("nests deeper than 32 levels"));
    }
    // The same limit has to hold for objects, and inside a list the format knows: 20,000 records
    // are opened one within another and closed again around the value 1. The call also leaves out
    // the error argument, which is optional.
    std::string records = R"({"name": "x", "plays": [)";
    for (int i = 0; i < 20'000; ++i) records += R"({"a": )";
    records += "1" + std::string(20'000, '}') + "]}";
    EXPECT_EQ(parseJson(records), std::nullopt);
}

TEST(DocumentShape, ParseGivesTheValueOrTheReason) {
    const auto parsed = parseJson(QByteArray(R"({"name": "a", "plays": [{"id": 1}]})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["plays"][0]["id"], 1);
    // An empty text, an unclosed record, content after the end and a trailing comma must each give
    // no value and leave a message.
    for (const char* text : {"", "{", "{\"a\": 1} x", "[1,]"}) {
        QString error;
        EXPECT_EQ(parseJson(std::string_view(text), &error), std::nullopt) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(DocumentShape, RepairRemovesEveryFaultyValueAndKeepsTheRest) {
    Json document = goodDocument();
    // The added play mixes elements that are no records with records that hold faulty fields. The
    // last id is too large for a 64-bit integer, so the parser reads it as a floating-point
    // number, and it is refused for its range.
    document["plays"].push_back(Json::parse(R"({"name": "q", "players": [
        7, {"id": 2, "x": "left", "y": 0.5, "extra": [[[]]]}, "x", {"id": 99999999999999999999}]})"));
    document["plays"][0]["animationSpeed"] = "fast";
    document["sharings"] = 3;
    // Replaces the harmless three levels of extra with 40, which together with the 5 levels around
    // them pass the limit.
    document["plays"][1]["players"][1]["extra"] = Json::parse(nested(40));
    const QStringList reasons = document::repairShape(document);
    // Positions are those before the repair: the third player is still reported as players[2]
    // although players[0] is removed as well. The messages can thus be matched against the
    // document as it came in.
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
    // Of the four players, 7 and "x" leave the list, while a record loses just its faulty fields.
    // The last one had nothing but a bad id and stays as an empty record.
    EXPECT_EQ(document["plays"][1]["players"], Json::parse(R"([{"id": 2, "y": 0.5}, {}])"));
    Json good = goodDocument();
    EXPECT_TRUE(document::repairShape(good).isEmpty());
    // A document without faults must come through unchanged, including its older forms such as the
    // id 3.0.
    EXPECT_EQ(good, goodDocument());
}

namespace {

// The tree's verdict on a text: parseJson reads a record that shapeError accepts.
bool treeAccepts(std::string_view text, Json* top = nullptr) {
    const auto parsed = parseJson(text);
    if (!parsed || !parsed->is_object() || shapeError(*parsed)) return false;
    if (top) {
        *top = Json::object();
        // Lists and records are left out because the quick reading is compared on plain top-level
        // fields only. When the text is refused, top is not touched.
        for (const auto& [key, value] : parsed->items())
            if (!value.is_structured()) (*top)[key] = value;
    }
    return true;
}

// The good document with its category id written 3 rather than 3.0, a form the quick reading
// leaves to the tree.
Json quickDocument() {
    Json document = goodDocument();
    document["categories"][0]["id"] = 3;
    return document;
}

// Goes through dump, so it can only give forms the library writes. Texts that depend on their
// spelling, such as 1e400, a trailing comma or an escaped key, are written out by hand in the
// table below.
std::string withField(const char* pointer, const Json& value) {
    Json document = quickDocument();
    document[Json::json_pointer(pointer)] = value;
    return document.dump();
}

// Records compared without their key order.
bool sameFields(const Json& a, const Json& b) {
    // nlohmann::json keeps its keys sorted, so parsing both dumps into it removes differences in
    // order before the comparison.
    return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

}  // namespace

TEST(DocumentShape, TheQuickReadingDecidesAsTheTreeOrLeavesItToTheTree) {
    const std::string good = quickDocument().dump();
    // The third column matters only where the tree accepts, because a refusal and a text left to
    // the tree both come back as false. The two extra cases mark the nesting border: 5 levels
    // around it plus 27 make 32 and pass, while 28 make 33 and fail. The last case reaches 33 as
    // well, with a record, a list and 31 levels inside.
    const struct {
        std::string text;
        bool treeAccepts;
        bool quickDecides;  // false: a form the quick reading leaves to the tree
    } cases[] = {
        {good, true, true},
        {quickDocument().dump(2), true, true},
        {"{}", true, true},
        {" \t\r\n{ } \n", true, true},
        {withField("/name", "Vantrel \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8F\x88 \"q\" \\ \x1f"), true,
         true},
        {withField("/plays/0/players/0/name", "\x7F"), true, true},
        {withField("/plays/0/id", -1), true, true},
        {withField("/plays/0/players/0/routes/0/order", -9007199254740992LL), true, true},
        {withField("/plays/0/players/0/x", 1e299), true, true},
        {withField("/plays/0/players/0/x", -1e-300), true, true},
        {withField("/plays/0/players/0/extra", Json::parse(nested(27))), true, true},
        {withField("/plays/0/players/0/extra", Json::parse(nested(28))), false, true},
        {R"({"plays": [{"id": 1}], "plays": null})", true, true},
        // Accepted by the tree, left to it.
        {R"({"n\u0061me": "a"})", true, false},
        {R"({"x\u0041": 1})", true, false},
        {R"({"name": "\ud83c\udfc8"})", true, false},
        {R"({"id": 3.0})", true, false},
        {R"({"plays": [{"animationSpeed": 1e308}]})", true, false},
        {R"({"plays": [{"animationSpeed": 1e-1000}]})", true, false},
        {R"({"plays": [{"animationSpeed": 1e-99999999999999999999}]})", true, false},
        {"\xEF\xBB\xBF{}", true, false},
        {goodDocument().dump(), true, false},
        {R"({"name": 1, "name": "a"})", true, false},
        // Refused by the tree.
        {withField("/plays/0/players/0/x", "0.5"), false, true},
        {withField("/plays/0/id", 9007199254740993ULL), false, true},
        {withField("/plays/0/id", -2), false, true},
        {withField("/plays/0/id", 1.5), false, true},
        {withField("/plays/0/showRoutes", 1), false, true},
        {withField("/plays/0/players", Json::object()), false, true},
        {withField("/plays/0/players/0", 5), false, true},
        {withField("/plays/0/name", Json::array()), false, true},
        {R"({"plays": [{"animationSpeed": 1e400}]})", false, true},
        {"{\"plays\": [{\"animationSpeed\": " + std::string(400, '9') + "}]}", false, true},
        {"{\"id\": " + std::string(40, '9') + "}", false, true},
        {R"({"name": "a", "name": 1})", false, true},
        {R"({"name": "\ud800"})", false, true},
        {"[]", false, true},
        {"", false, true},
        {R"({"a": 1,})", false, true},
        {R"({"a": [1,]})", false, true},
        {R"({"a": 01})", false, true},
        {R"({"a": 1.})", false, true},
        {R"({"a": .5})", false, true},
        {R"({"a": -})", false, true},
        {R"({"a": +1})", false, true},
        {R"({"a": 1e})", false, true},
        {R"({"a": tru})", false, true},
        {R"({"a": NaN})", false, true},
        {R"({"a": 'x'})", false, true},
        {R"({"a": 1} x)", false, true},
        {R"({"a": 1}{})", false, true},
        {"{\"a\": 1 /* c */}", false, true},
        {"{\"a\": \"\x01\"}", false, true},
        {"{\"a\": \"\\x\"}", false, true},
        {"{\"a\": \"\\u12G4\"}", false, true},
        {"{\"a\": \"\xC0\x80\"}", false, true},
        {"{\"a\": \"\xED\xA0\x80\"}", false, true},
        {"{\"a\": \"\xF4\x90\x80\x80\"}", false, true},
        {"{\"a\": \"\xE2\x82\"}", false, true},
        {"{\"a\": \"\xFF\"}", false, true},
        {"{\"a\": \"open", false, true},
        {"{\"a\": [" + nested(31) + "]}", false, true},
    };
    for (const auto& c : cases) {
        Json tree;
        // Checks the table against the tree first, so a wrong expectation is not mistaken for a
        // fault of the quick reading. Being an ASSERT, it ends the test at the first such case.
        ASSERT_EQ(treeAccepts(c.text, &tree), c.treeAccepts) << c.text;
        Json quick;
        const bool accepted = document::isPlaybookText(c.text, &quick);
        // For {"id": 3.0} the tree accepts but the quick reading does not decide, so the expected
        // answer is false.
        EXPECT_EQ(accepted, c.treeAccepts && c.quickDecides) << c.text;
        if (accepted) {
            EXPECT_TRUE(sameFields(quick, tree)) << c.text;
        }
    }
}

// Random edits of the bytes and of the fields of a good document: whatever the quick reading
// accepts, the tree accepts, with the same top-level fields; and it decides most of the
// documents the tree accepts.
TEST(DocumentShape, TheQuickReadingNeverAcceptsWhatTheTreeRefuses) {
    // The fixed seed, with plain remainders in place of the library's distributions, gives the
    // same series of edits on each run, so a failure can be repeated.
    std::mt19937 random(18);
    const std::string good = quickDocument().dump();
    const char bytes[] = "{}[],:\" 019-.eE+\\u\x01\x7F\xC3\xA9\xED\xFF";
    // Each value can land on each pointer below, so the same value is right in one place and wrong
    // in another: 1.5 suits x but not an id. The two large integers lie on either side of the
    // highest id.
    const Json values[] = {nullptr,
                           true,
                           "x",
                           -1,
                           0,
                           9007199254740992LL,
                           9007199254740993LL,
                           1.5,
                           3.0,
                           1e300,
                           Json::array(),
                           Json::object(),
                           Json::array({1})};
    const char* pointers[] = {"/name",
                              "/id",
                              "/plays",
                              "/plays/0",
                              "/plays/0/categoryId",
                              "/plays/0/animationSpeed",
                              "/plays/0/players/0/useImage",
                              "/plays/0/players/0/x",
                              "/plays/0/players/0/routes/0/order",
                              "/plays/0/players/0/routes/0/routePoints",
                              "/plays/0/notes/0/title",
                              "/sharings/0/withTeam",
                              "/extra/a/1/b"};
    int treeAccepted = 0;
    int quickAccepted = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        // Even rounds damage the text byte by byte, which mostly tests the grammar; odd rounds
        // change fields and dump again, so the text stays valid JSON and the shape rules are
        // tested.
        if (i % 2 == 0) {
            text = good;
            for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
                // At most three bytes are erased from a much longer text, so its size cannot reach
                // zero and the remainder is defined.
                const std::size_t at = random() % text.size();
                // The size less one leaves out the zero that ends the string literal.
                const char byte = bytes[random() % (sizeof(bytes) - 1)];
                switch (random() % 3) {
                    case 0:
                        text[at] = byte;
                        break;
                    case 1:
                        text.insert(at, 1, byte);
                        break;
                    default:
                        text.erase(at, 1);
                }
            }
        } else {
            Json document = quickDocument();
            for (int edits = 1 + int(random() % 2); edits > 0; --edits) {
                const Json::json_pointer pointer(pointers[random() % std::size(pointers)]);
                const Json& value = values[random() % std::size(values)];
                try {
                    document[pointer] = value;
                } catch (const Json::exception&) {
                    // The path went through a value an earlier edit made a scalar.
                }
            }
            text = document.dump();
        }
        Json tree;
        Json quick;
        const bool byTree = treeAccepts(text, &tree);
        const bool byQuick = document::isPlaybookText(text, &quick);
        treeAccepted += byTree;
        quickAccepted += byQuick;
        // The condition goes one way only: a text the tree accepts and the quick reading declines
        // is allowed here, and is just counted.
        ASSERT_TRUE(byTree || !byQuick) << text;
        if (byQuick) {
            ASSERT_TRUE(sameFields(quick, tree)) << text;
        }
    }
    // Without these counts the loop could pass while proving nothing, since a quick reading that
    // refused everything would meet the assertion above. If the tree accepts 1000 texts, the quick
    // reading must accept more than 750.
    EXPECT_GT(treeAccepted, 400);
    EXPECT_GT(quickAccepted, treeAccepted * 3 / 4);
}
