// A storage context on a temporary documents directory, with scripted alerts, an in-memory
// credential store and the editor's events recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "runtime/timeline_driver.h"
#include "storage/startup.h"

class StorageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        clock.start();
        app_config::Overrides overrides;
        overrides.documentsDirectory = dir.path();
        overrides.debugMode = false;
        // Nothing listens there: service calls fail at once, and never leave the machine.
        overrides.endPoint = QStringLiteral("http://127.0.0.1:1/api/");
        config = app_config::load(overrides);
        QObject::connect(&bus, &EventBus::externalEvent,
                         [this](const ExternalEvent& event) { events.push_back(event); });
        makeContext();
    }

    // A fresh context on the same directory, as at the next start of the app.
    void makeContext() {
        context.reset();
        context = std::make_unique<StorageContext>(config, timeline, credentials, alerts, bus,
                                                   [this] { return editorIsCurrent; });
    }

    PlaybookManager& manager() { return context->playbooks; }
    SettingsDb& settings() { return context->settings; }

    // Runs the loop until the first-install unpacking has finished.
    void waitForUnpacking() {
        QDeadlineTimer deadline(10000);
        while (manager().isUnpacking() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(manager().isUnpacking());
        QCoreApplication::processEvents();
    }

    // updateUserInfo, waiting for its callback (the service part fails: nothing listens).
    bool storeAccount(const Json& user) {
        bool called = false;
        manager().updateUserInfo(user, [&] { called = true; });
        QDeadlineTimer deadline(10000);
        while (!called && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return called;
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }

    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeDocument(const QString& file, const Json& document) {
        writeFile(file, QByteArray::fromStdString(document.dump()));
    }
    Json readDocument(const QString& file) {
        QFile in(path(file));
        if (!in.open(QIODevice::ReadOnly)) return nullptr;
        return Json::parse(in.readAll().toStdString(), nullptr, false);
    }

    // The registry as (friendlyName, filename, status) rows, in table order.
    std::vector<Json> registry() {
        return settings().rows(
            QStringLiteral("SELECT id, friendlyName, filename, status, sync FROM Playbooks"));
    }
    qint64 insertRow(const QString& name, const QString& file, int status, int sync = 0) {
        settings().exec(QStringLiteral("INSERT INTO Playbooks (friendlyName, filename, status, "
                                       "sync, networkId) VALUES (?, ?, ?, ?, -1)"),
                        {name, file, status, sync});
        return settings().rows(QStringLiteral("SELECT max(id) AS id FROM Playbooks")).front()["id"];
    }

    std::vector<QString> phases() const {
        std::vector<QString> out;
        for (const ExternalEvent& event : events) out.push_back(event.phase);
        return out;
    }

    QTemporaryDir dir;
    AppConfig config;
    MemoryCredentialStore credentials;
    ScriptedAlerts alerts;
    EventBus bus;
    bool editorIsCurrent = true;
    std::vector<ExternalEvent> events;
    // Real time, as in the app: the tests wait on the event loop.
    runtime::Timeline timeline;
    runtime::TimelineDriver clock{timeline};
    std::unique_ptr<StorageContext> context;
};
