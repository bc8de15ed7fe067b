// Looks up the app's pictures under "images/" in its resources and keeps them loaded.
// Owns the loaded pixmaps and the decodings it started ahead on worker threads; a missing
// picture is logged once and drawn as a placeholder.
#pragma once

#include <map>
#include <QFont>
#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QString>

class QPainter;

namespace platform {

class Pictures {
public:
    // The "@2x" twin is taken when the content is scaled by this factor or more.
    static constexpr double kDoubleResolutionScale = 2.0;

    Pictures() = default;
    // Waits for the decodings still running: they read the app's resources.
    ~Pictures();
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    // Loads a picture by its resource path ("images/ui/windows/message.png"); null if missing.
    QPixmap load(const QString& path);
    // Starts decoding pictures on worker threads, so that their load later only takes the
    // result (waiting for it if need be). For the first screen's pictures.
    void preload(const QStringList& paths);
    void setContentScale(double scale);
    // Where picture paths are looked up: the app's resources (":/") unless changed.
    void setRoot(const QString& root) { m_root = root; }
    double contentScale() const { return m_scale; }
    // Bytes of every picture loaded so far (the texture memory of the developer monitor).
    qint64 textureBytes() const;

    // The resource path used for `path` at the current scale ("…@2x.png" when it exists).
    QString resolve(const QString& path) const;

    static void paintPlaceholder(QPainter* painter, const QRectF& rect);
    static QPixmap tinted(const QPixmap& pixmap, const QColor& tint);

    // The app's system font (DejaVu Sans, bundled) at a pixel size; waits until the bundled
    // fonts are registered.
    static QFont systemFont(double pixelSize, bool bold = false);
    // Registers the pictures' resource file, and the bundled fonts on a worker thread (the
    // font database's first scan is slow and the first screen shows no text); safe to call
    // again.
    static void registerResources();
    // Waits until the bundled fonts are registered.
    static void waitForFonts();

private:
    double m_scale = 1.0;
    QString m_root = QStringLiteral(":/");
    std::map<QString, QPixmap> m_cache;
    std::map<QString, QFuture<QImage>> m_pending;  // by resolved path
    QSet<QString> m_reportedMissing;
};

}  // namespace platform
