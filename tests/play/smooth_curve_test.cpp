/*
 * Checks that smoothRoute finishes a drawn route by making it opaque while leaving its points
 * alone, whichever modes are set, and that it refuses a call without a route.
 */
#include <gtest/gtest.h>

#include <vector>

#include "play/smooth_curve.h"
#include "shell/helpers.h"

namespace {

// A drawn route as the editor keeps it: its points and its group's opacity.
struct DrawnRoute {
    std::vector<helpers::Point> points;
    double alpha = smooth_curve::kDrawingAlpha;
    void setAlpha(double value) { alpha = value; }
};

}  // namespace

TEST(SmoothCurve, AFinishedRouteIsOpaqueAndKeepsItsPoints) {
    DrawnRoute route;
    // The y climbs in steps of 3 and drops back after seven points, so any smoothing or
    // straightening would move points and show.
    for (int i = 0; i < 1000; ++i) route.points.push_back({100.0 + i, 300.0 + (i % 7) * 3});
    const auto drawn = route.points;
    for (const bool straight : {false, true}) {
        for (const bool disable : {false, true}) {
            // The pass before left the route opaque, so the opacity is reset or the check below
            // would prove nothing.
            route.alpha = smooth_curve::kDrawingAlpha;
            DrawnRoute& result = smooth_curve::smoothRoute<DrawnRoute>(
                {.route = &route, .straightLineMode = straight, .disableSmoothing = disable});
            EXPECT_EQ(&result, &route);
            EXPECT_EQ(route.alpha, 1.0);
            ASSERT_EQ(route.points.size(), drawn.size());
            for (size_t i = 0; i < drawn.size(); ++i) {
                ASSERT_EQ(route.points[i].x, drawn[i].x);
                ASSERT_EQ(route.points[i].y, drawn[i].y);
            }
        }
    }
}

TEST(SmoothCurve, ACallWithoutARouteIsAProgrammingError) {
    try {
        smooth_curve::smoothRoute<DrawnRoute>({.straightLineMode = true});
        FAIL() << "no error";
    } catch (const std::logic_error& error) {
        // The message has to name the missing argument.
        EXPECT_NE(std::string(error.what()).find("'route'"), std::string::npos) << error.what();
    }
}
