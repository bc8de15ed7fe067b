#include "sync/confirmed_copies.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace confirmed_copies {
namespace {

QString pathOf(const QString& documentsDirectory, qint64 networkId) {
    return QDir(documentsDirectory)
        .filePath(QStringLiteral("settings/network/%1.json").arg(networkId));
}

}  // namespace

bool save(const QString& documentsDirectory, qint64 networkId, const Json& data) {
    if (networkId <= 0) return false;
    QDir(documentsDirectory).mkpath(QStringLiteral("settings/network"));
    QSaveFile file(pathOf(documentsDirectory, networkId));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const std::string text = data.dump();
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
}

std::optional<Json> load(const QString& documentsDirectory, qint64 networkId) {
    QFile file(pathOf(documentsDirectory, networkId));
    if (networkId <= 0 || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    Json data = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!data.is_object()) return std::nullopt;
    return data;
}

void remove(const QString& documentsDirectory, qint64 networkId) {
    QFile::remove(pathOf(documentsDirectory, networkId));
}

}  // namespace confirmed_copies
