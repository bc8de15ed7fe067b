// Mirrors the whole play left-right or up-down: players, slant types, start positions, routes,
// tips and labels. Holds no state.
#pragma once

#include "play/virtual_stage.h"
#include "scenes/editor/editor_feature.h"

class FieldPlayer;

class PlayFlip : public EditorFeature {
public:
    using EditorFeature::EditorFeature;

    // flipPlay: "horizontal" or "vertical"; anything else counts as horizontal.
    void flipPlay(const QString& direction);

private:
    void flipPlayer(FieldPlayer& player, field::FlipDirection direction);
};
