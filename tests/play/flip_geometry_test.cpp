#include <gtest/gtest.h>

#include "play/flip_geometry.h"

using field::FlipDirection;
using virtual_stage::Point;

TEST(FlipGeometry, ScreenPointsMirrorOnTheirAxisOnly) {
    const struct {
        Point in;
        FlipDirection direction;
        Point out;
    } cases[] = {
        {{28, 54}, FlipDirection::Horizontal, {996, 54}},
        {{28, 54}, FlipDirection::Vertical, {28, 714}},  // below the field rectangle: kept
        {{512, 384}, FlipDirection::Horizontal, {512, 384}},
        {{-40, 900}, FlipDirection::Vertical, {-40, -132}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field::flipScreenPoint(c.in, c.direction), c.out) << c.in.x << " " << c.in.y;
    }
}

TEST(FlipGeometry, StoredPositionsFollowTheirScreenPoints) {
    // The field rectangle is not centred on the content centre: x 0 goes to 968/969, not 1.
    EXPECT_EQ(field::flipStoredPoint({0, 0}, FlipDirection::Horizontal), (Point{968.0 / 969, 0}));
    EXPECT_EQ(field::flipStoredPoint({0, 0}, FlipDirection::Vertical), (Point{0, 660.0 / 646}));
    // Flipping twice gives back every position that stands for a screen point.
    for (int x = -20; x <= 1040; x += 13) {
        for (int y = 0; y <= 768; y += 17) {
            const Point stored = virtual_stage::toStage(x, y);
            for (auto d : {FlipDirection::Horizontal, FlipDirection::Vertical}) {
                const Point once = field::flipStoredPoint(stored, d);
                const Point screen = virtual_stage::toScreen(once.x, once.y);
                ASSERT_EQ(screen, field::flipScreenPoint({double(x), double(y)}, d));
                ASSERT_EQ(field::flipStoredPoint(once, d), stored);
            }
        }
    }
}
