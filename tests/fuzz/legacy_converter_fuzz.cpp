// Any bytes as a legacy playbook database in an otherwise empty documents directory, converted
// as at launch: no legacy playbook may stay behind (it would stop every later start), and a
// document written by the conversion must be one the app reads.
#include "document/playbook.h"
#include "fuzz/fuzz_workspace.h"
#include "migration/legacy_update.h"
#include "migration/legacy_work_list.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Workspace::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString root = fuzz::Workspace::freshDirectory(QStringLiteral("documents"));
    const QString entry = QStringLiteral("Input.vpb");
    fuzz::Workspace::write(root + QLatin1Char('/') + entry, data, size);
    migration::LegacyUpdate update(root, migration::workList({entry}));
    update.runAll();
    if (QFile::exists(root + QLatin1Char('/') + entry))
        fuzz::Workspace::fail("the legacy file stayed in the documents directory");
    const QString written = update.reports().front().jsonFileName;
    if (written.isEmpty()) return 0;
    const auto opened = document::Playbook::open(written, root);
    if (!opened.playbook)
        fuzz::Workspace::fail("a converted document can't be read", opened.message);
    return 0;
}
