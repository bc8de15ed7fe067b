// One shared animation of the play on an editor's field: the run taken a frame at a time, each
// frame dressed as a shared picture (header, colour mode), handed in order to one encoder per
// clip (a GIF, an MP4, or both). Owns the encoders and the frame source; the field, the run and
// the clock belong to the editor, which must outlive it.
#pragma once

#include <memory>
#include <QSize>
#include <QStringList>
#include <vector>

#include "platform/animation_encoder.h"
#include "scenes/editor/play_capture.h"
#include "scenes/editor/play_frames.h"

class AnimationExport {
public:
    struct Options {
        QStringList outputs;    // clip files, ".gif" or ".mp4"
        bool halfSize = false;  // 512 × 384 instead of 1024 × 768
        bool blackAndWhite = false;
    };

    AnimationExport(EditorFrame& frame, Options options);
    ~AnimationExport();

    // Counts the run's frames (a run in virtual time without pictures), then starts the run and
    // the encoders; false, with nothing written, when nothing on the field can run.
    bool start();
    // Takes the next frame and hands it over; false once every frame was handed over (the
    // clips are then being finished) or the export failed.
    bool step();
    // Frames the slowest encoder has done, out of totalFrames().
    int framesEncoded() const;
    int totalFrames() const { return m_total; }
    // Stops at once; no clip is left.
    void cancel();
    // Waits for the encoders: ok when every clip was written; else the first failure.
    platform::EncodeResult wait();

    const std::vector<std::unique_ptr<platform::AnimationEncoder>>& encoders() const {
        return m_encoders;
    }

private:
    EditorFrame& m_frame;
    Options m_options;
    PlayCapture m_capture;
    PlayFrames m_frames;
    std::vector<std::unique_ptr<platform::AnimationEncoder>> m_encoders;
    int m_total = 0;
    bool m_running = false;
};
