// Looks up the app's pictures under "images/" in its resources and keeps them loaded.
// Owns the loaded pixmaps; a missing picture is logged once and drawn as a placeholder.
#pragma once

#include <map>
#include <QFont>
#include <QPixmap>
#include <QSet>
#include <QString>

class QPainter;

namespace platform {

class Pictures {
public:
    // The "@2x" twin is taken when the content is scaled by this factor or more.
    static constexpr double kDoubleResolutionScale = 2.0;

    // Loads a picture by its resource path ("images/ui/windows/message.png"); null if missing.
    QPixmap load(const QString& path);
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

    // The app's system font (DejaVu Sans, bundled) at a pixel size.
    static QFont systemFont(double pixelSize, bool bold = false);
    // Registers the bundled fonts and the pictures' resource file; safe to call again.
    static void registerResources();

private:
    double m_scale = 1.0;
    QString m_root = QStringLiteral(":/");
    std::map<QString, QPixmap> m_cache;
    QSet<QString> m_reportedMissing;
};

}  // namespace platform
