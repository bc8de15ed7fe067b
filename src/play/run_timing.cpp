/*
 * Turns a route leg into time by dividing its straight length by pass_rules' running speed.
 */
#include "play/run_timing.h"

#include "play/pass_rules.h"

namespace run_timing {

double segmentDuration(helpers::Point from, helpers::Point to, double animationSpeed) {
    return helpers::distance(from.x, to.x, from.y, to.y) / pass_rules::runSpeed(animationSpeed);
}

}  // namespace run_timing
