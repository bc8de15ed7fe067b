#include "play/players_list.h"

namespace players_list {
namespace {
Json entry(const char* type) {
    return Json{{"type", type}};
}
Json entry(const char* type, Json fields) {
    Json record{{"type", type}};
    record.update(fields);
    return record;
}

}  // namespace
const Json& offense() {
    static const Json list = Json::array(
        {entry("referee", {{"useImage", true}, {"noCircle", true}}),
         entry("football", {{"useImage", true}, {"noCircle", true}, {"buttonHeight", 30}}),
         entry("cone", {{"useImage", true}, {"noCircle", true}}),
         entry("o-line",
               {{"useImage", true},
                {"buttonWidth", 130},
                {"buttonHeight", 40},
                {"isGroup", true},
                {"groupElements",
                 Json::array({Json{{"type", "T"}, {"x", 0.37792969}, {"y", 0.51953125}},
                              Json{{"type", "G"}, {"x", 0.44140625}, {"y", 0.51953125}},
                              Json{{"type", "C"}, {"x", 0.50488281}, {"y", 0.51953125}},
                              Json{{"type", "G"}, {"x", 0.56835938}, {"y", 0.51953125}},
                              Json{{"type", "T"}, {"x", 0.63183594}, {"y", 0.51953125}}})}}),
         entry("center", {{"useImage", true}}),
         entry("O"),
         entry("o-left", {{"useImage", true}, {"noCircle", true}}),
         entry("o-right", {{"useImage", true}, {"noCircle", true}}),
         entry("QB"),
         entry("TB"),
         entry("RB"),
         entry("HB"),
         entry("WB"),
         entry("FB"),
         entry("H"),
         entry("F"),
         entry("L"),
         entry("X"),
         entry("Y"),
         entry("Z"),
         entry("TE"),
         entry("WR"),
         entry("A"),
         entry("B"),
         entry("C"),
         entry("G"),
         entry("S"),
         entry("T"),
         entry("W"),
         entry("U"),
         entry("1"),
         entry("2"),
         entry("3"),
         entry("4"),
         entry("5"),
         entry("6"),
         entry("7"),
         entry("8"),
         entry("9"),
         entry("0"),
         entry("K"),
         entry("P"),
         entry("R"),
         entry("R1"),
         entry("R2"),
         entry("R3"),
         entry("R4"),
         entry("R5"),
         entry("L1"),
         entry("L2"),
         entry("L3"),
         entry("L4"),
         entry("L5")});
    return list;
}

const Json& defense() {
    static const Json list = Json::array({entry("$"),
                                          entry("B"),
                                          entry("E"),
                                          entry("J"),
                                          entry("N"),
                                          entry("T"),
                                          entry("slant-left-E", {{"useImage", true}}),
                                          entry("slant-left-T", {{"useImage", true}}),
                                          entry("slant-right-E", {{"useImage", true}}),
                                          entry("slant-right-T", {{"useImage", true}}),
                                          entry("V"),
                                          entry("W"),
                                          entry("M"),
                                          entry("S"),
                                          entry("R"),
                                          entry("L"),
                                          entry("F"),
                                          entry("LB"),
                                          entry("ILB"),
                                          entry("OLB"),
                                          entry("MLB"),
                                          entry("C"),
                                          entry("SS"),
                                          entry("FS"),
                                          entry("WS"),
                                          entry("H"),
                                          entry("1"),
                                          entry("2"),
                                          entry("3"),
                                          entry("4"),
                                          entry("5"),
                                          entry("6"),
                                          entry("7"),
                                          entry("8"),
                                          entry("9"),
                                          entry("0")});
    return list;
}

const Json& presets() {
    static const Json list = Json::array(
        {entry("3-4", {{"team", "defense"},
                       {"isGroup", true},
                       {"groupElements",
                        Json::array({Json{{"type", "E"}, {"x", 0.37792969}, {"y", 0.43744792}},
                                     Json{{"type", "N"}, {"x", 0.50292969}, {"y", 0.43744792}},
                                     Json{{"type", "E"}, {"x", 0.62792969}, {"y", 0.43744792}},
                                     Json{{"type", "LB"}, {"x", 0.35351563}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.45117188}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.54882813}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.64648438}, {"y", 0.36328125}},
                                     Json{{"type", "C"}, {"x", 0.20703125}, {"y", 0.25911458}},
                                     Json{{"type", "FS"}, {"x", 0.40234375}, {"y", 0.25911458}},
                                     Json{{"type", "SS"}, {"x", 0.59765625}, {"y", 0.25911458}},
                                     Json{{"type", "C"}, {"x", 0.79296875}, {"y", 0.25911458}}})}}),
         entry("3-5", {{"team", "defense"},
                       {"isGroup", true},
                       {"groupElements",
                        Json::array({Json{{"type", "E"}, {"x", 0.37792969}, {"y", 0.43744792}},
                                     Json{{"type", "N"}, {"x", 0.50292969}, {"y", 0.43744792}},
                                     Json{{"type", "E"}, {"x", 0.62792969}, {"y", 0.43744792}},
                                     Json{{"type", "R"}, {"x", 0.25585938}, {"y", 0.36328125}},
                                     Json{{"type", "V"}, {"x", 0.37792969}, {"y", 0.36328125}},
                                     Json{{"type", "M"}, {"x", 0.50292969}, {"y", 0.36328125}},
                                     Json{{"type", "V"}, {"x", 0.62792969}, {"y", 0.36328125}},
                                     Json{{"type", "R"}, {"x", 0.75292969}, {"y", 0.36328125}},
                                     Json{{"type", "C"}, {"x", 0.20703125}, {"y", 0.25911458}},
                                     Json{{"type", "H"}, {"x", 0.5}, {"y", 0.25911458}},
                                     Json{{"type", "C"}, {"x", 0.79296875}, {"y", 0.25911458}}})}}),
         entry("4-3", {{"team", "defense"},
                       {"isGroup", true},
                       {"groupElements",
                        Json::array({Json{{"type", "E"}, {"x", 0.35351563}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.45117188}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.54882813}, {"y", 0.43744792}},
                                     Json{{"type", "E"}, {"x", 0.64648438}, {"y", 0.43744792}},
                                     Json{{"type", "LB"}, {"x", 0.40234375}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.5}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.59765625}, {"y", 0.36328125}},
                                     Json{{"type", "C"}, {"x", 0.20703125}, {"y", 0.25911458}},
                                     Json{{"type", "FS"}, {"x", 0.40234375}, {"y", 0.25911458}},
                                     Json{{"type", "SS"}, {"x", 0.59765625}, {"y", 0.25911458}},
                                     Json{{"type", "C"}, {"x", 0.79296875}, {"y", 0.25911458}}})}}),
         entry("4-4", {{"team", "defense"},
                       {"isGroup", true},
                       {"groupElements",
                        Json::array({Json{{"type", "E"}, {"x", 0.35351563}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.45117188}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.54882813}, {"y", 0.43744792}},
                                     Json{{"type", "E"}, {"x", 0.64648438}, {"y", 0.43744792}},
                                     Json{{"type", "LB"}, {"x", 0.35351563}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.45117188}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.54882813}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.64648438}, {"y", 0.36328125}},
                                     Json{{"type", "C"}, {"x", 0.20703125}, {"y", 0.25911458}},
                                     Json{{"type", "S"}, {"x", 0.5}, {"y", 0.25911458}},
                                     Json{{"type", "C"}, {"x", 0.79296875}, {"y", 0.25911458}}})}}),
         entry("5-2", {{"team", "defense"},
                       {"isGroup", true},
                       {"groupElements",
                        Json::array({Json{{"type", "E"}, {"x", 0.37792969}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.44140625}, {"y", 0.43744792}},
                                     Json{{"type", "N"}, {"x", 0.50488281}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.56835938}, {"y", 0.43744792}},
                                     Json{{"type", "E"}, {"x", 0.63183594}, {"y", 0.43744792}},
                                     Json{{"type", "LB"}, {"x", 0.44140625}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.56835938}, {"y", 0.36328125}},
                                     Json{{"type", "C"}, {"x", 0.20703125}, {"y", 0.25911458}},
                                     Json{{"type", "FS"}, {"x", 0.40234375}, {"y", 0.25911458}},
                                     Json{{"type", "SS"}, {"x", 0.59765625}, {"y", 0.25911458}},
                                     Json{{"type", "C"}, {"x", 0.79296875}, {"y", 0.25911458}}})}}),
         entry("5-3", {{"team", "defense"},
                       {"isGroup", true},
                       {"groupElements",
                        Json::array({Json{{"type", "E"}, {"x", 0.37792969}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.44140625}, {"y", 0.43744792}},
                                     Json{{"type", "N"}, {"x", 0.50488281}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.56835938}, {"y", 0.43744792}},
                                     Json{{"type", "E"}, {"x", 0.63183594}, {"y", 0.43744792}},
                                     Json{{"type", "LB"}, {"x", 0.37792969}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.50292969}, {"y", 0.36328125}},
                                     Json{{"type", "LB"}, {"x", 0.62792969}, {"y", 0.36328125}},
                                     Json{{"type", "C"}, {"x", 0.20703125}, {"y", 0.25911458}},
                                     Json{{"type", "S"}, {"x", 0.5}, {"y", 0.25911458}},
                                     Json{{"type", "C"}, {"x", 0.79296875}, {"y", 0.25911458}}})}}),
         entry("6-2", {{"team", "defense"},
                       {"isGroup", true},
                       {"groupElements",
                        Json::array({Json{{"type", "E"}, {"x", 0.365234}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.454102}, {"y", 0.43744792}},
                                     Json{{"type", "T"}, {"x", 0.547852}, {"y", 0.43744792}},
                                     Json{{"type", "E"}, {"x", 0.652344}, {"y", 0.43744792}},
                                     Json{{"type", "B"}, {"x", 0.734375}, {"y", 0.42744792}},
                                     Json{{"type", "W"}, {"x", 0.444336}, {"y", 0.347656}},
                                     Json{{"type", "M"}, {"x", 0.564453}, {"y", 0.347656}},
                                     Json{{"type", "B"}, {"x", 0.280273}, {"y", 0.42744792}},
                                     Json{{"type", "C"}, {"x", 0.881836}, {"y", 0.326823}},
                                     Json{{"type", "FS"}, {"x", 0.5}, {"y", 0.175781}},
                                     Json{{"type", "C"}, {"x", 0.138672}, {"y", 0.326823}}})}})});
    return list;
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
