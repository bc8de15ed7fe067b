/*
 * Mirrors points of a play along one axis. Stored points take a round trip through screen
 * coordinates, where the mirroring is done, and come back as stage fractions.
 */
#include "play/flip_geometry.h"

namespace field {

virtual_stage::Point flipScreenPoint(virtual_stage::Point screen, FlipDirection direction) {
    if (direction == FlipDirection::Horizontal) return {mirror(screen.x, direction), screen.y};
    return {screen.x, mirror(screen.y, direction)};
}

virtual_stage::Point flipStoredPoint(virtual_stage::Point stored, FlipDirection direction) {
    const virtual_stage::Point flipped =
        flipScreenPoint(virtual_stage::toScreen(stored.x, stored.y), direction);
    return virtual_stage::toStage(flipped.x, flipped.y);
}

}  // namespace field
