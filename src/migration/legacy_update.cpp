#include "migration/legacy_update.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <utility>

#include "document/document_shape.h"
#include "migration/legacy_work_list.h"
#include "shell/debug.h"
#include "shell/whole_file.h"

namespace migration {

bool writeJsonAtomically(const QString& path, const Json& document, QString& error) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot create the directory of ") + path;
        return false;
    }
    const std::string text = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    return whole_file::write(path, QByteArray::fromStdString(text), &error);
}

LegacyUpdate::LegacyUpdate(QString documentsDirectory, QStringList workList,
                           LegacyRegistry* registry)
    : m_root(std::move(documentsDirectory)),
      m_workList(std::move(workList)),
      m_registry(registry) {}

void LegacyUpdate::runAll() {
    while (!atEnd()) step();
}

const EntryReport& LegacyUpdate::step() {
    if (!m_takenKnown) {
        // Files of the root and the registry's names; targets chosen later are added.
        const QStringList entries = QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
        m_taken = QSet<QString>(entries.begin(), entries.end());
        if (m_registry) m_taken.unite(m_registry->registeredFileNames());
        m_takenKnown = true;
    }
    EntryReport report;
    report.entry = m_workList.at(m_next++);
    const QString path = m_root + QLatin1Char('/') + report.entry;
    if (!QFileInfo::exists(path)) {
        report.status = EntryReport::Status::Missing;
        m_reports.push_back(std::move(report));
        return m_reports.back();
    }

    Conversion conversion = convertDatabase(path, fallbackDocumentName(report.entry));
    report.problems = conversion.problems;
    if (conversion.outcome == ConversionOutcome::Invalid) {
        debug::consolePrint(QStringLiteral("(W) Found invalid playbook ") + report.entry);
        report.status = EntryReport::Status::Invalid;
        setAside(report);
        m_reports.push_back(std::move(report));
        return m_reports.back();
    }

    const bool isSession = report.entry == sessionDatabase();
    Json& document = conversion.document;
    // Values the app could not read (a text where a position belongs, an id out of range)
    // are left out; the original stays recoverable like that of a partly read file.
    if (const QStringList repaired = document::repairShape(document); !repaired.isEmpty()) {
        report.problems << repaired;
        conversion.outcome = ConversionOutcome::Partial;
    }
    if (isSession) {
        report.jsonFileName = sessionDocument();
    } else {
        // A conversion stopped after it wrote this document (the app was killed before the
        // legacy file went) left it whole under its name: it is taken again, not copied
        // beside under a numbered name.
        const auto writtenBefore = [&](const Target& candidate) {
            if (m_written.contains(candidate.fileName)) return false;
            QFile file(m_root + QLatin1Char('/') + candidate.fileName);
            if (!file.open(QIODevice::ReadOnly)) return false;
            Json expected = document;
            expected["name"] = candidate.name.toStdString();
            return document::parseJson(file.readAll()) == std::optional<Json>(expected);
        };
        const Target target = chooseTarget(
            QString::fromStdString(document["name"].get<std::string>()), m_taken, writtenBefore);
        document["name"] = target.name.toStdString();
        report.jsonFileName = target.fileName;
    }

    QString error;
    if (!writeJsonAtomically(m_root + QLatin1Char('/') + report.jsonFileName, document, error)) {
        debug::consolePrint(QStringLiteral("(E) Can't write converted playbook %1: %2")
                                .arg(report.jsonFileName, error));
        report.problems << error;
        report.status = EntryReport::Status::WriteFailed;
        report.jsonFileName.clear();
        // A legacy playbook whose document can never be written would stop every later start,
        // so it is set aside; on a full disk it stays, to be converted at the next launch that
        // finds room (set aside, it would vanish from the coach's playbooks for good). The
        // session database stops no start and is always tried again.
        const bool diskFull =
            QStorageInfo(m_root).bytesAvailable() < qint64(document.dump().size());
        if (!isSession && !diskFull) setAside(report);
        m_reports.push_back(std::move(report));
        return m_reports.back();
    }
    m_taken.insert(report.jsonFileName);
    m_written.insert(report.jsonFileName);
    if (m_registry && !isSession) {
        m_registry->playbookConverted(report.entry, report.jsonFileName, document);
    }

    if (conversion.outcome == ConversionOutcome::Partial) {
        debug::consolePrint(QStringLiteral("(W) Playbook converted in part: %1: %2")
                                .arg(report.entry, report.problems.join(QStringLiteral("; "))));
        report.status = EntryReport::Status::Partial;
        // What could not be read stays recoverable from the original.
        setAside(report);
    } else {
        report.status = EntryReport::Status::Converted;
        if (!QFile::remove(path)) {
            debug::consolePrint(QStringLiteral("(W) Can't delete converted playbook ") +
                                report.entry);
        }
    }
    m_reports.push_back(std::move(report));
    return m_reports.back();
}

void LegacyUpdate::setAside(EntryReport& report) {
    QDir invalid(m_root + QStringLiteral("/invalid"));
    if (!invalid.exists() && !QDir(m_root).mkpath(QStringLiteral("invalid"))) {
        debug::consolePrint(QStringLiteral("(E) Can't create the directory invalid"));
        return;
    }
    const QStringList entries =
        invalid.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QString fileName = QFileInfo(report.entry).fileName();
    const QString target = invalidFileName(fileName, QSet<QString>(entries.begin(), entries.end()));
    QFile file(m_root + QLatin1Char('/') + report.entry);
    if (file.rename(invalid.filePath(target))) {
        report.setAsideAs = QStringLiteral("invalid/") + target;
    } else {
        debug::consolePrint(QStringLiteral("(E) Can't move %1 into invalid: %2")
                                .arg(report.entry, file.errorString()));
    }
}

Json LegacyUpdate::summary() const {
    Json converted = Json::array();
    Json invalid = Json::array();
    Json partial = Json::array();
    Json failed = Json::array();
    for (const EntryReport& report : m_reports) {
        switch (report.status) {
            case EntryReport::Status::Converted:
                converted.push_back(report.jsonFileName.toStdString());
                break;
            case EntryReport::Status::Partial:
                converted.push_back(report.jsonFileName.toStdString());
                partial.push_back(report.entry.toStdString());
                break;
            case EntryReport::Status::Invalid:
                invalid.push_back(report.entry.toStdString());
                break;
            case EntryReport::Status::WriteFailed:
                failed.push_back(report.entry.toStdString());
                break;
            case EntryReport::Status::Missing:
                break;
        }
    }
    Json summary = {{"converted", converted}, {"invalid", invalid}};
    if (!partial.empty()) summary["partial"] = partial;
    if (!failed.empty()) summary["failed"] = failed;
    return summary;
}

}  // namespace migration
