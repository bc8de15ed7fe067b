/*
 * Encodes a sequence of frames into a GIF or MP4 clip on a worker thread of its own. The caller's
 * frames pass through a bounded queue to that thread, which feeds them to a writer created by a
 * library loaded at run time. One mutex guards the queue and the state flags, and one condition
 * variable wakes both sides. After the last frame the caller must call finish(), or the worker
 * keeps waiting for more; the outcome then comes from the finished signal or wait().
 */
#include "platform/animation_encoder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include "platform/animation_writer.h"

#ifndef VANTREL_FFMPEG_MODULE
#define VANTREL_FFMPEG_MODULE ""
#endif

namespace platform {

namespace {

struct WriterModule {
    CreateAnimationWriter create = nullptr;
    QString error;
};

// FFmpeg's module, loaded once and kept: next to the program first, then where this build
// wrote it.
const WriterModule& writerModule() {
    // The static runs this search once, so a failed load is remembered too and not retried by
    // later encoders.
    static const WriterModule module = [] {
        WriterModule found;
        const QString name = QStringLiteral("vantrel-ffmpeg");
        for (const QString& path :
             {QCoreApplication::applicationDirPath() + QLatin1Char('/') + name,
              QStringLiteral(VANTREL_FFMPEG_MODULE)}) {
            if (path.isEmpty()) continue;
            // QLibrary's destructor does not unload, so the resolved function stays valid after
            // this local is gone.
            QLibrary library(path);
            found.create =
                reinterpret_cast<CreateAnimationWriter>(library.resolve(kCreateAnimationWriter));
            if (found.create) return found;
            found.error = library.errorString();
        }
        found.error = QStringLiteral("the video encoder could not be loaded: ") + found.error;
        return found;
    }();
    return module;
}

}  // namespace

std::optional<AnimationFormat> AnimationEncoder::formatFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("gif")) return AnimationFormat::gif;
    if (suffix == QLatin1String("mp4")) return AnimationFormat::mp4;
    return std::nullopt;
}

AnimationEncoder::AnimationEncoder(AnimationSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {
    // Signals are emitted on the worker thread; a queued connection can only carry a registered
    // type.
    qRegisterMetaType<platform::EncodeResult>();
    m_worker = std::thread([this] { run(); });
}

AnimationEncoder::~AnimationEncoder() {
    cancel();
    if (m_worker.joinable()) m_worker.join();
}

// Blocks while the queue is full. False means the frame was not taken and later ones won't be
// either.
bool AnimationEncoder::addFrame(const QImage& frame) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] {
        return m_queue.size() < kQueueLimit || m_cancelled || m_failed || m_finishing;
    });
    if (m_cancelled || m_failed || m_finishing) return false;
    m_queue.push_back(frame);
    m_changed.notify_all();
    return true;
}

void AnimationEncoder::finish() {
    std::lock_guard lock(m_mutex);
    m_finishing = true;
    m_changed.notify_all();
}

void AnimationEncoder::cancel() {
    std::lock_guard lock(m_mutex);
    // A finished encode keeps its result; a late cancel changes nothing.
    if (m_done) return;
    m_cancelled = true;
    m_queue.clear();
    m_changed.notify_all();
}

EncodeResult AnimationEncoder::wait() {
    if (m_worker.joinable()) m_worker.join();
    return m_result;
}

std::optional<QImage> AnimationEncoder::takeFrame() {
    std::unique_lock lock(m_mutex);
    // Finishing still drains the queue: with three frames left, three more calls return a frame
    // and the fourth returns nothing. Cancelling ends at once.
    m_changed.wait(lock, [this] { return !m_queue.empty() || m_finishing || m_cancelled; });
    if (m_cancelled || m_queue.empty()) return std::nullopt;
    QImage frame = std::move(m_queue.front());
    m_queue.pop_front();
    m_changed.notify_all();
    return frame;
}

void AnimationEncoder::run() {
    EncodeResult result;
    const auto cancelled = [this] {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    };
    const std::optional<AnimationFormat> format = formatFor(m_settings.path);
    std::unique_ptr<AnimationWriter> writer;
    bool ok = false;
    if (!format) {
        result.message = QStringLiteral("%1: not a .gif or .mp4 file").arg(m_settings.path);
    } else if (m_settings.size.isEmpty() ||
               (*format == AnimationFormat::mp4 &&
                (m_settings.size.width() % 2 || m_settings.size.height() % 2))) {
        // MP4 needs even sides: 641x480 is refused here, while a GIF of that size passes.
        result.message = QStringLiteral("unsuitable frame size");
    } else if (!writerModule().create) {
        result.message = writerModule().error;
    } else {
        writer.reset(writerModule().create(m_settings, *format));
        ok = writer->open();
        while (ok) {
            std::optional<QImage> frame = takeFrame();
            if (!frame) break;
            ok = writer->add(*frame);
            if (ok) emit progressed(++m_encoded);
        }
        // An empty takeFrame() means either finished or cancelled, so the flag decides which.
        result.cancelled = cancelled();
        // The order matters: close() completes the clip only when every add succeeded, nothing was
        // cancelled and at least one frame went in.
        ok = ok && !result.cancelled && m_encoded.load() > 0 && writer->close();
        if (!ok && !result.cancelled)
            result.message = m_encoded.load() == 0 && writer->error().isEmpty()
                                 ? QStringLiteral("no frames")
                                 : writer->error();
    }
    writer.reset();  // a clip that is not complete is removed here
    result.ok = ok;
    result.frames = ok ? m_encoded.load() : 0;
    {
        std::lock_guard lock(m_mutex);
        // Also set after a cancel; it releases an addFrame() still waiting for room.
        m_failed = !ok;
        m_done = true;
        m_queue.clear();
        m_result = result;
        m_changed.notify_all();
    }
    // Emitted after unlocking, so a directly connected slot can call cancel() without deadlock.
    emit finished(result);
}

}  // namespace platform
