/*
 * Pins the conversion, flip and background rules with fixed expected values. The first test checks
 * screen pixels against stage fractions both ways, then sends a grid of points through the round
 * trip. The others call the field functions directly, first for flipped positions, rotations and
 * type names, then for the picture that belongs to a background name in colour or black and white.
 * The tests share no state.
 */
#include <gtest/gtest.h>

#include "play/virtual_stage.h"

using field::FlipDirection;

TEST(VirtualStage, ConvertsBetweenScreenAndFieldUnits) {
    EXPECT_EQ(virtual_stage::toStage(28, 54), (virtual_stage::Point{0, 0}));
    EXPECT_EQ(virtual_stage::toStage(997, 700), (virtual_stage::Point{1, 1}));
    EXPECT_EQ(virtual_stage::toScreen(0, 0), (virtual_stage::Point{28, 54}));
    EXPECT_EQ(virtual_stage::toScreen(1, 1), (virtual_stage::Point{997, 700}));
    // 0.5 × 969 = 484.5 rounds away from zero; negative fractions too.
    EXPECT_EQ(virtual_stage::toScreen(0.5, 0.5), (virtual_stage::Point{513, 377}));
    // The stage is 969 by 646 pixels, so x is 28 - 484.5 = -456.5, rounded to -457, and y is 54 +
    // 969 = 1023. Fractions outside 0 to 1 are not clamped.
    EXPECT_EQ(virtual_stage::toScreen(-0.5, 1.5), (virtual_stage::Point{-457, 1023}));
    // Every screen point survives the trip through field units.
    for (int x = -40; x <= 1060; x += 7) {
        for (int y = -30; y <= 800; y += 11) {
            const auto stored = virtual_stage::toStage(x, y);
            ASSERT_EQ(virtual_stage::toScreen(stored.x, stored.y),
                      (virtual_stage::Point{double(x), double(y)}));
        }
    }
}

TEST(Field, FlipsMirrorAboutTheContentCentre) {
    // Each pair adds up to a fixed sum, 54 + 714 = 768 down and 28 + 996 = 1024 across, so the
    // mirror lines lie at 384 and 512.
    EXPECT_EQ(field::mirror(54, FlipDirection::Vertical), 714);
    EXPECT_EQ(field::mirror(28, FlipDirection::Horizontal), 996);
    const struct {
        double in;
        FlipDirection direction;
        double out;
    } tips[] = {
        {90, FlipDirection::Horizontal, -90}, {90, FlipDirection::Vertical, 90},
        {0, FlipDirection::Vertical, 180},    {-45, FlipDirection::Vertical, -135},
        {180, FlipDirection::Vertical, 0},    {-180, FlipDirection::Vertical, 0},
    };
    for (const auto& t : tips) EXPECT_EQ(field::mirrorRotation(t.in, t.direction), t.out) << t.in;
    // -180 is not in this list because a vertical flip takes it to 0, and 0 flips back to 180.
    for (double r : {0.0, 30.0, 90.0, 179.0, -1.0, -90.0, -179.0}) {
        for (auto d : {FlipDirection::Horizontal, FlipDirection::Vertical}) {
            EXPECT_EQ(field::mirrorRotation(field::mirrorRotation(r, d), d), r) << r;
        }
    }
    // Only the left or right inside the name is swapped; a name without a side comes back
    // unchanged.
    EXPECT_EQ(field::mirrorType(QStringLiteral("slant-left-E")), QStringLiteral("slant-right-E"));
    EXPECT_EQ(field::mirrorType(QStringLiteral("slant-right-T")), QStringLiteral("slant-left-T"));
    EXPECT_EQ(field::mirrorType(QStringLiteral("QB")), QStringLiteral("QB"));
}

TEST(Field, PictureForEveryNameAndMode) {
    const struct {
        const char* name;
        bool bw;
        const char* path;
        bool sheet;
    } cases[] = {
        {"default", false, "", false},
        {"default", true, "images/backgrounds/white_default.png", false},
        {"field_pass_green", false, "images/backgrounds/field_pass_green.jpg", false},
        {"endzone_pass_green", false, "images/backgrounds/endzone_pass_green.jpg", false},
        {"field_pass", false, "images/backgrounds/field_pass.png", false},
        {"field_run_green", true, "images/backgrounds/field_run.png", true},
        {"endzone_run", true, "images/backgrounds/endzone_run.png", true},
        {"endzone_pass_green", true, "images/backgrounds/black_endzone_pass.png", false},
        {"mud_bowl", true, "images/backgrounds/black_field_pass.png", false},
        {"mud_bowl", false, "images/backgrounds/mud_bowl.png", false},
    };
    // In black and white a name without a picture of its own, such as mud_bowl, expects the black
    // field_pass picture.
    for (const auto& c : cases) {
        const auto picture = field::pictureFor(QString::fromLatin1(c.name), c.bw);
        EXPECT_EQ(picture.path, QString::fromLatin1(c.path)) << c.name << c.bw;
        EXPECT_EQ(picture.onWhiteSheet, c.sheet) << c.name << c.bw;
    }
}
