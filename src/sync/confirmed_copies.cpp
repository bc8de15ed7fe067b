#include "sync/confirmed_copies.h"

#include <filesystem>
#include <QCryptographicHash>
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

void remove(const QString& documentsDirectory, qint64 networkId) {
    QFile::remove(pathOf(documentsDirectory, networkId));
}

QString uploadId(qint64 networkId, const Json& confirmed, const Json& changes) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(networkId) + '\n');
    hash.addData(
        QByteArray::fromStdString(jsonutil::scalarText(confirmed, "updatedAt").toStdString()) +
        '\n');
    hash.addData(QByteArray::fromStdString(changes.dump()));
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace confirmed_copies
