// The update screen: converts the playbook databases of an earlier version one per 5 ms tick
// under a turning spinner, then shows the check mark and says when it is time to move on. Its
// pictures and texts live in its view; it owns the spinner, the conversion and its pacing.
#pragma once

#include <memory>
#include <QPointer>

#include "migration/legacy_update_run.h"
#include "platform/scene.h"
#include "scenes/scene_context.h"
#include "storage/legacy_registry.h"
#include "ui/activity_spinner.h"

class UpdateScene : public platform::Scene {
    Q_OBJECT
public:
    static constexpr double kCheckMarkFadeMs = 1000;
    static inline const char* const kTitle = "Updating data to the latest version";
    static inline const char* const kMessage = "Please wait while the app is updating your data...";

    explicit UpdateScene(SceneContext& context);
    ~UpdateScene() override;

    void create(const platform::SceneEvent& event) override;
    void show(const platform::SceneEvent& event) override;
    void hide(const platform::SceneEvent& event) override;
    void destroy(const platform::SceneEvent& event) override;

    ActivitySpinner* spinner() const { return m_spinner.get(); }
    // The conversion, once the screen has been shown.
    const migration::LegacyUpdate* conversion() const;
    bool isFinished() const { return m_run && m_run->isFinished(); }

signals:
    // The hand-over, 2000 ms after the conversion ended: whoever launched the screen goes on.
    void leaving();

private:
    void finish();

    SceneContext& m_context;
    std::unique_ptr<ActivitySpinner> m_spinner;
    std::unique_ptr<LegacyConversion> m_conversion;
    std::unique_ptr<migration::LegacyUpdateRun> m_run;
};
