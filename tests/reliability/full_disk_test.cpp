// A full disk: the documents directory on a small tmpfs that the test mounts (as root; skipped
// with a message where mounting is not allowed). Saves, synchronisations, conversions and
// setting files fail cleanly, and nothing already stored is damaged.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>

#include "migration/legacy_schema.h"
#include "reliability/driver/large_playbook.h"
#include "reliability/reliability.h"
#include "support/network_fixture.h"
#include "support/program_run.h"

using network_test::Device;
using network_test::waitFor;
using reliability::readDocument;
using reliability::s;

namespace {

// A tmpfs of `bytes` mounted on a temporary directory for as long as the object lives.
class SmallDisk {
public:
    // A refused mount does not throw; it leaves mounted() false and the system's message in
    // reason(), for the test to skip on. A size of 24 << 20 gives the options
    // "size=25165824,mode=0700".
    explicit SmallDisk(qint64 bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", m_dir.path().toLocal8Bit().constData(), "tmpfs", 0, options.c_str()) ==
            0)
            m_mounted = true;
        else
            m_reason = std::strerror(errno);
    }
    ~SmallDisk() {
        // Runs before m_dir is destroyed, so the temporary directory is unmounted by the time it
        // is removed. MNT_DETACH lets the unmount succeed even if a file on it is still open.
        if (m_mounted) ::umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    // A subdirectory, so that the filler can lie beside the documents. The mount starts empty, and
    // each test has to create it.
    QString path() const { return m_dir.filePath(s("documents")); }
    QString root() const { return m_dir.path(); }

    // Takes every free byte but `leave` with a filler file outside the documents directory.
    void fill(qint64 leave = 0) {
        QFile filler(m_dir.filePath(s("filler")));
        ASSERT_TRUE(filler.open(QIODevice::Append));
        const QByteArray block(4096, 'x');
        const QByteArray byte(1, 'x');
        // The flush matters: QFile buffers writes, so without it a write could succeed although
        // the disk is full. Whole blocks go first for speed, then single bytes use up what is
        // left.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        while (filler.write(byte) == 1 && filler.flush()) {
        }
        filler.close();
        // Shrinking the filler gives the room back. The file system frees whole pages, so the
        // space gained can be slightly less than asked for.
        if (leave > 0) filler.resize(filler.size() - leave);
    }
    void release() { QFile::remove(m_dir.filePath(s("filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_reason;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the test running.
#define REQUIRE_SMALL_DISK(disk)                                                       \
    if (!(disk).mounted())                                                             \
    GTEST_SKIP() << "a size-limited tmpfs cannot be mounted here (" << (disk).reason() \
                 << "); the full-disk cases need root or CAP_SYS_ADMIN"

}  // namespace

class FullDisk : public network_test::NetworkTest {};

TEST_F(FullDisk, SavesAndSettingFilesFailAndKeepWhatWasStored) {
    SmallDisk disk(24 << 20);
    REQUIRE_SMALL_DISK(disk);
    ASSERT_TRUE(QDir().mkpath(disk.path()));
    auto d = std::make_unique<Device>(endPoint, s("development"), disk.path());
    Playbook season = d->manager().createPlaybook(s("Season"));
    season.set({{"revision", 1}, {"plays", large_playbook::plays(1)}});
    ASSERT_TRUE(season.save());
    d->context->files.saveValue(s("animationSpeed.txt"), 0.7);
    // Measured to build the third case: half this size cannot hold a second full copy while the
    // old one stays in place.
    const qint64 seasonSize = QFileInfo(disk.path() + s("/Season.json")).size();

    int failedCleanly = 0, damaged = 0;
    struct Case {
        const char* what;
        qint64 leave;  // free bytes left
    };
    for (const Case c : {Case{"no byte free", 0}, Case{"a few KB free", 8192},
                         Case{"half a playbook free", seasonSize / 2}}) {
        disk.fill(c.leave);
        // The new revision stays in memory after a failed save, which is why the save after the
        // loop can store it without setting it again.
        season.set({{"revision", 2}, {"plays", large_playbook::plays(2)}});
        const bool saved = season.save();
        EXPECT_FALSE(saved) << c.what;
        const auto stored = readDocument(disk.path() + s("/Season.json"));
        // A file mixing both revisions gives no revision at all, so it fails here just like a
        // missing or unreadable one.
        const bool intact = stored && large_playbook::revisionOf(*stored) == 1;
        EXPECT_TRUE(intact) << c.what << ": the stored playbook was damaged";
        // A setting file holds its old value or the new one, never less; with no byte free, the
        // old one.
        const auto valueBefore = d->context->files.loadValue(s("animationSpeed.txt"));
        // Follows the count of failed saves, giving 0.1, 0.2 and 0.3 when each save fails as
        // expected. The values differ from each other and from the initial 0.7, so old and new can
        // be told apart.
        const double newValue = 0.1 + 0.1 * double(failedCleanly);
        d->context->files.saveValue(s("animationSpeed.txt"), newValue);
        const auto valueAfter = d->context->files.loadValue(s("animationSpeed.txt"));
        const bool valueKept =
            valueAfter == valueBefore ||
            (c.leave > 0 && valueAfter == Json(QString::number(newValue).toStdString()));
        EXPECT_TRUE(valueKept) << c.what << ": the setting file holds "
                               << (valueAfter ? valueAfter->dump() : "nothing");
        failedCleanly += !saved ? 1 : 0;
        // One case can add 2, one for the playbook and one for the setting.
        damaged += (intact ? 0 : 1) + (valueKept ? 0 : 1);
        // A playbook created on the full disk leaves no registry row without its file.
        d->manager().createPlaybook(QStringLiteral("New %1").arg(c.leave));
        for (const PlaybookRow& row : d->manager().getPlaybookList())
            EXPECT_TRUE(readDocument(QDir(disk.path()).filePath(row.filename)))
                << c.what << ": " << row.filename.toStdString();
        // Each round removes its filler, so the next one measures its free space from scratch.
        disk.release();
    }
    // With room again the save goes through.
    ASSERT_TRUE(season.save());
    EXPECT_EQ(large_playbook::revisionOf(*readDocument(disk.path() + s("/Season.json"))), 2);
    // When all expectations hold, the two figures are 3 and 0.
    reliability::figure("disk.saveFailuresClean", failedCleanly);
    reliability::figure("disk.saveDamaged", damaged);
}

TEST_F(FullDisk, ASyncOntoAFullDiskFailsNamingThePlaybookAndKeepsTheDeviceCopy) {
    SmallDisk disk(24 << 20);
    REQUIRE_SMALL_DISK(disk);
    ASSERT_TRUE(QDir().mkpath(disk.path()));
    registerUser("coach");
    Device other(endPoint);
    other.signIn("coach", "pw-coach");
    Playbook book = other.manager().createPlaybook(s("Season"));
    book.set({{"plays", large_playbook::plays(3)}});
    ASSERT_TRUE(book.save());
    std::optional<SyncResult> kept;
    // The answer arrives through a callback, possibly after intermediate results; only the final
    // one is stored, and the wait below ends on it.
    other.manager().keepPlaybook(*other.manager().activeId(), [&](const SyncResult& r) {
        if (r.isFinal()) kept = r;
    });
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }));
    const qint64 id = jsonutil::integer(kept->data, "id");

    auto d = std::make_unique<Device>(endPoint, s("development"), disk.path());
    d->signIn("coach", "pw-coach");
    // The first sync runs while there is room and puts the copy on the small disk that the
    // full-disk sync must preserve.
    ASSERT_TRUE(d->sync().back().succeeded());
    const auto before = readDocument(disk.path() + s("/Season.json"));
    ASSERT_TRUE(before);

    // Sent straight to the service, so neither device's file has the new play and the next sync
    // has something to download.
    const Json change{{"plays", Json::array({Json{{"_new", true}, {"name", "Late addition"}}})}};
    ASSERT_EQ(other.last([&](auto cb) { other.network().update(id, change, cb); })["success"],
              true);
    // Leaves a few KB for small writes, but far less than a document of 60 plays with 22 players
    // each needs.
    disk.fill(4096);
    const auto failed = d->sync();
    ASSERT_FALSE(failed.empty());
    EXPECT_FALSE(failed.back().succeeded());
    EXPECT_TRUE(failed.back().failedPlaybooks.contains(s("Season")));
    const auto during = readDocument(disk.path() + s("/Season.json"));
    // Compares the whole parsed document with the one read before, so even a partial merge would
    // show.
    EXPECT_TRUE(during && *during == *before) << "the device copy changed on a full disk";
    disk.release();

    ASSERT_TRUE(d->sync().back().succeeded());
    const Json service = other.last([&](auto cb) { other.network().get(id, cb); })["data"];
    const auto after = readDocument(disk.path() + s("/Season.json"));
    ASSERT_TRUE(after);
    EXPECT_EQ(reliability::content(*after), reliability::content(service));
    EXPECT_TRUE(reliability::playNames(*after).contains("Late addition"));
    // The sync ran twice for one change, so this checks that the repeat did not add the play a
    // second time.
    EXPECT_TRUE(reliability::repeatedPlayNames(service).empty());
}

TEST(FullDiskConversion, AConversionOntoAFullDiskKeepsTheLegacyFileAndFinishesLater) {
    SmallDisk disk(24 << 20);
    REQUIRE_SMALL_DISK(disk);
    ASSERT_TRUE(QDir().mkpath(disk.path()));
    const QString legacy = disk.path() + s("/Week 1.vpb");
    {
        // The inner scope ends the database object's life before the file's bytes are read for the
        // later comparison.
        auto db = legacy_schema::LegacyDatabase::create(legacy, 2, s("Week 1"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(legacy_schema::fillSample(*db, {.plays = 40}));
    }
    QFile original(legacy);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    // Both runs use the same arguments, so free space is the only thing the test changes between
    // them.
    const QStringList migrate{s("--documents"), disk.path(), s("migrate")};
    disk.fill(16384);
    const ProgramRun full = runProgram("vantrel-tool", migrate);
    EXPECT_EQ(full.exitCode, 1) << full.out.toStdString();
    // No output file and a complete one are both accepted; only a file that exists but cannot be
    // read as a document fails.
    EXPECT_FALSE(QFile::exists(disk.path() + s("/Week_1.json")) &&
                 !readDocument(disk.path() + s("/Week_1.json")))
        << "a half-written document";
    // The legacy playbook is kept, unchanged, where the next launch converts it.
    QFile kept(legacy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the legacy playbook left the documents root";
    EXPECT_EQ(kept.readAll(), bytes);
    kept.close();
    disk.release();

    const ProgramRun later = runProgram("vantrel-tool", migrate);
    EXPECT_EQ(later.exitCode, 0) << later.out.toStdString() << later.err.toStdString();
    EXPECT_TRUE(readDocument(disk.path() + s("/Week_1.json")));
    // After a successful conversion the legacy file must be gone from its old place, whereas the
    // failed run had to leave it there byte for byte.
    EXPECT_FALSE(QFile::exists(legacy));
}
