/*
 * Pins down two lookup helpers: the colour palette with its float forms, and the word and message
 * functions of the language module. Colours are asked for by name or by position, given as JSON
 * values, and an unknown key gives an empty result while a key of the wrong kind raises
 * std::logic_error. The language tests cover turning plurals into singulars, the built-in message
 * table, and a table file that does not exist.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "shell/color.h"
#include "shell/language.h"
#include "support/console_capture.h"

TEST(Color, PaletteByNameAndPosition) {
    struct Case {
        Json key;
        std::optional<color::Rgb> rgb;
    };
    // Positions count from 1, so 1 is white, 2 is black and 10 is the last one; 0 and 11 find
    // nothing. Names must match in letter case, which is why "Orange" fails where "orange" works.
    const Case cases[] = {
        {Json("white"), color::Rgb{255, 255, 255}},
        {Json("black"), color::Rgb{50, 50, 50}},
        {Json(2), color::Rgb{50, 50, 50}},
        {Json(5), color::Rgb{255, 160, 0}},
        {Json("orange"), color::Rgb{255, 160, 0}},
        {Json(10), color::Rgb{128, 128, 128}},
        {Json(1), color::Rgb{255, 255, 255}},
        {Json(11), std::nullopt},
        {Json(0), std::nullopt},
        {Json("Orange"), std::nullopt},
        {Json("pink"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(color::getColor(c.key), c.rgb) << c.key.dump();
}

TEST(Color, FloatFormsDivideBy255) {
    const auto blue = color::getColorFloat(QStringLiteral("blue"));
    ASSERT_TRUE(blue);
    EXPECT_DOUBLE_EQ((*blue)[0], 100 / 255.0);
    EXPECT_DOUBLE_EQ((*blue)[2], 1.0);
    EXPECT_FALSE(color::getColorFloat(11));
    // The result is as long as the input and not fixed at three parts: 255 / 255 gives 1.0 and 51
    // / 255 gives 0.2.
    EXPECT_EQ(color::toFloat(Json::parse("[255, 51]")), (std::vector<double>{1.0, 0.2}));
    EXPECT_TRUE(color::toFloat(Json::array()).empty());
    EXPECT_TRUE(color::toFloat(Json("red")).empty());
}

TEST(Color, WrongArgumentKindsStopWithTheirMessages) {
    try {
        color::getColor(Json::array());
        // Reached when nothing was thrown; FAIL() then reports it and leaves the test.
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "getColor(color) - Color must be either a string or a number");
    }
    try {
        color::getColorFloat(Json(true));
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "getColorFloat(color) - Color must be either a string or a number");
    }
}

TEST(Language, Singularize) {
    // An ending in "ies" becomes "y", as in "parties" to "party", while "series" and "miniseries"
    // stay whole in spite of that ending. "news" keeps its final s.
    const std::pair<const char*, const char*> cases[] = {
        {"categories", "category"},
        {"plays", "play"},
        {"keys", "key"},
        {"series", "series"},
        {"sheep", "sheep"},
        {"boss", "bos"},
        {"playbooks", "playbook"},
        {"users", "user"},
        {"miniseries", "miniseries"},
        {"news", "news"},
        {"equipment", "equipment"},
        {"team", "team"},
        {"parties", "party"},
        {"toys", "toy"},
        {"flies", "fly"},
    };
    for (auto [word, singular] : cases) {
        EXPECT_EQ(language::singularize(QString::fromLatin1(word)), QString::fromLatin1(singular))
            << word;
    }
    // A collection name in the singular plus "Id" gives the name of the field that refers to it.
    EXPECT_EQ(language::singularize(QStringLiteral("playbooks")) + QStringLiteral("Id"),
              QStringLiteral("playbookId"));
}

TEST(Language, LoadsTheFourEntriesTheAppReads) {
    const Language language;
    for (auto [group, key] :
         {std::pair{"vantrelNetwork", "login"}, std::pair{"vantrelNetwork", "register"},
          std::pair{"vantrelNetwork", "share"}, std::pair{"playbooks", "syncing"}}) {
        EXPECT_FALSE(language.message(group, key).isEmpty()) << group << "." << key;
    }
}

TEST(Language, MissingTableLeavesMessagesEmpty) {
    ConsoleCapture console(false);
    QTemporaryDir dir;
    // The directory is new and empty, so the path names a file that is not there.
    const Language language(dir.filePath(QStringLiteral("strings.json")));
    EXPECT_TRUE(language.messages().empty());
    EXPECT_TRUE(language.message("playbooks", "syncing").isEmpty());
}
