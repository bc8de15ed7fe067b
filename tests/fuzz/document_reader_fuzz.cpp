// Any bytes as a playbook file, read as the app reads one (bounded parse, shape check, the
// document object with its normalized lists), used a little and saved; whatever the reader
// accepts must be written and read back.
#include "document/document_shape.h"
#include "document/playbook.h"
#include "fuzz/fuzz_workspace.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Workspace::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using document::Playbook;
    const QString root = fuzz::Workspace::root();
    fuzz::Workspace::write(fuzz::Workspace::path(QStringLiteral("input.json")), data, size);
    auto opened = Playbook::open(QStringLiteral("input.json"), root);
    if (!opened.playbook) return 0;
    Playbook& playbook = *opened.playbook;
    playbook.getPlayList();
    const qint64 id = playbook.newPlay({{"name", "fuzz"}});
    if (!playbook.getPlay(id)) fuzz::Workspace::fail("a new play can't be found");
    playbook.categories().add(Json{{"name", "fuzz"}});
    playbook.undeleteObjects();
    playbook.setFilename(QStringLiteral("saved.json"));
    if (!playbook.save()) fuzz::Workspace::fail("an accepted document can't be saved");
    const auto again = Playbook::open(QStringLiteral("saved.json"), root);
    if (!again.playbook) fuzz::Workspace::fail("a saved document can't be read", again.message);
    return 0;
}
