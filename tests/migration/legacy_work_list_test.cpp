/*
 * Checks the naming rules of the migration: which directory entries are turned into work, what a
 * document is called after its file, and how a taken name gives way to a numbered one. The tests
 * pass plain strings and sets in place of directory listings.
 */
#include <gtest/gtest.h>

#include "migration/legacy_work_list.h"

using namespace migration;

namespace {
QString s(const char* text) {
    return QString::fromUtf8(text);
}
}  // namespace

TEST(LegacyWorkListTest, LegacyPlaybooksAreTheVpbEntriesInListingOrderThenTheSession) {
    // The suffix match is case-sensitive and needs the dot, so "shout.VPB" and "vpb" stay out.
    const QStringList root = {s("Week 1.vpb"), s("Week_1.json"), s("settings"), s("x.vpb.vpb"),
                              s("shout.VPB"),  s("vpb"),         s("invalid"),  s("a.vpb")};
    EXPECT_EQ(legacyPlaybooks(root), QStringList({s("Week 1.vpb"), s("x.vpb.vpb"), s("a.vpb")}));
    EXPECT_EQ(workList(legacyPlaybooks(root)),
              QStringList({s("Week 1.vpb"), s("x.vpb.vpb"), s("a.vpb"), s("settings/session.db")}));
    // The session is listed even when there are no playbooks.
    EXPECT_EQ(workList({}), QStringList{s("settings/session.db")});
}

TEST(LegacyWorkListTest, FallbackNameDropsOnlyTheFinalExtension) {
    EXPECT_EQ(fallbackDocumentName(s("x.vpb.vpb")), s("x.vpb"));
    EXPECT_EQ(fallbackDocumentName(s("settings/session.db")), s("session"));
    // Dropping the extension leaves nothing here, so a default name steps in.
    EXPECT_EQ(fallbackDocumentName(s(".vpb")), s("myPlayBook"));
}

TEST(LegacyWorkListTest, TargetIsTheFileKeyAndATakenNameGetsANumber) {
    struct Case {
        const char* name;
        QSet<QString> taken;
        const char* targetName;
        const char* fileName;
    };
    // The number joins the name first and the file name follows from it: "Week 1 1" gives
    // "Week_1_1.json". Names clash by file name without regard to case, so "week_1.JSON" blocks
    // "Week_1.json".
    const std::vector<Case> cases = {
        {"Week 1", {}, "Week 1", "Week_1.json"},
        {"My Playbook!", {s("Week_1.json")}, "My Playbook!", "My_Playbook_.json"},
        {"Week 1", {s("Week_1.json")}, "Week 1 1", "Week_1_1.json"},
        {"Week 1", {s("Week_1.json"), s("Week_1_1.json")}, "Week 1 2", "Week_1_2.json"},
        {"x.vpb", {}, "x.vpb", "x_vpb.json"},
        {"Week 1", {s("week_1.JSON")}, "Week 1 1", "Week_1_1.json"},
    };
    for (const Case& c : cases) {
        const Target target = chooseTarget(s(c.name), c.taken);
        EXPECT_EQ(target.name, s(c.targetName)) << c.name;
        EXPECT_EQ(target.fileName, s(c.fileName)) << c.name;
    }
}

TEST(LegacyWorkListTest, SetAsideNameAvoidsFilesAlreadyInInvalid) {
    EXPECT_EQ(invalidFileName(s("Old.vpb"), {}), s("Old.vpb"));
    EXPECT_EQ(invalidFileName(s("Old.vpb"), {s("Old.vpb")}), s("Old 1.vpb"));
    EXPECT_EQ(invalidFileName(s("Old.vpb"), {s("Old.vpb"), s("Old 1.vpb")}), s("Old 2.vpb"));
    EXPECT_EQ(invalidFileName(s("session.db"), {s("session.db")}), s("session 1.db"));
}
