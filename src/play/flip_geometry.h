// Where the points of a play go when the whole play is mirrored: screen points about the
// content centre, stored field fractions through the screen point they stand for.
#pragma once

#include "play/virtual_stage.h"

namespace field {

// The point with its coordinate on the flip's axis mirrored (nothing is clamped).
virtual_stage::Point flipScreenPoint(virtual_stage::Point screen, FlipDirection direction);
// A stored position (field fractions) of the mirrored screen point; used for pass targets.
virtual_stage::Point flipStoredPoint(virtual_stage::Point stored, FlipDirection direction);

}  // namespace field
