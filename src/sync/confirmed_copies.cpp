/*
 * Keeps, for each positive networkId, a copy of a saved document under settings/network, with two
 * optional companions: a list of merges made since and a list of sent uploads. keepSaved() starts
 * a new copy and discards both companions. keepMerged() appends to the merges without rewriting
 * the copy, and load() replays them over it to get the current content. A recorded merge also
 * clears the sent list, which keepSent() fills and sent() reads.
 */
#include "sync/confirmed_copies.h"

#include <cstdio>
#include <filesystem>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "document/change_set.h"
#include "document/document_shape.h"
#include "shell/whole_file.h"

namespace confirmed_copies {
namespace {

// For networkId 42 the default gives settings/network/42.json, and the suffix .sent.json gives
// 42.sent.json. The id is not checked here.
QString pathOf(const QString& documentsDirectory, qint64 networkId, const char* suffix = ".json") {
    return QDir(documentsDirectory)
        .filePath(QStringLiteral("settings/network/%1").arg(networkId) +
                  QString::fromLatin1(suffix));
}

Json merges(const QString& documentsDirectory, qint64 networkId) {
    QFile file(pathOf(documentsDirectory, networkId, ".merged.json"));
    if (!file.open(QIODevice::ReadOnly)) return Json::array();
    std::optional<Json> recorded = document::parseJson(file.readAll());
    return recorded && recorded->is_array() ? std::move(*recorded) : Json::array();
}

}  // namespace

bool keepSaved(const QString& documentsDirectory, qint64 networkId, const QString& savedPath) {
    if (networkId <= 0) return false;
    QDir(documentsDirectory).mkpath(QStringLiteral("settings/network"));
    const QString target = pathOf(documentsDirectory, networkId);
    // The old copy must go first, since neither creating a hard link nor QFile::copy replaces an
    // existing file. Its companions go too, because they describe changes relative to that old
    // copy.
    QFile::remove(target);
    QFile::remove(pathOf(documentsDirectory, networkId, ".sent.json"));
    QFile::remove(pathOf(documentsDirectory, networkId, ".merged.json"));
    std::error_code error;
    // A link avoids duplicating the data, with a real copy as the fallback where linking fails.
    // While linked, both names share one content: replacing savedPath by a rename leaves the copy
    // intact, but writing into it in place would change the copy.
    std::filesystem::create_hard_link(savedPath.toStdString(), target.toStdString(), error);
    return !error || QFile::copy(savedPath, target);
}

std::optional<Json> load(const QString& documentsDirectory, qint64 networkId) {
    QFile file(pathOf(documentsDirectory, networkId));
    if (networkId <= 0 || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    std::optional<Json> data = document::parseJson(bytes);
    if (!data || !data->is_object()) return std::nullopt;
    // Unreadable records leave the copy older than the service's: the edits they stood for are
    // then found again and sent once more, which merges to the same result.
    for (const Json& merge : merges(documentsDirectory, networkId)) {
        // Stops instead of skipping, so that later merges are not applied over a gap.
        if (!merge.is_object()) break;
        const auto content = merge.find("changes");
        const auto fields = merge.find("fields");
        if (content == merge.end() || fields == merge.end() || !fields->is_object()) break;
        *data = change_set::mergeStored(std::move(*data), *content);
        // Fields are laid over the merged content last, so they win for any top-level key both
        // contain.
        for (const auto& [key, value] : fields->items()) (*data)[key] = value;
    }
    return data;
}

// On every false return the earlier merges and the sent list are still in place, because both
// change only once the new file is completely written.
bool keepMerged(const QString& documentsDirectory, qint64 networkId, const Json& content,
                const Json& fields) {
    if (!exists(documentsDirectory, networkId)) return false;
    Json recorded = merges(documentsDirectory, networkId);
    // Limits how many merges load() has to replay; a full list is refused until keepSaved() starts
    // a new copy.
    if (recorded.size() >= std::size_t(maxMerges)) return false;
    recorded.push_back({{"changes", content}, {"fields", fields}});
    // Replaced by a rename but not synced to the disk: records lost in a crash leave the copy
    // older than the service's, and what they stood for is sent again and merges the same
    // (they add no records). The sent change sets they confirm were synced.
    const QString path = pathOf(documentsDirectory, networkId, ".merged.json");
    QFile next(path + QStringLiteral(".new"));
    const QByteArray text = QByteArray::fromStdString(recorded.dump());
    if (!next.open(QIODevice::WriteOnly | QIODevice::Truncate) || next.write(text) != text.size() ||
        !next.flush()) {
        next.remove();
        return false;
    }
    next.close();
    // QFile::rename refuses an existing target, whereas std::rename replaces it on POSIX systems.
    // The new file lies in the same directory, so the rename does not cross file systems.
    if (std::rename(QFile::encodeName(next.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        next.remove();
        return false;
    }
    QFile::remove(pathOf(documentsDirectory, networkId, ".sent.json"));
    return true;
}

bool exists(const QString& documentsDirectory, qint64 networkId) {
    return networkId > 0 && QFile::exists(pathOf(documentsDirectory, networkId));
}

// With merges recorded, the copy alone is no longer the current content, so no file matches. A
// copy made by the fallback in keepSaved() is a separate file and gives false even when the bytes
// are equal.
bool isFile(const QString& documentsDirectory, qint64 networkId, const QString& path) {
    if (networkId <= 0 || QFile::exists(pathOf(documentsDirectory, networkId, ".merged.json")))
        return false;
    std::error_code error;
    return std::filesystem::equivalent(pathOf(documentsDirectory, networkId).toStdString(),
                                       path.toStdString(), error) &&
           !error;
}

void remove(const QString& documentsDirectory, qint64 networkId) {
    QFile::remove(pathOf(documentsDirectory, networkId));
    QFile::remove(pathOf(documentsDirectory, networkId, ".sent.json"));
    QFile::remove(pathOf(documentsDirectory, networkId, ".merged.json"));
}

Json sent(const QString& documentsDirectory, qint64 networkId) {
    QFile file(pathOf(documentsDirectory, networkId, ".sent.json"));
    if (networkId <= 0 || !file.open(QIODevice::ReadOnly)) return Json::array();
    std::optional<Json> uploads = document::parseJson(file.readAll());
    return uploads && uploads->is_array() ? *uploads : Json::array();
}

// Replaces the whole recorded list, so pass the complete list and not only the newest upload.
bool keepSent(const QString& documentsDirectory, qint64 networkId, const Json& uploads) {
    if (networkId <= 0) return false;
    QDir(documentsDirectory).mkpath(QStringLiteral("settings/network"));
    return whole_file::write(pathOf(documentsDirectory, networkId, ".sent.json"),
                             QByteArray::fromStdString(uploads.dump()));
}

// The same id, updatedAt and changes give the same 64 hex digits, so a repeated upload gets the
// same identifier. The newlines keep the parts apart: without them, 1 followed by 23 would hash
// like 12 followed by 3.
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
