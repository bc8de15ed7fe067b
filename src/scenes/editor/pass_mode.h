// What players and routes ask of pass mode, the feature that records the ball's steps: removing
// a step with the ones after it, and adding one for a touched player or route tip. The editor
// finds it with feature<PassMode>(); without it no step exists and both requests do nothing.
#pragma once

#include "scenes/editor/editor_feature.h"

namespace platform {
class DisplayObject;
}

class PassMode : public EditorFeature {
public:
    // What a step's target is: a player, the end of a pre-snap movement, the end of a route.
    enum class Origin { player = 1, movementEnd = 2, routeEnd = 3 };

    using EditorFeature::EditorFeature;

    // Removes step `step` and every later one.
    virtual void removeStep(int step) = 0;
    // A step to the touched player or tip.
    virtual void addStep(Origin origin, platform::DisplayObject* target) = 0;
};
