#include "sync/confirmed_copies.h"

#include <filesystem>
#include <QDir>
#include <QFile>

#include "document/document_shape.h"

namespace confirmed_copies {
namespace {

QString pathOf(const QString& documentsDirectory, qint64 networkId) {
    return QDir(documentsDirectory)
        .filePath(QStringLiteral("settings/network/%1.json").arg(networkId));
}

}  // namespace

bool keepSaved(const QString& documentsDirectory, qint64 networkId, const QString& savedPath) {
    if (networkId <= 0) return false;
    QDir(documentsDirectory).mkpath(QStringLiteral("settings/network"));
    const QString target = pathOf(documentsDirectory, networkId);
    QFile::remove(target);
    std::error_code error;
    std::filesystem::create_hard_link(savedPath.toStdString(), target.toStdString(), error);
    return !error || QFile::copy(savedPath, target);
}

std::optional<Json> load(const QString& documentsDirectory, qint64 networkId) {
    QFile file(pathOf(documentsDirectory, networkId));
    if (networkId <= 0 || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    std::optional<Json> data = document::parseJson(bytes);
    if (!data || !data->is_object()) return std::nullopt;
    return data;
}

bool exists(const QString& documentsDirectory, qint64 networkId) {
    return networkId > 0 && QFile::exists(pathOf(documentsDirectory, networkId));
}

bool isFile(const QString& documentsDirectory, qint64 networkId, const QString& path) {
    if (networkId <= 0) return false;
    std::error_code error;
    return std::filesystem::equivalent(pathOf(documentsDirectory, networkId).toStdString(),
                                       path.toStdString(), error) &&
           !error;
}

void remove(const QString& documentsDirectory, qint64 networkId) {
    QFile::remove(pathOf(documentsDirectory, networkId));
}

}  // namespace confirmed_copies
