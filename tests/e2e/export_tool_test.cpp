#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/decoded_media.h"
#include "support/program_run.h"

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A play with one receiver running 0.3 of the field's height straight up: 193.8 units, about
// 1.08 s at the default speed.
Json play(int id, const char* name, int category, const char* note) {
    Json route = {{"id", 1},
                  {"order", 1},
                  {"type", "normal"},
                  {"routePoints",
                   {{{"id", 1}, {"order", 1}, {"x", 0.2}, {"y", 0.7}},
                    {{"id", 2}, {"order", 2}, {"x", 0.2}, {"y", 0.4}}}}};
    Json player = {{"id", 1},
                   {"type", "X"},
                   {"team", "offense"},
                   {"x", 0.2},
                   {"y", 0.7},
                   {"routes", Json::array({route})},
                   {"playPasses", Json::array()}};
    return {{"id", id},
            {"name", name},
            {"categoryId", category},
            {"players", Json::array({player})},
            {"notes", Json::array({{{"id", 1}, {"text", note}}})},
            {"updatedAt", "2026-12-01 10:00:0" + std::to_string(id) + "+0000"}};
}

struct ExportToolTest : ::testing::Test {
    QTemporaryDir work;
    QString documents;

    void SetUp() override {
        documents = work.filePath(s("documents"));
        QDir().mkpath(documents);
        const Json book = {
            {"name", "Eagles Offense"},
            {"categories", {{{"id", 1}, {"name", "Pass"}}, {{"id", 2}, {"name", "Run"}}}},
            {"plays",
             {play(1, "Four Verticals", 1, "Read the safeties"),
              play(2, "Slant Flat", 1, "Slant first"),
              play(3, "Inside Zone", 2, "Press the hole")}}};
        QFile file(QDir(documents).filePath(s("Eagles_Offense.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(book.dump()));
    }
    ProgramRun tool(const QStringList& arguments) {
        return runProgram("vantrel-tool", QStringList{s("--documents"), documents} + arguments,
                          {.environment = {{s("QT_QPA_PLATFORM"), s("offscreen")}}});
    }
    QString out(const char* name) const { return work.filePath(QString::fromUtf8(name)); }
};

}  // namespace

// The 3-play playbook prints one play a page with its name, category and note, or all three on
// one page, in the order of the plays list (by category, oldest first).
TEST_F(ExportToolTest, PdfHoldsEveryPlayWithItsNameCategoryAndNote) {
    const ProgramRun pages =
        tool({s("export-pdf"), s("--playbook"), s("Eagles Offense"), s("--out"), out("book.pdf")});
    ASSERT_EQ(pages.exitCode, 0) << pages.err.toStdString();
    EXPECT_EQ(pdfPageCount(out("book.pdf")), 3);
    const QStringList names = {s("Four Verticals"), s("Slant Flat"), s("Inside Zone")};
    const QStringList categories = {s("Pass"), s("Pass"), s("Run")};
    const QStringList notes = {s("Read the safeties"), s("Slant first"), s("Press the hole")};
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(out("book.pdf"), page);
        EXPECT_TRUE(text.contains(names[page - 1])) << page << text.toStdString();
        EXPECT_TRUE(text.contains(categories[page - 1])) << page;
        EXPECT_TRUE(text.contains(notes[page - 1])) << page;
        EXPECT_TRUE(text.contains(s("Eagles Offense")));
    }

    const ProgramRun four =
        tool({s("export-pdf"), s("--playbook"), s("Eagles Offense"), s("--out"), out("four.pdf"),
              s("--per-page"), s("4"), s("--category"), s("Pass"), s("--black-and-white")});
    ASSERT_EQ(four.exitCode, 0) << four.err.toStdString();
    EXPECT_EQ(pdfPageCount(out("four.pdf")), 1);
    const QString text = pdfText(out("four.pdf"));
    EXPECT_TRUE(text.contains(s("Four Verticals")) && text.contains(s("Slant Flat")));
    EXPECT_FALSE(text.contains(s("Inside Zone")));
    EXPECT_TRUE(text.contains(s("Eagles Offense – Pass")));
}

// A play as it runs, at half size: the clip has a frame every 1/30 s of the run and the held end,
// as many as the tool reports, and it shows the receiver on its way up the field.
TEST_F(ExportToolTest, AnimationRunsThePlay) {
    for (const char* name : {"verticals.mp4", "verticals.gif"}) {
        const ProgramRun run =
            tool({s("export-animation"), s("--playbook"), s("Eagles Offense"), s("--play"),
                  s("Four Verticals"), s("--out"), out(name), s("--half-size")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const Json line = Json::parse(run.out.toStdString());
        const int frames = line["frames"].get<int>();
        // 193.8 units at 179.2 a second: 33 frames of the run, then the 15 of the held end.
        EXPECT_NEAR(frames, 33 + 15, 1);
        const ClipInfo info = probeClip(out(name));
        EXPECT_EQ(info.frames, frames) << name;
        EXPECT_EQ(info.width, 512);
        EXPECT_EQ(info.height, 384);
        // Halfway the receiver has left its start (x 0.2 → 222 on the stage, 111 at half size).
        const QImage first = clipFrame(out(name), 0);
        const QImage half = clipFrame(out(name), 16);
        const int x = 111;
        int moved = 0;
        for (int y = 150; y < 270; ++y)
            moved += std::abs(qGray(first.pixel(x, y)) - qGray(half.pixel(x, y))) > 60;
        EXPECT_GT(moved, 5) << name;
    }
}

// An unknown playbook, play or category fails with a clear message and leaves no file.
TEST_F(ExportToolTest, UnknownNamesFailAndLeaveNothing) {
    struct Case {
        QStringList arguments;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{s("export-pdf"), s("--playbook"), s("Eagles Defense"), s("--out"), out("x.pdf")},
         "no playbook named \"Eagles Defense\""},
        {{s("export-animation"), s("--playbook"), s("Eagles Offense"), s("--play"), s("Wheel"),
          s("--out"), out("x.mp4")},
         "no play named \"Wheel\" in the playbook \"Eagles Offense\""},
        {{s("export-pdf"), s("--playbook"), s("Eagles Offense"), s("--category"), s("Kick"),
          s("--out"), out("x.pdf")},
         "no category named \"Kick\""},
    };
    for (const Case& c : cases) {
        const ProgramRun run = tool(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList());
}
