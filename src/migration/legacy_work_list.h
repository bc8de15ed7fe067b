// Which files of the documents directory a conversion handles and under which names it writes
// them: pure functions over names, so that the registry's names can be plugged in.
#pragma once

#include <functional>
#include <QSet>
#include <QString>
#include <QStringList>

namespace migration {

// The legacy session database, converted last, into "settings/session.json".
QString sessionDatabase();
QString sessionDocument();

// Names of the legacy playbook databases among the entries of the documents root ("….vpb"),
// in listing order.
QStringList legacyPlaybooks(const QStringList& rootEntries);

// The legacy playbooks followed by the session database.
QStringList workList(const QStringList& legacyPlaybookNames);

// The last path component without its final extension ("Week 1.vpb" gives "Week 1"), or
// "myPlayBook" when that leaves nothing: the name of a document whose metadata has none.
QString fallbackDocumentName(const QString& entry);

struct Target {
    QString name;      // the document's name
    QString fileName;  // its file in the documents root
};

// The file key of the name followed by ".json"; while that file name is taken (compared
// without letter case), the name followed by a blank and 1, 2, … (the way a new playbook
// avoids a clash). A taken target that `isOwn` accepts is chosen all the same.
Target chooseTarget(const QString& documentName, const QSet<QString>& taken,
                    const std::function<bool(const Target&)>& isOwn = {});

// The file name under which a set-aside file goes into the "invalid" directory: its own, or
// "name 1.ext", "name 2.ext", … when that is taken there.
QString invalidFileName(const QString& fileName, const QSet<QString>& taken);

}  // namespace migration
