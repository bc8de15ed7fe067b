// The frames of a shared animation: runs the play on the field with the editor's own animation
// in virtual time, 1/30 s a step, and takes the stage after every step. Owns nothing; the run,
// the players and the clock belong to the editor it was made for.
#pragma once

#include <functional>
#include <optional>
#include <QImage>

class EditorFrame;
class PlayAnimation;

class PlayFrames {
public:
    static constexpr int kFramesPerSecond = 30;
    static constexpr double kFrameMs = 1000.0 / kFramesPerSecond;
    // The end of the play stays this many frames, so that a looping clip shows where it went.
    static constexpr int kHoldFrames = 15;
    // A run still going after this many frames (a minute) is cut there.
    static constexpr int kMaxFrames = 60 * kFramesPerSecond;

    // How a frame is taken; by default the whole stage at `scale`.
    using Capture = std::function<QImage()>;

    explicit PlayFrames(EditorFrame& frame, double scale = 1.0, Capture capture = {});

    // Puts the players back where they start and starts the run; false (and nothing changes)
    // when nothing on the field can run.
    bool start();
    // The frame at the current step, then the clock moves one step on; none once the run has
    // ended and its end was held.
    std::optional<QImage> next();
    // Rewinds the run: the field is as it was before the clip.
    void finish();

    // Frames handed out so far; frame n shows the play n / 30 s after the start.
    int taken() const { return m_taken; }
    // The run stopped by itself (as opposed to being cut at kMaxFrames).
    bool runEnded() const { return m_ended; }

private:
    PlayAnimation* animation() const;
    bool runIsOver() const;

    EditorFrame& m_frame;
    Capture m_capture;
    int m_taken = 0;
    int m_held = 0;
    bool m_started = false;
    bool m_ended = false;
};
