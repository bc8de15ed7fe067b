// How long a player takes over its route legs during a run. Pure functions; no state.
#pragma once

#include "shell/helpers.h"

namespace run_timing {

// Milliseconds a player takes from `from` to `to` at animation speed s (0 to 1): it covers
// (s + 0.3)² × 0.28 content units per millisecond.
double segmentDuration(helpers::Point from, helpers::Point to, double animationSpeed);

}  // namespace run_timing
