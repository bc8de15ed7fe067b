// Encodes pictures handed over in order into an animated GIF (FFmpeg's palette filters) or an
// H.264 MP4, on a worker thread of its own. Owns the worker, its queue of frames and the file
// being written; the file appears under its name only once the clip is complete, and a failed
// or cancelled clip leaves nothing behind.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <thread>

namespace platform {

enum class AnimationFormat { gif, mp4 };

struct AnimationSettings {
    QString path;           // the clip's file; its suffix (".gif" or ".mp4") chooses the format
    QSize size{1024, 768};  // frames of another size are scaled to it; even sides for MP4
    int framesPerSecond = 30;
};

struct EncodeResult {
    bool ok = false;
    bool cancelled = false;
    QString message;  // why it failed
    int frames = 0;   // frames in the written clip
};

class AnimationEncoder : public QObject {
    Q_OBJECT
public:
    // Frames waiting for the worker at most: a producer that is faster waits in addFrame.
    static constexpr size_t kQueueLimit = 8;

    // The format a file name asks for, or none for another suffix.
    static std::optional<AnimationFormat> formatFor(const QString& path);

    // Starts the worker; a path with an unknown suffix fails at once (see result()).
    explicit AnimationEncoder(AnimationSettings settings, QObject* parent = nullptr);
    // An encoder destroyed before it finished cancels: no file is left.
    ~AnimationEncoder() override;

    // Hands over the next frame. Waits while the queue is full; false once the clip has failed
    // or was cancelled (the frame is dropped then).
    bool addFrame(const QImage& frame);
    // No more frames: the worker encodes what is queued, closes the clip and puts the file in
    // place. Returns at once; `finished` follows.
    void finish();
    // Stops the worker as soon as it can and removes what was written. Returns at once.
    void cancel();
    // Waits for the worker to end (after finish or cancel) and gives the result.
    EncodeResult wait();

    int framesEncoded() const { return m_encoded.load(); }

signals:
    // Emitted from the worker; connections to objects of other threads are queued.
    void progressed(int framesEncoded);
    void finished(platform::EncodeResult result);

private:
    void run();
    // The next frame, or none once finished with nothing left, or when cancelled.
    std::optional<QImage> takeFrame();

    AnimationSettings m_settings;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QImage> m_queue;
    bool m_finishing = false;
    bool m_cancelled = false;
    bool m_failed = false;
    bool m_done = false;  // the worker has ended and left its result
    std::atomic<int> m_encoded{0};
    EncodeResult m_result;
    std::thread m_worker;
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::EncodeResult)
