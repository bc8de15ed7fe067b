// The confirmed copies of service playbooks and the merges recorded beside them.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "shell/whole_file.h"
#include "sync/confirmed_copies.h"

namespace {

constexpr qint64 kId = 42;

// A device file taken from the service and kept as the confirmed copy.
QString keptCopy(const QTemporaryDir& dir, const Json& document) {
    const QString path = dir.filePath(QStringLiteral("Book.json"));
    EXPECT_TRUE(whole_file::write(path, QByteArray::fromStdString(document.dump())));
    EXPECT_TRUE(confirmed_copies::keepSaved(dir.path(), kId, path));
    return path;
}

}  // namespace

TEST(ConfirmedCopies, RecordedMergesAreAppliedOnLoadUntilTheNextDownload) {
    QTemporaryDir dir;
    const Json document = Json::parse(
        R"({"id": 42, "name": "Book", "updatedAt": "t1", "plays": [{"id": 1, "x": 0.1}, {"id": 2, "x": 0.2}]})");
    const QString path = keptCopy(dir, document);
    EXPECT_TRUE(confirmed_copies::isFile(dir.path(), kId, path));
    ASSERT_TRUE(confirmed_copies::keepSent(dir.path(), kId, Json::array({{{"uploadId", "u"}}})));

    const Json merges[] = {Json::parse(R"({"plays": [{"id": 2, "x": 0.5}]})"),
                           Json::parse(R"({"plays": [{"id": 1, "_delete": true}]})")};
    ASSERT_TRUE(confirmed_copies::keepMerged(dir.path(), kId, merges[0],
                                             Json{{"updatedAt", "t2"}, {"shared", true}}));
    ASSERT_TRUE(
        confirmed_copies::keepMerged(dir.path(), kId, merges[1], Json{{"updatedAt", "t3"}}));
    // The sent change sets are confirmed with them; the device file is no longer the copy.
    EXPECT_EQ(confirmed_copies::sent(dir.path(), kId), Json::array());
    EXPECT_FALSE(confirmed_copies::isFile(dir.path(), kId, path));
    const auto loaded = confirmed_copies::load(dir.path(), kId);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, Json::parse(R"({"id": 42, "name": "Book", "updatedAt": "t3",
        "plays": [{"id": 2, "x": 0.5}], "shared": true})"));

    // A fresh copy from the service replaces the copy and its merges.
    keptCopy(dir, document);
    EXPECT_EQ(*confirmed_copies::load(dir.path(), kId), document);
}

TEST(ConfirmedCopies, AMergeIsRefusedWithoutACopyOrOnceEnoughAreRecorded) {
    QTemporaryDir dir;
    const Json change = Json::parse(R"({"plays": [{"id": 1, "x": 0.3}]})");
    EXPECT_FALSE(confirmed_copies::keepMerged(dir.path(), kId, change, Json{{"updatedAt", "t"}}));
    EXPECT_FALSE(confirmed_copies::load(dir.path(), kId));
    keptCopy(dir, Json::parse(R"({"name": "Book", "plays": [{"id": 1, "x": 0.1}]})"));
    for (int i = 0; i < confirmed_copies::maxMerges; ++i)
        ASSERT_TRUE(
            confirmed_copies::keepMerged(dir.path(), kId, change, Json{{"updatedAt", "t"}}));
    EXPECT_FALSE(confirmed_copies::keepMerged(dir.path(), kId, change, Json{{"updatedAt", "t"}}));
    EXPECT_EQ((*confirmed_copies::load(dir.path(), kId))["plays"][0]["x"], 0.3);
}

// Records that cannot be read leave the copy older than the service's, never damaged.
TEST(ConfirmedCopies, UnreadableMergesLeaveTheCopyAsItWasKept) {
    QTemporaryDir dir;
    const Json document = Json::parse(R"({"name": "Book", "updatedAt": "t1", "plays": []})");
    keptCopy(dir, document);
    const QString merges = dir.filePath(QStringLiteral("settings/network/42.merged.json"));
    for (const char* text : {"[{\"changes\": ", "{}", "[7]", "[{\"changes\": {}}]"}) {
        ASSERT_TRUE(whole_file::write(merges, text));
        const auto loaded = confirmed_copies::load(dir.path(), kId);
        ASSERT_TRUE(loaded) << text;
        EXPECT_EQ(*loaded, document) << text;
    }
}
