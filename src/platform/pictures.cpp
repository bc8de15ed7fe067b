#include "platform/pictures.h"

#include <cmath>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>
#include <QResource>
#include <QtConcurrent/QtConcurrentRun>

#include "shell/debug.h"

#ifndef VANTREL_IMAGES_RCC
#define VANTREL_IMAGES_RCC ""
#endif

namespace platform {

namespace {
const QString kFontFamily = QStringLiteral("DejaVu Sans");

// The registration of the bundled fonts, started by registerResources.
QFuture<void>& fontsRegistered() {
    static QFuture<void> future;
    return future;
}
}  // namespace

Pictures::~Pictures() {
    for (auto& [path, decoding] : m_pending) decoding.waitForFinished();
}

QString Pictures::resolve(const QString& path) const {
    const QString base = path.startsWith(QLatin1String(":/")) ? path : m_root + path;
    if (m_scale >= kDoubleResolutionScale) {
        const QFileInfo info(base);
        const QString suffix = info.suffix();
        const QString twin =
            base.left(base.size() - suffix.size() - 1) + QStringLiteral("@2x.") + suffix;
        if (!suffix.isEmpty() && QFile::exists(twin)) return twin;
    }
    return base;
}

QPixmap Pictures::load(const QString& path) {
    const QString resolved = resolve(path);
    if (auto it = m_cache.find(resolved); it != m_cache.end()) return it->second;
    QPixmap pixmap;
    if (auto it = m_pending.find(resolved); it != m_pending.end()) {
        QImage image = it->second.result();
        m_pending.erase(it);
        // The same conversion a pixmap read from the file makes.
        if (!image.isNull()) pixmap = QPixmap::fromImage(std::move(image));
    } else {
        pixmap.load(resolved);
    }
    if (pixmap.isNull()) {
        if (!m_reportedMissing.contains(path)) {
            m_reportedMissing.insert(path);
            debug::consolePrint(QStringLiteral("(W) Missing picture: ") + path);
        }
        return {};
    }
    m_cache.emplace(resolved, pixmap);
    return pixmap;
}

void Pictures::preload(const QStringList& paths) {
    for (const QString& path : paths) {
        const QString resolved = resolve(path);
        if (m_cache.contains(resolved) || m_pending.contains(resolved)) continue;
        m_pending.emplace(resolved,
                          QtConcurrent::run([resolved] { return QImageReader(resolved).read(); }));
    }
}

void Pictures::setContentScale(double scale) {
    if (scale <= 0) return;
    // Decodings started for the other resolution would never be asked for.
    if ((scale >= kDoubleResolutionScale) != (m_scale >= kDoubleResolutionScale)) m_pending.clear();
    m_scale = scale;
}

qint64 Pictures::textureBytes() const {
    qint64 bytes = 0;
    for (const auto& entry : m_cache) {
        const QPixmap& pixmap = entry.second;
        bytes += static_cast<qint64>(pixmap.width()) * pixmap.height() * (pixmap.depth() / 8);
    }
    return bytes;
}

void Pictures::paintPlaceholder(QPainter* painter, const QRectF& rect) {
    painter->save();
    painter->setPen(QPen(QColor(90, 90, 90), 1));
    painter->setBrush(QColor(170, 170, 170));
    painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

QPixmap Pictures::tinted(const QPixmap& pixmap, const QColor& tint) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(image.rect(), QColor(tint.red(), tint.green(), tint.blue()));
    // Multiply paints transparent parts too; keep the picture's own shape.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawPixmap(0, 0, pixmap);
    painter.end();
    return QPixmap::fromImage(image);
}

void Pictures::waitForFonts() {
    fontsRegistered().waitForFinished();
}

QFont Pictures::systemFont(double pixelSize, bool bold) {
    waitForFonts();
    QFont font(kFontFamily);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void Pictures::registerResources() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The font database is safe to use from any thread; whoever needs the fonts waits.
    fontsRegistered() = QtConcurrent::run([] {
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
    });
    // The registration uses the application's font database: it must end before that goes.
    qAddPostRoutine(waitForFonts);
    // The pictures come as one resource file built with the app: next to the program first,
    // then where this build wrote it.
    const QStringList candidates = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/vantrel-images.rcc"),
        QStringLiteral(VANTREL_IMAGES_RCC)};
    for (const QString& file : candidates) {
        if (!file.isEmpty() && QFile::exists(file) && QResource::registerResource(file)) return;
    }
    debug::consolePrint(QStringLiteral("(W) Missing picture resources: vantrel-images.rcc"));
}

}  // namespace platform
