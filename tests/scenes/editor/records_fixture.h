// The editor over a real active playbook: writing its file directly, reading back what was
// stored, and a small play drawn on the field.
#pragma once

#include <unistd.h>
#include <QFile>

#include "field_fixture.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_records.h"
#include "support/file_size_limit.h"

using document::Playbook;
using Origin = PassMode::Origin;

// While it lives, the directory is read-only. The superuser writes into read-only directories:
// for it a full disk stands in.
class UnwritableDirectory {
public:
    explicit UnwritableDirectory(QString path)
        : m_path(std::move(path)), m_permissions(QFile::permissions(m_path)) {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
        if (geteuid() == 0) m_full.emplace(0);
    }
    ~UnwritableDirectory() {
        m_full.reset();
        QFile::setPermissions(m_path, m_permissions);
    }

private:
    QString m_path;
    QFile::Permissions m_permissions;
    std::optional<FileSizeLimit> m_full;
};

struct RecordsTest : FieldTest {
    PlayRecords& records() const { return feature<PlayRecords>(); }
    PassManager& pass() const { return feature<PassManager>(); }
    Playbook& book() const { return *storage->playbooks.getActivePlaybook(); }
    const CurrentPlay& current() const { return editor()->currentPlay(); }

    // The active playbook as its file holds it.
    Json stored() const {
        const auto opened = Playbook::open(book().getFilePath(), documents.path());
        EXPECT_TRUE(opened.playbook.has_value());
        return opened.playbook ? opened.playbook->data() : Json();
    }
    Json storedPlay(qint64 id) const {
        const Json document = stored();
        for (const Json& play : document["plays"])
            if (play.value("id", -1) == id) return play;
        return Json();
    }
    // The active playbook's file replaced by this document; the manager reads it again.
    void storeActive(Json plays, Json categories = Json::array()) {
        Json document = book().data();
        document["plays"] = std::move(plays);
        document["categories"] = std::move(categories);
        Playbook replaced(document, documents.path());
        replaced.setFilename(book().filename());
        ASSERT_TRUE(replaced.save());
        storage->playbooks.reloadActivePlaybook(false);
    }

    // A quarterback with a plain route and a receiver the ball goes to.
    void drawPlay() {
        FieldPlayer* qb = place("QB", "offense", 500, 520);
        FieldPlayer* wr = place("X", "offense", 200, 520);
        place("LB", "defense", 500, 250);
        Route& route = routes().newRoute(*wr);
        route.type = QStringLiteral("normal");
        for (const QPointF point : {QPointF(200, 400), QPointF(200, 300)})
            routes().addRoutePoint(route, {point.x(), point.y()});
        routes().finishRoute(route);
        pass().addStep(Origin::player, qb);
        pass().addStep(Origin::player, wr);
    }

    // Every id of the play's players, routes, points and passes, by kind.
    static std::vector<std::string> ids(const Json& play) {
        std::vector<std::string> out;
        for (const Json& player : play["players"]) {
            out.push_back("player " + player["id"].dump());
            for (const Json& route : player["routes"]) {
                out.push_back("route " + route["id"].dump());
                for (const Json& point : route["routePoints"])
                    out.push_back("point " + point["id"].dump());
            }
            for (const Json& step : player["playPasses"])
                out.push_back("pass " + step["id"].dump());
        }
        return out;
    }
};
