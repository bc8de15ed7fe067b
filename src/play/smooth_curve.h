// Finishing a route's look: its group of line pieces and tip becomes fully opaque. The points
// are left exactly where they were drawn (a route runs through the points the coach placed), so
// the cost does not depend on the route's length.
#pragma once

#include <concepts>
#include <stdexcept>

namespace smooth_curve {

// The opacity of a route while it is drawn, and once it is finished.
inline constexpr double kDrawingAlpha = 0.5;
inline constexpr double kFinishedAlpha = 1.0;

// Any route whose group's opacity can be set.
template <typename Route>
concept Fadable = requires(Route& route) {
    route.setAlpha(kFinishedAlpha);
};

template <Fadable Route>
struct Options {
    Route* route = nullptr;
    bool straightLineMode = false;  // accepted for callers; changes nothing
    bool disableSmoothing = false;  // accepted for callers; changes nothing
};

// A call without a route is a programming error.
template <Fadable Route>
Route& smoothRoute(const Options<Route>& options) {
    if (options.route == nullptr) {
        throw std::logic_error("smoothRoute: the option 'route' is missing");
    }
    options.route->setAlpha(kFinishedAlpha);
    return *options.route;
}

}  // namespace smooth_curve
