// The tutorial: twelve slides swiped left and right, snapping back on a short swipe, with a top
// bar that fades while the finger moves; "Done" goes back to the editor. The scene owns its
// view (and so the slides).
#pragma once

#include <QPointer>
#include <vector>

#include "platform/scene.h"
#include "scenes/scene_context.h"

class HowToScene : public platform::Scene {
    Q_OBJECT
public:
    static constexpr int kSlideCount = 12;
    static constexpr double kGap = 20;
    static constexpr double kSwipe = 40;
    static constexpr double kSlideMs = 400;

    explicit HowToScene(SceneContext& context);

    void create(const platform::SceneEvent& event) override;
    void show(const platform::SceneEvent& event) override;

    int currentSlide() const { return m_current; }
    platform::Picture* slide(int number) const;  // 1 to 12
    platform::Group* topBar() const { return m_bar; }
    // Where a slide waits: the centre, left of the screen, right of it.
    double centreX() const;
    double leftX() const;
    double rightX() const;

private:
    bool backgroundTouched(platform::TouchEvent& event);
    void slideTo(int number, double x);
    void cancelSlides();
    void fadeBar(double alpha, double ms);

    SceneContext& m_context;
    std::vector<QPointer<platform::Picture>> m_slides;
    QPointer<platform::Group> m_bar;
    int m_current = 1;
    double m_startX = 0;
    double m_lastX = 0;
};
