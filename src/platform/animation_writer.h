// One clip being written by the FFmpeg module (src/platform/ffmpeg), which the animation
// encoder loads on first use. The encoder owns the writer; the writer owns the file it writes.
#pragma once

#include <QImage>
#include <QString>

#include "platform/animation_encoder.h"

namespace platform {

class AnimationWriter {
public:
    virtual ~AnimationWriter() = default;
    // Opens the file and the encoder; false with error() on failure.
    virtual bool open() = 0;
    virtual bool add(const QImage& picture) = 0;
    // Writes what is left and puts the file in place under its name.
    virtual bool close() = 0;
    virtual QString error() const = 0;
};

// The module's one entry point, looked up by this name.
using CreateAnimationWriter = AnimationWriter* (*)(const AnimationSettings&, AnimationFormat);
inline constexpr char kCreateAnimationWriter[] = "vantrelCreateAnimationWriter";

}  // namespace platform
