// Converts the legacy databases of a documents directory one entry per step(), so that a
// screen can keep drawing between files. It owns the work list and the per-entry reports; the
// registry hook is borrowed and may be absent.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "migration/legacy_converter.h"
#include "shell/json.h"

namespace migration {

// What the playbook registry does for a conversion. Implemented over the settings database by
// the storage layer; calls happen on the caller's thread, during step().
class LegacyRegistry {
public:
    virtual ~LegacyRegistry() = default;
    // File names the registry already gives to playbooks; a conversion never writes over them.
    virtual QSet<QString> registeredFileNames() = 0;
    // The legacy playbook `legacyFileName` ("Week 1.vpb") now lives in `jsonFileName`
    // ("Week_1.json") as the document `document` (its "name" may differ from the metadata's
    // when the file name was taken). Point the row that names the legacy file at the new file
    // and name, or register the document when no row names it. Failures are the registry's to
    // log; the conversion goes on.
    virtual void playbookConverted(const QString& legacyFileName, const QString& jsonFileName,
                                   const Json& document) = 0;
};

struct EntryReport {
    enum class Status {
        Missing,      // no such file (a device without a session database)
        Converted,    // document written, legacy file deleted
        Partial,      // document written from what could be read; legacy file set aside
        Invalid,      // not convertible; legacy file set aside
        WriteFailed,  // the document could not be written; a legacy playbook is set aside,
                      // the session database left in place
    };
    QString entry;  // relative to the documents directory
    Status status = Status::Missing;
    QString jsonFileName;  // relative path of the written document
    QString setAsideAs;    // relative path in "invalid", when the file was moved there
    QStringList problems;
};

class LegacyUpdate {
public:
    // `workList` as given by workList(); names relative to `documentsDirectory`.
    LegacyUpdate(QString documentsDirectory, QStringList workList,
                 LegacyRegistry* registry = nullptr);

    bool atEnd() const { return m_next >= m_workList.size(); }
    const QStringList& workList() const { return m_workList; }
    qsizetype entriesDone() const { return m_next; }
    // Handles the next entry of the work list and returns its report. Must not be called
    // atEnd().
    const EntryReport& step();
    void runAll();

    const std::vector<EntryReport>& reports() const { return m_reports; }
    // {"converted": [written files], "invalid": [entries set aside]}, plus "partial" and
    // "failed" (entries whose document could not be written) when there are any.
    Json summary() const;

private:
    void setAside(EntryReport& report);

    QString m_root;
    QStringList m_workList;
    LegacyRegistry* m_registry;
    qsizetype m_next = 0;
    bool m_takenKnown = false;
    QSet<QString> m_taken;
    QSet<QString> m_written;  // documents this run wrote
    std::vector<EntryReport> m_reports;
};

// Writes a document as JSON through a temporary file, so that a failure (a full disk)
// leaves no partial file; false and the reason when it could not be written.
bool writeJsonAtomically(const QString& path, const Json& document, QString& error);

}  // namespace migration
