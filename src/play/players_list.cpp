/*
 * Loads the palette JSON on first use and hands out references into that one cached document. Each
 * list accessor goes through palette(), and findTemplate picks a list by team name and scans it in
 * order. The document does not change after loading, so returned references and pointers stay
 * valid while the program runs.
 */
#include "play/players_list.h"

#include <QFile>

#include "shell/debug.h"

namespace players_list {
namespace {

const QString kResource = QStringLiteral(":/data/players_list.json");

// The palette's data file, read once; a missing or damaged one leaves every list empty.
const Json& palette() {
    // A failed load is cached like a good one: it is reported once and not tried again.
    static const Json data = [] {
        Json empty = {{"offense", Json::array()}, {"defense", Json::array()},
                      {"presets", Json::array()}};
        QFile file(kResource);
        if (!file.open(QIODevice::ReadOnly)) {
            debug::consolePrint(QStringLiteral("(E) Cannot open the player palette ") + kResource);
            return empty;
        }
        const QByteArray bytes = file.readAll();
        // The last argument turns exceptions off, so bad JSON comes back as a discarded value.
        Json parsed =
            Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            debug::consolePrint(QStringLiteral("(E) The player palette is not valid JSON"));
            return empty;
        }
        for (const char* name : {"offense", "defense", "presets"}) {
            auto found = parsed.find(name);
            // A list that is absent or not an array keeps its empty array, so the accessors below
            // can index a const document by key without checking.
            if (found != parsed.end() && found->is_array()) empty[name] = std::move(*found);
        }
        return empty;
    }();
    return data;
}

}  // namespace

const Json& offense() {
    return palette()["offense"];
}

const Json& defense() {
    return palette()["defense"];
}

const Json& presets() {
    return palette()["presets"];
}

const Json& list(const QString& name) {
    static const Json empty = Json::array();
    if (name == QLatin1String("offense")) return offense();
    if (name == QLatin1String("defense")) return defense();
    if (name == QLatin1String("presets")) return presets();
    return empty;
}

const Json* findTemplate(const QString& team, const QString& type) {
    const std::string wanted = type.toStdString();
    for (const Json& entry : list(team)) {
        if (entry.value("type", std::string()) == wanted) return &entry;
    }
    return nullptr;
}

}  // namespace players_list
