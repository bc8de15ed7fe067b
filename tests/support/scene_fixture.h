// Scenes on a stage of their own, over real storage in a temporary documents directory, with
// recording alerts, mail, browser and device boundaries. Tests register the scenes they drive.
#pragma once

#include <gtest/gtest.h>

#include "scenes/scene_services.h"

struct SceneFixture : ::testing::Test, SceneServices {
    void SetUp() override { prepare(); }

    // Makes the scene `name` from its class, given the shared context.
    template <typename SceneClass>
    void registerScene(const QString& name) {
        SceneContext& shared = *context;
        scenes.registerScene(name, [&shared] { return std::make_unique<SceneClass>(shared); });
    }
};
