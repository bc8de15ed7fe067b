// The FFmpeg side of the animation encoder, built as a module of its own: FFmpeg's libraries
// (and the many they bring) are loaded only when a clip is shared, not with the app.
#include <memory>
#include <mutex>
#include <QSaveFile>

#include "platform/animation_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

// FFmpeg's text for an error code.
QString avError(int code) {
    // Zero-filled so that the text is terminated whatever av_strerror writes.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// These deleters let unique_ptr release FFmpeg's objects. Most of the free functions want the
// address of a pointer so they can null it; here that is the deleter's own parameter.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct GraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
// sws_freeContext takes the pointer itself, unlike the others.
struct ScaleFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// A frame of FFmpeg's holding the picture's pixels (RGB32, as QImage keeps them).
Frame rgbFrame(const QImage& image, int64_t pts) {
    Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_RGB32;
    frame->width = image.width();
    frame->height = image.height();
    // Format, width and height must be set first, since the buffer's size is worked out from them.
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    // Copied row by row because the two sides may pad rows differently: a picture 100 wide copies
    // 400 bytes per row, whatever the line sizes are.
    av_image_copy_plane(frame->data[0], frame->linesize[0], image.constBits(),
                        static_cast<int>(image.bytesPerLine()), image.width() * 4, image.height());
    // Times count in steps of one frame: at 25 frames per second, 50 means two seconds.
    frame->pts = pts;
    return frame;
}

}  // namespace

// The FFmpeg side of one clip: the muxer writing into a QSaveFile, the encoder and, for a GIF,
// the palette filters. Lives on the worker thread only.
class FfmpegWriter final : public AnimationWriter {
public:
    // Does no work that can fail; open() does that, so errors can be reported through error().
    FfmpegWriter(const AnimationSettings& settings, AnimationFormat format)
        : m_settings(settings), m_format(format), m_file(settings.path) {}

    ~FfmpegWriter() override {
        if (m_output) {
            // avformat_free_context does not free an IO context the caller supplied, so it goes
            // first. Its buffer is taken from the context because FFmpeg may have replaced the one
            // handed over.
            if (m_output->pb) {
                av_freep(&m_output->pb->buffer);
                avio_context_free(&m_output->pb);
            }
            avformat_free_context(m_output);
        }
        av_free(m_ioBuffer);
        // Without commit the temporary file goes and the target stays as it was.
        m_file.cancelWriting();
    }

    QString error() const override { return m_error; }

    // Builds the chain from the file upwards: file, muxer, IO context, encoder, stream, header,
    // and for MP4 the colour conversion. After a failure the parts already made stay for the
    // destructor to release.
    bool open() override {
        if (!m_file.open(QIODevice::WriteOnly)) return fail(m_file.errorString());
        const bool gif = m_format == AnimationFormat::gif;
        // The format is named outright, as there is no file name to derive it from: output goes
        // through the callbacks.
        if (avformat_alloc_output_context2(&m_output, nullptr, gif ? "gif" : "mp4", nullptr) < 0)
            return fail(QStringLiteral("no muxer"));
        constexpr int kIoBuffer = 1 << 16;
        m_ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
        // The 1 makes the context writable, and there is no read callback. It keeps this as its
        // opaque pointer, so the writer must stay at one address while the context lives.
        m_output->pb = avio_alloc_context(m_ioBuffer, kIoBuffer, 1, this, nullptr,
                                          &FfmpegWriter::writePacket, &FfmpegWriter::seek);
        m_ioBuffer = nullptr;  // the IO context owns it now
        if (!m_output->pb) return fail(QStringLiteral("no output context"));

        const AVCodec* codec =
            gif ? avcodec_find_encoder(AV_CODEC_ID_GIF) : avcodec_find_encoder_by_name("libx264");
        // For MP4, libx264 is preferred by name, with whatever H.264 encoder FFmpeg has as the
        // second choice.
        if (!gif && !codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!codec)
            return fail(
                QStringLiteral("no encoder for %1").arg(QLatin1String(gif ? "GIF" : "H.264")));
        m_codec.reset(avcodec_alloc_context3(codec));
        m_codec->width = m_settings.size.width();
        m_codec->height = m_settings.size.height();
        // One tick is one frame, so the frame number from m_pts serves directly as the time stamp.
        m_codec->time_base = AVRational{1, m_settings.framesPerSecond};
        m_codec->framerate = AVRational{m_settings.framesPerSecond, 1};
        // Must match what the encoder is fed: palette pictures from the filters, or YUV 4:2:0 from
        // the conversion. The latter shares colour between pixel pairs in both directions, and
        // libx264 therefore needs an even width and height.
        m_codec->pix_fmt = gif ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_YUV420P;
        // MP4 keeps the codec's headers once for the whole file and not in the stream. The flag
        // takes effect when the encoder is opened, so it has to be set before that.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (!gif) {
            // Flat colours and thin lines: the animation tuning keeps them sharp.
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set(&options, "tune", "animation", 0);
            av_dict_set(&options, "crf", "20", 0);
        }
        const int opened = avcodec_open2(m_codec.get(), codec, &options);
        // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on
        // success and failure alike.
        av_dict_free(&options);
        if (opened < 0) return fail(avError(opened));

