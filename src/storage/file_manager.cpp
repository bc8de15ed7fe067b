/*
 * Moves, deletes and creates files under the documents root and stores each setting as a small
 * text file in "settings". The launch clean-up and loadValue share moveIntoSettings, so a setting
 * still lying in the root reaches "settings" either at the clean-up, if it is on the oldFiles
 * list, or when it is read. The legacy playbook queries keep no state: they pass a fresh directory
 * listing to the migration code.
 */
#include "storage/file_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "migration/legacy_work_list.h"
#include "shell/debug.h"
#include "shell/whole_file.h"

FileManager::FileManager(const AppConfig& config)
    : m_root(config.documentsDirectory), m_files(config.documentFiles) {}

void FileManager::moveIntoSettings(const QString& name) {
    // The copy is written beside the target and replaces it only once complete, so a failed
    // copy leaves both files as they were; the move is tried again later.
    QFile source(path(name));
    QString error;
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
    } else {
        const QByteArray bytes = source.readAll();
        source.close();
        if (source.error() != QFileDevice::NoError)
            error = source.errorString();
        else if (whole_file::write(path(QStringLiteral("settings/") + name), bytes, &error))
            QFile::remove(path(name));
    }
    if (!error.isEmpty())
        debug::consolePrint(QStringLiteral("(W) Can't move ") + name +
                            QStringLiteral(" into settings: ") + error);
}

void FileManager::cleanupDocumentsDirectory() {
    QDir root(m_root);
    for (const QString& name : m_files.tempFiles)
        if (QFileInfo(path(name)).isFile()) QFile::remove(path(name));
    for (const QString& name : m_files.oldFiles) {
        if (!QFileInfo(path(QStringLiteral("settings"))).isDir() &&
            !root.mkdir(QStringLiteral("settings")))
            debug::consolePrint(QStringLiteral("Error: can't create directory ") +
                                path(QStringLiteral("settings")));
        if (QFileInfo(path(name)).isFile()) moveIntoSettings(name);
    }
    // Runs after the old files have moved, so a name on both lists is moved and then removed.
    for (const QString& name : m_files.deprecated)
        QFile::remove(path(QStringLiteral("settings/") + name));
    // These names begin with a dot, so on Unix systems the listing finds them only with
    // QDir::Hidden.
    for (const QString& name :
         root.entryList({downloadPattern()}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(path(name));
}

void FileManager::createDefaultDirectories() {
    QDir root(m_root);
    for (const char* name : {"invalid", "settings"}) {
        const QString dir = QString::fromLatin1(name);
        if (!QFileInfo(path(dir)).isDir()) root.mkdir(dir);
    }
}

bool FileManager::hasSqlitePlaybooks() const {
    return !getSqlitePlaybooksList().isEmpty();
}

QStringList FileManager::getSqlitePlaybooksList() const {
    return migration::legacyPlaybooks(
        QDir(m_root).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Only booleans keep their type: the number 2.5 is written as "2.5" and loadValue returns it as
// text, while a text "true" comes back as a boolean.
void FileManager::saveValue(const QString& key, const Json& value, bool root) {
    QString text;
    if (value.is_boolean())
        text = value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value.is_number())
        text = QString::number(value.get<double>(), 'g', 14);
    else
        text = jsonutil::toQString(value);
    whole_file::write(root ? path(key) : path(QStringLiteral("settings/") + key), text.toUtf8());
}

std::optional<Json> FileManager::loadValue(const QString& key) {
    // A root copy replaces the one in "settings" before the read; if the move fails, the value
    // comes from whatever "settings" already holds.
    if (QFileInfo(path(QStringLiteral("settings"))).isDir() && QFileInfo(path(key)).isFile())
        moveIntoSettings(key);
    QFile file(path(QStringLiteral("settings/") + key));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    if (text == QStringLiteral("true")) return Json(true);
    if (text == QStringLiteral("false")) return Json(false);
    return Json(text.toStdString());
}
