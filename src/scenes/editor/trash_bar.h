// The trash options bar shown by the trash switch: six buttons that delete the players or the
// routes of both teams, of the offense or of the defense. Owns the bar in its layer.
#pragma once

#include "scenes/editor/editor_feature.h"

class TrashBar : public EditorFeature {
public:
    enum class What { players, routes };

    using EditorFeature::EditorFeature;

    void create() override;

    // Every player of the teams (offense first), each from the top of its layer down.
    void deleteFrom(const QStringList& teams, What what);
};
