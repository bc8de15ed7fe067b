// Keeps the documents directory in order and reads and writes the one-value setting files.
#pragma once

#include <optional>
#include <QString>
#include <QStringList>

#include "shell/app_config.h"
#include "shell/json.h"

class FileManager {
public:
    // Works in config.documentsDirectory with the clean-up lists of config.documentFiles.
    explicit FileManager(const AppConfig& config);

    void cleanupDocumentsDirectory();
    void createDefaultDirectories();
    bool hasSqlitePlaybooks() const;
    QStringList getSqlitePlaybooksList() const;

    // Writes a boolean as "true"/"false", a number with up to 14 significant digits, a text
    // as it is; into "settings/<key>", or "<key>" in the root with `root`.
    void saveValue(const QString& key, const Json& value, bool root = false);
    // true, false, the stored text, or nothing when there is no such file.
    std::optional<Json> loadValue(const QString& key);

    const QString& documentsDirectory() const { return m_root; }
    // Downloads are written under these hidden names beside the documents and renamed into
    // place once whole; the clean-up at launch removes those a stopped run left behind.
    static QString downloadPattern() { return QStringLiteral(".download-*"); }
    QString downloadTemplate() const { return path(QStringLiteral(".download-XXXXXX")); }
    QString path(const QString& name) const { return m_root + QLatin1Char('/') + name; }

private:
    // Copies `name` from the root into "settings", replacing the file there only once the copy
    // is complete, and deletes the root file then.
    void moveIntoSettings(const QString& name);

    QString m_root;
    AppConfig::DocumentFiles m_files;
};
