// A child for the kill tests: opens a documents directory as the app does and saves the large
// playbook "Season" again and again, one revision after the other, printing "saved N" after
// each save; every fifth revision it also creates a playbook and makes "Season" active again,
// so that registry rows change while files are written. `--prepare` makes the first revision
// (after the first-install playbooks are in) and exits.
#include <cstdio>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "reliability/driver/large_playbook.h"
#include "runtime/timeline_driver.h"
#include "storage/startup.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fputs("usage: reliability-save-driver DOCUMENTS [--prepare]\n", stderr);
        return 2;
    }
    app_config::Overrides overrides;
    overrides.documentsDirectory = args[1];
    overrides.debugMode = false;
    const AppConfig config = app_config::load(QStringLiteral("development"), overrides);
    MemoryCredentialStore credentials;
    ScriptedAlerts alerts;
    EventBus bus;
    runtime::Timeline timeline;
    runtime::TimelineDriver clock(timeline);
    clock.start();
    StorageContext context(config, timeline, credentials, alerts, bus, [] { return false; });
    bool unpacked = false;
    QObject::connect(&context.playbooks, &PlaybookManager::firstInstallFinished,
                     [&](bool) { unpacked = true; });
    startup::run(context);
    PlaybookManager& manager = context.playbooks;

    const bool prepare = args.contains(QStringLiteral("--prepare"));
    if (prepare) {
        QEventLoop wait;
        QTimer::singleShot(10000, &wait, &QEventLoop::quit);
        while (!unpacked) wait.processEvents(QEventLoop::WaitForMoreEvents, 50);
        Playbook season = manager.createPlaybook(QStringLiteral("Season"));
        season.set({{"revision", 1}, {"plays", large_playbook::plays(1)}});
        if (!season.save()) return 1;
        std::printf("saved 1\n");
        return 0;
    }
    std::optional<qint64> seasonId;
    for (const PlaybookRow& row : manager.getPlaybookList())
        if (row.filename == QStringLiteral("Season.json")) seasonId = row.id;
    if (!seasonId) {
        std::fputs("no Season playbook\n", stderr);
        return 1;
    }
    if (manager.activeId() != seasonId) manager.activatePlaybook(*seasonId);
    Playbook* active = manager.getActivePlaybook();
    int revision = active ? large_playbook::revisionOf(active->data()).value_or(-1) : -1;
    if (revision < 0) {
        std::fputs("Season is damaged\n", stderr);
        return 1;
    }
    for (;;) {
        ++revision;
        if (revision % 5 == 0) {
            manager.createPlaybook(QStringLiteral("Extra %1").arg(revision));
            manager.activatePlaybook(*seasonId);
            active = manager.getActivePlaybook();
            if (!active) return 1;
        }
        active->data()["revision"] = revision;
        large_playbook::stamp(active->data()["plays"], revision);
        if (!active->save()) return 1;
        std::printf("saved %d\n", revision);
        std::fflush(stdout);
    }
}
