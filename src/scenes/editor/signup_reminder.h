// When the editor comes on screen, the sign-up reminder opens over it for a coach who has no
// Vantrel® Network account on this device (and has not switched the reminder off). Holds no state.
#pragma once

#include "scenes/editor/editor_feature.h"

class SignupReminder : public EditorFeature {
public:
    using EditorFeature::EditorFeature;
    void show() override;
};
