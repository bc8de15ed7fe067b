// The contact screen: the picture of the four support channels, each a touch area that opens
// its channel through the browser or the mail window; "Done" goes back to the editor. The scene
// owns its view.
#pragma once

#include "platform/scene.h"
#include "scenes/scene_context.h"

class ContactUsScene : public platform::Scene {
    Q_OBJECT
public:
    explicit ContactUsScene(SceneContext& context);

    void create(const platform::SceneEvent& event) override;
    void show(const platform::SceneEvent& event) override;

    // What a touch that ends on the area `id` does: facebook, twitter, website or email.
    void openChannel(const QString& id);

private:
    SceneContext& m_context;
};
