/*
 * Builds a ring of spokes and turns it in whole-spoke jumps through a frame listener on the
 * stage's timeline. A nonzero m_listener means running, and m_elapsed outlives a stop so that the
 * next start resumes from it.
 */
#include "platform/widgets/spinner.h"

#include <cmath>

#include "platform/stage.h"

namespace platform::widgets {

Spinner::Spinner(Group* parent, double radius, QColor tint) : Group(parent) {
    const double length = radius * 0.45;
    const double thickness = std::max(2.0, radius * 0.16);
    for (int i = 0; i < kSpokes; ++i) {
        auto* arm = display::newGroup(this, {.rotation = 360.0 * i / kSpokes});
        auto* spoke = display::newRoundedRect(arm, 0, -(radius - length / 2), thickness, length,
                                              thickness / 2);
        // Trailing spokes fade out, like the platform's own indicator.
        spoke->setAlpha(0.25 + 0.75 * i / (kSpokes - 1));
        m_spokes.push_back(spoke);
    }
    setTint(tint);
}

Spinner::~Spinner() {
    stop();
}

void Spinner::setTint(const QColor& tint) {
    for (Shape* spoke : m_spokes) spoke->setFillColor(tint);
}

void Spinner::start() {
    if (m_listener != 0) return;
    Stage* owner = stage();
    if (owner == nullptr) return;
    m_timeline = &owner->timeline();
    // Backdating by the time already run makes a restart go on from the old angle: stopped at 500
    // ms, it resumes at half a turn.
    const double startedAt = m_timeline->now() - m_elapsed;
    m_listener = m_timeline->addFrameListener([this, startedAt](const runtime::FrameEvent& frame) {
        m_elapsed = frame.time - startedAt;
        // A small allowance so that frame times just under a step boundary still count.
        const double steps = std::floor((m_elapsed + 1e-6) / kStepMs);
        // Whole steps only: 250 ms is 3 steps, so 90 degrees, held until the fourth step is due.
        setRotation(std::fmod(steps * 360.0 / kSpokes, 360.0));
    });
}

void Spinner::stop() {
    if (m_listener == 0) return;
    m_timeline->removeFrameListener(m_listener);
    m_listener = 0;
}

}  // namespace platform::widgets
