/*
 * Steps the editor's running play frame by frame: once start() succeeds, each next() takes the
 * picture before moving the clock, so the first frame shows the play at its start, and finish()
 * rewinds it.
 */
#include "scenes/editor/play_frames.h"

#include "scenes/editor/play_animation.h"
#include "scenes/editor/players.h"
#include "scenes/scene_context.h"

PlayFrames::PlayFrames(EditorFrame& frame, double scale, Capture capture)
    : m_frame(frame), m_capture(std::move(capture)) {
    if (!m_capture) {
        platform::Stage& stage = frame.context().stage;
        m_capture = [&stage, scale] { return stage.capture(scale); };
    }
}

PlayAnimation* PlayFrames::animation() const {
    return m_frame.feature<PlayAnimation>();
}

bool PlayFrames::start() {
    PlayAnimation* run = animation();
    if (run == nullptr || !run->canRun()) return false;
    run->rewindPlay();
    run->toggleRun();
    m_started = true;
    m_taken = 0;
    m_held = 0;
    m_ended = false;
    return true;
}

bool PlayFrames::runIsOver() const {
    const Players* players = m_frame.feature<Players>();
    return players == nullptr || !players->runActive();
}

std::optional<QImage> PlayFrames::next() {
    if (!m_started || m_taken >= kMaxFrames) return std::nullopt;
    if (m_ended || runIsOver()) {
        m_ended = true;
        // Once the end is reached m_held climbs from 0 to 15, giving up to 15 more frames; after
        // that the answer is none. m_ended keeps the hold going whatever the players report later.
        if (m_held >= kHoldFrames) return std::nullopt;
        ++m_held;
    }
    QImage frame = m_capture();
    ++m_taken;
    m_frame.context().timeline.advance(kFrameMs);
    return frame;
}

void PlayFrames::finish() {
    if (!m_started) return;
    m_started = false;
    if (PlayAnimation* run = animation()) run->rewindPlay();
}
