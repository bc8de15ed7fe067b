/*
 * Exports a play as one or more clips by running it twice: first without pictures to count the
 * frames, then for real, with each frame drawn, scaled and given to the encoders. start() does the
 * counting and opens the encoders, repeated calls to step() feed them, and wait() collects the
 * outcome. m_running marks the time in which the frame source is active and still has to be
 * finished.
 */
#include "scenes/editor/animation_export.h"

#include <algorithm>

#include "scenes/editor/editor_frame.h"
#include "scenes/scene_context.h"

namespace {

const QSize kFullSize(1024, 768);

}  // namespace

AnimationExport::AnimationExport(EditorFrame& frame, Options options)
    : m_frame(frame), m_options(std::move(options)), m_capture(frame), m_frames(frame, 1.0, [this] {
          QImage picture;
          // A half-size clip is drawn at half size: a quarter of the pixels to paint.
          m_capture.print(m_options.blackAndWhite, [this, &picture] {
              picture = m_options.halfSize ? m_frame.context().stage.capture(0.5)
                                           : m_capture.captureStage();
          });
          const QSize size = m_options.halfSize ? kFullSize / 2 : kFullSize;
          // Pictures of another size are scaled, because the encoders were told this exact size in
          // start().
          return picture.size() == size
                     ? picture
                     : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      }) {}

AnimationExport::~AnimationExport() {
    cancel();
}

bool AnimationExport::start() {
    // The clock is virtual: a run without pictures costs only its tween steps and tells how
    // many frames the clip will have.
    PlayFrames count(m_frame, 1.0, [] { return QImage(); });
    if (!count.start()) return false;
    m_total = 0;
    while (count.next()) ++m_total;
    // The counting run must be finished before the real one starts, as both drive the same field.
    count.finish();

    if (!m_frames.start()) return false;
    const QSize size = m_options.halfSize ? kFullSize / 2 : kFullSize;
    for (const QString& path : std::as_const(m_options.outputs))
        m_encoders.push_back(
            std::make_unique<platform::AnimationEncoder>(platform::AnimationSettings{
                .path = path, .size = size, .framesPerSecond = PlayFrames::kFramesPerSecond}));
    m_running = true;
    return true;
}

bool AnimationExport::step() {
    if (!m_running) return false;
    std::optional<QImage> frame = m_frames.next();
    // addFrame() stands before the && so that a failure in one encoder does not keep the frame
    // from the others.
    bool handed = frame.has_value();
    if (frame)
        for (const auto& encoder : m_encoders) handed = encoder->addFrame(*frame) && handed;
    if (handed) return true;
    // The end of the run and a refused frame both arrive here; wait() tells them apart.
    m_running = false;
    m_frames.finish();
    for (const auto& encoder : m_encoders) encoder->finish();
    return false;
}

int AnimationExport::framesEncoded() const {
    // With 120 frames in total and encoders at 80 and 95 this gives 80; without encoders it gives
    // 0.
    int done = m_encoders.empty() ? 0 : m_total;
    for (const auto& encoder : m_encoders) done = std::min(done, encoder->framesEncoded());
    return done;
}

void AnimationExport::cancel() {
    for (const auto& encoder : m_encoders) encoder->cancel();
    // After the last step() the frame source is already finished, so it is not finished twice.
    if (m_running) m_frames.finish();
    m_running = false;
}

platform::EncodeResult AnimationExport::wait() {
    platform::EncodeResult result{.ok = !m_encoders.empty()};
    for (const auto& encoder : m_encoders) {
        const platform::EncodeResult done = encoder->wait();
        // Keeps the first failure but goes on waiting for the remaining encoders.
        if (result.ok && !done.ok) result = done;
        if (result.ok) result.frames = done.frames;
    }
    return result;
}
