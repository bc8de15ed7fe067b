/*
 * Picks the legacy files to convert and finds free names for what is written. The work list is the
 * playbooks in listing order with the session database last. Both name searches fold the taken
 * names once and then count up from 1 until a candidate is free, so they touch no disk and depend
 * only on the set passed in.
 */
#include "migration/legacy_work_list.h"

#include "document/file_key.h"

namespace migration {

namespace {
// Position of the final extension's dot in the last path component, or -1.
qsizetype extensionDot(const QString& entry) {
    // A missing slash gives -1, so a dot at position 0 still counts: ".vpb" gives 0, while "a.b/c"
    // gives -1 because its dot lies before the slash.
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? dot : -1;
}

// Tablets often keep documents on case-insensitive file systems, where "week_1.json" is the
// file "Week_1.json": names are compared without letter case.
QSet<QString> folded(const QSet<QString>& names) {
    QSet<QString> result;
    for (const QString& name : names) result.insert(name.toCaseFolded());
    return result;
}
}  // namespace

QString sessionDatabase() {
    return QStringLiteral("settings/session.db");
}
QString sessionDocument() {
    return QStringLiteral("settings/session.json");
}

QStringList legacyPlaybooks(const QStringList& rootEntries) {
    QStringList names;
    for (const QString& entry : rootEntries) {
        if (entry.endsWith(QLatin1String(".vpb"))) names << entry;
    }
    return names;
}

QStringList workList(const QStringList& legacyPlaybookNames) {
    QStringList list = legacyPlaybookNames;
    list << sessionDatabase();
    return list;
}

QString fallbackDocumentName(const QString& entry) {
    QString name = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return name.isEmpty() ? QStringLiteral("myPlayBook") : name;
}

Target chooseTarget(const QString& documentName, const QSet<QString>& taken,
                    const std::function<bool(const Target&)>& isOwn) {
    const QSet<QString> takenFolded = folded(taken);
    Target target{documentName, document::fileKey(documentName) + QStringLiteral(".json")};
    // The number is added to the original name, not to the last candidate: "Week", "Week 1", "Week
    // 2". isOwn is asked only about names that are taken.
    for (int n = 1;
         takenFolded.contains(target.fileName.toCaseFolded()) && !(isOwn && isOwn(target)); ++n) {
        target.name = documentName + QLatin1Char(' ') + QString::number(n);
        target.fileName = document::fileKey(target.name) + QStringLiteral(".json");
    }
    return target;
}

QString invalidFileName(const QString& fileName, const QSet<QString>& taken) {
    const qsizetype dot = extensionDot(fileName);
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    const QSet<QString> takenFolded = folded(taken);
    QString name = fileName;
    // With "a.b.txt" taken, the stem "a.b" and the extension ".txt" give "a.b 1.txt".
    for (int n = 1; takenFolded.contains(name.toCaseFolded()); ++n) {
        name = stem + QLatin1Char(' ') + QString::number(n) + extension;
    }
    return name;
}

}  // namespace migration