        m_stream = avformat_new_stream(m_output, nullptr);
        if (!m_stream) return fail(QStringLiteral("no stream"));
        // This is a wish: writing the header may pick another time base, which is why encode
        // rescales each packet.
        m_stream->time_base = m_codec->time_base;
        // Comes after the encoder is opened, because opening fills in the header data that the
        // muxer needs.
        avcodec_parameters_from_context(m_stream->codecpar, m_codec.get());
        AVDictionary* muxing = nullptr;
        if (gif) av_dict_set(&muxing, "loop", "0", 0);  // loop for ever
        const int header = avformat_write_header(m_output, &muxing);
        av_dict_free(&muxing);
        if (header < 0) return fail(avError(header));
        m_packet.reset(av_packet_alloc());
        if (!gif) {
            // Source and target have the same size, so this converts colours only. A GIF needs
            // none, as its palette filters do the conversion.
            m_scale.reset(sws_getContext(m_codec->width, m_codec->height, AV_PIX_FMT_RGB32,
                                         m_codec->width, m_codec->height, AV_PIX_FMT_YUV420P,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr));
            if (!m_scale) return fail(QStringLiteral("no colour conversion"));
        }
        return true;
    }

    // Encodes the next frame of the clip.
    bool add(const QImage& picture) override {
        // A picture of another size is stretched to the clip's size, without keeping its
        // proportions; the encoder's size is fixed once opened.
        QImage image =
            picture.size() == m_settings.size
                ? picture
                : picture.scaled(m_settings.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // rgbFrame counts on four bytes per pixel in this layout.
        image = image.convertToFormat(QImage::Format_RGB32);
        // Each picture takes the next number, so the order of calls is the order of the clip.
        Frame frame = rgbFrame(image, m_pts++);
        if (!frame) return fail(QStringLiteral("out of memory"));
        if (m_format == AnimationFormat::gif) return addGif(std::move(frame));
        Frame yuv(av_frame_alloc());
        yuv->format = AV_PIX_FMT_YUV420P;
        yuv->width = m_codec->width;
        yuv->height = m_codec->height;
        if (av_frame_get_buffer(yuv.get(), 0) < 0) return fail(QStringLiteral("out of memory"));
        sws_scale(m_scale.get(), frame->data, frame->linesize, 0, frame->height, yuv->data,
                  yuv->linesize);
        // The converted frame is a new one and has no time stamp until it is given one.
        yuv->pts = frame->pts;
        return encode(yuv.get());
    }

    // Flushes the filters and the encoder, writes the trailer and puts the file in place.
    bool close() override {
        // A null frame marks the end of the input, so the filters hand out what they still hold. A
        // clip without any frame never built the filters and skips this.
        if (m_format == AnimationFormat::gif && m_palette) {
            if (av_buffersrc_add_frame(m_frames, nullptr) < 0 || !drainFilters()) return false;
        }
        // A null frame puts the encoder into draining; its held-back packets must be written
        // before the trailer closes the clip.
        if (!encode(nullptr)) return false;
        const int trailer = av_write_trailer(m_output);
        if (trailer < 0) return fail(avError(trailer));
        // Pushes the last buffered bytes through writePacket, so that a failed write is known
        // before the file is committed.
        avio_flush(m_output->pb);
        if (m_writeFailed) return fail(m_file.errorString());
        // As for documents: commit() alone may report success after a short final write.
        if (!m_file.flush() || !m_file.commit()) return fail(m_file.errorString());
        return true;
    }

private:
    // Keeps the first message, since later errors are often just consequences of it. Returns false
    // so that callers can report and leave in one statement.
    bool fail(const QString& message) {
        if (m_error.isEmpty()) m_error = message;
        return false;
    }

    // FFmpeg 5 hands the buffer over without const.
    static int writePacket(void* opaque, uint8_t* data, int size) {
        auto* self = static_cast<FfmpegWriter*>(opaque);
        // A short write counts as a failure. The flag lets encode and close report the file's own
        // error text in place of FFmpeg's general one.
        if (self->m_file.write(reinterpret_cast<const char*>(data), size) != size) {
            self->m_writeFailed = true;
            return AVERROR(EIO);
        }
        return size;
    }

    // The MP4 muxer goes back to fill in sizes it learns only later, so the output has to be
    // seekable.
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        QSaveFile& file = static_cast<FfmpegWriter*>(opaque)->m_file;
        const int64_t size = file.size();
        // With this flag FFmpeg asks for the size and wants no move.
        if (whence & AVSEEK_SIZE) return size;
        // An offset from the start is used as it is; the force bit is masked out before comparing.
        // From the end, a size of 1000 and an offset of -100 lead to 900.
        int64_t to = offset;
        if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) to = file.pos() + offset;
        if ((whence & ~AVSEEK_FORCE) == SEEK_END) to = size + offset;
        return file.seek(to) ? to : AVERROR(EIO);
    }

    // Sends one frame, or null to drain, then writes each packet that is ready. One frame may
    // yield no packet or several, so the loop runs until the encoder wants more input or has
    // reached its end; both count as success.
    bool encode(AVFrame* frame) {
        int sent = avcodec_send_frame(m_codec.get(), frame);
        if (sent < 0) return fail(avError(sent));
        for (;;) {
            const int got = avcodec_receive_packet(m_codec.get(), m_packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return fail(avError(got));
            // Every frame lasts one step. Encoders that keep frames back may leave the duration
            // open, and the MP4 muxer would then end the clip where its last frame begins.
            if (m_packet->duration <= 0) m_packet->duration = 1;
            // Converts frame counts to the stream's units: at 25 frames per second and a stream
            // base of 1/12800, time stamp 3 becomes 1536.
            av_packet_rescale_ts(m_packet.get(), m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            // Takes over the packet's data and leaves it blank, so the same m_packet serves the
            // next round.
            const int written = av_interleaved_write_frame(m_output, m_packet.get());
            if (written < 0) return fail(m_writeFailed ? m_file.errorString() : avError(written));
        }
    }

    // A GIF keeps one palette for the whole clip, made by palettegen from the first frame: every
    // colour of a play (field, players, routes, ball, header) is on the field when it starts,
    // and one palette keeps the colours from flickering between frames.
    bool addGif(Frame frame) {
        // The filters are built when the first frame arrives, because the palette is computed from
        // its pixels.
        if (!m_palette && !makeFilters(*frame)) return false;
        // The filter takes over the frame's data; the unique_ptr then frees just the emptied
        // frame.
        if (av_buffersrc_add_frame(m_frames, frame.get()) < 0)
            return fail(QStringLiteral("the palette filter refused a frame"));
        return drainFilters();
    }

    // Builds a graph with two sources, clip frames and palette, that meet in paletteuse and end in
    // one sink. The graph owns the filters, so the raw pointers to them hold as long as m_graph
    // does.
    bool makeFilters(const AVFrame& first) {
        Frame palette = makePalette(first);
        if (!palette) return fail(QStringLiteral("no palette"));
        m_graph.reset(avfilter_graph_alloc());
        const QString args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/%4")
                                 .arg(first.width)
                                 .arg(first.height)
                                 .arg(static_cast<int>(AV_PIX_FMT_RGB32))
                                 .arg(m_settings.framesPerSecond);
        // 16 x 16 gives 256 entries, the same number makePalette asks for.
        const QString paletteArgs = QStringLiteral("video_size=16x16:pix_fmt=%1:time_base=1/%2")
                                        .arg(static_cast<int>(AV_PIX_FMT_RGB32))
                                        .arg(m_settings.framesPerSecond);
        AVFilterContext* use = nullptr;
        // The order matters: all filters are created, then linked, then the graph is configured.
        // The chain stops at the first step that fails. Pad 0 of paletteuse takes the pictures and
        // pad 1 the palette.
        if (avfilter_graph_create_filter(&m_frames, avfilter_get_by_name("buffer"), "frames",
                                         args.toLatin1().constData(), nullptr, m_graph.get()) < 0 ||
            avfilter_graph_create_filter(&m_palette, avfilter_get_by_name("buffer"), "palette",
                                         paletteArgs.toLatin1().constData(), nullptr,
                                         m_graph.get()) < 0 ||
            avfilter_graph_create_filter(&use, avfilter_get_by_name("paletteuse"), "use",
                                         "dither=bayer:bayer_scale=4:diff_mode=rectangle", nullptr,
                                         m_graph.get()) < 0 ||
            avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out",
                                         nullptr, nullptr, m_graph.get()) < 0 ||
            avfilter_link(m_frames, 0, use, 0) < 0 || avfilter_link(m_palette, 0, use, 1) < 0 ||
            avfilter_link(use, 0, m_sink, 0) < 0 ||
            avfilter_graph_config(m_graph.get(), nullptr) < 0)
            return fail(QStringLiteral("no palette filters"));
        palette->pts = 0;
        // The null frame tells the filter that no other palette will follow, so this one holds for
        // the rest of the clip.
        if (av_buffersrc_add_frame(m_palette, palette.get()) < 0 ||
            av_buffersrc_add_frame(m_palette, nullptr) < 0)
            return fail(QStringLiteral("the palette was refused"));
        return true;
    }

    // palettegen over one frame: the 16 × 16 palette picture.
    Frame makePalette(const AVFrame& first) {
        // A graph of its own, freed on return; the palette frame keeps its own reference to its
        // pixels and outlives it.
        std::unique_ptr<AVFilterGraph, GraphFree> graph(avfilter_graph_alloc());
        AVFilterContext* source = nullptr;
        AVFilterContext* sink = nullptr;
        const QString args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/%4")
                                 .arg(first.width)
                                 .arg(first.height)
                                 .arg(static_cast<int>(AV_PIX_FMT_RGB32))
                                 .arg(m_settings.framesPerSecond);
        // The names are seen from the graph around the parsed text: outputs is the source's open
        // end that feeds palettegen, and inputs is the sink's end that receives its result.
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        bool made =
            avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in",
                                         args.toLatin1().constData(), nullptr, graph.get()) >= 0 &&
            avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                         nullptr, graph.get()) >= 0;
        if (made) {
            outputs->name = av_strdup("in");
            outputs->filter_ctx = source;
            inputs->name = av_strdup("out");
            inputs->filter_ctx = sink;
            made = avfilter_graph_parse_ptr(graph.get(), "palettegen=max_colors=256", &inputs,
                                            &outputs, nullptr) >= 0 &&
                   avfilter_graph_config(graph.get(), nullptr) >= 0;
        }
        // Parsing may use up or replace these lists, so whatever is left is freed here, whether it
        // succeeded or not.
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (!made) return nullptr;
        // Adding a frame to a source takes its data away, and addGif still needs the first frame
        // as picture one. The clone shares the pixels but has a reference of its own to give up.
        Frame copy(av_frame_clone(&first));
        // palettegen gives out its palette when its input ends, so the null frame has to follow
        // before the sink is read.
        if (av_buffersrc_add_frame(source, copy.get()) < 0 ||
            av_buffersrc_add_frame(source, nullptr) < 0)
            return nullptr;
        Frame palette(av_frame_alloc());
        if (av_buffersink_get_frame(sink, palette.get()) < 0) return nullptr;
        return palette;
    }

    // Passes each finished picture on to the encoder until the filters want more input or, after
    // close has ended them, have nothing left. Neither is an error.
    bool drainFilters() {
        for (;;) {
            Frame out(av_frame_alloc());
            const int got = av_buffersink_get_frame(m_sink, out.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return fail(avError(got));
            // Clears any frame type the filters passed along, leaving the choice to the encoder.
            out->pict_type = AV_PICTURE_TYPE_NONE;
            if (!encode(out.get())) return false;
        }
    }

    AnimationSettings m_settings;
    AnimationFormat m_format;
    QSaveFile m_file;
    bool m_writeFailed = false;
    QString m_error;
    AVFormatContext* m_output = nullptr;
    // Holds the buffer just between its allocation and the handover to the IO context; null
    // otherwise.
    unsigned char* m_ioBuffer = nullptr;
    // Belongs to m_output and is freed with it.
    AVStream* m_stream = nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> m_codec;
    std::unique_ptr<AVPacket, PacketFree> m_packet;
    std::unique_ptr<SwsContext, ScaleFree> m_scale;
    std::unique_ptr<AVFilterGraph, GraphFree> m_graph;
    AVFilterContext* m_frames = nullptr;
    // Also tells whether the filters were built: addGif and close both test it for null.
    AVFilterContext* m_palette = nullptr;
    AVFilterContext* m_sink = nullptr;
    // Number of the next frame, and so its time stamp in units of one frame.
    int64_t m_pts = 0;
};

}  // namespace platform

// C linkage keeps the exported name plain, so a module loaded at run time can be asked for it by
// that name. The writer is made with new and passes to the caller, who must delete it.
extern "C" Q_DECL_EXPORT platform::AnimationWriter* vantrelCreateAnimationWriter(
    const platform::AnimationSettings& settings, platform::AnimationFormat format) {
    // FFmpeg's libraries report errors only; the result carries what went wrong.
    static std::once_flag quiet;
    // The log level is global to FFmpeg in the process, so it is set once, even if several threads
    // create writers at the same time.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    return new platform::FfmpegWriter(settings, format);
}
