/*
 * Writes playbook pages and wristband sheets to PDF files in temporary directories, then reads
 * them back as text, page counts, rendered pictures and pdfinfo output. The writers call back for
 * the diagram of each play, and the recorder passed in notes the play's index and target rectangle
 * in the order of the calls, so the tests can check order and layout without real play drawings.
 * The checks rely on the pdftoppm and pdfinfo command-line tools.
 */
#include <gtest/gtest.h>

#include <map>
#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/decoded_media.h"
#include "ui/playbook_print.h"

using namespace playbook_print;

namespace {

// The second play has no note, which covers a page entry with that part empty. No play's name
// occurs in another's texts, so finding a name in a page's text identifies its play.
const std::vector<PrintedPlay> kThree = {
    {QStringLiteral("Trips Right"), QStringLiteral("Red Zone"),
     QStringLiteral("QB reads the flat")},
    {QStringLiteral("Power Left"), QStringLiteral("Goal Line"), QString()},
    {QStringLiteral("Cover Two"), QStringLiteral("Defense"), QStringLiteral("Safeties split deep")},
};

// Records which diagram went where, and paints it grey.
struct Diagrams {
    std::vector<std::pair<int, QRectF>> drawn;
    DrawDiagram draw() {
        // The callback holds a pointer to this recorder, so the recorder must outlive the writer
        // call it is passed to.
        return [this](int index, QPainter& painter, const QRectF& target) {
            drawn.emplace_back(index, target);
            // This grey has red at 120, so it can't pass for orange in the colour test.
            painter.fillRect(target, QColor(120, 120, 120));
        };
    }
};

// Renders one page, counted from 1, by giving it as both first and last page. With no output name
// pdftoppm writes the PNG to standard output, and 40 dots an inch keeps it small: a Letter page is
// 340 pixels wide.
QImage renderPage(const QString& pdf, int page) {
    const QByteArray png =
        toolOutput(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                    QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                    QString::number(page), QStringLiteral("-singlefile"), pdf});
    return QImage::fromData(png, "PNG");
}

bool hasOrange(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // One pixel is enough. (255, 150, 0) counts as orange; white fails on blue, and greys
            // fail because red over 200 and blue under 80 can't both hold. An image that could not
            // be decoded has no pixels and gives false.
            if (c.red() > 200 && c.green() > 110 && c.green() < 200 && c.blue() < 80) return true;
        }
    return false;
}

}  // namespace

// One play a page gives three pages, each with its play's name, category and note; four a page
// puts the three on one page, in order.
TEST(PlaybookPages, PagesHoldTheirPlaysWithNameCategoryAndNote) {
    // The outer index of playsOnPage is the page counted from 0, and the inner values are indexes
    // into kThree.
    struct Case {
        int perPage;
        int pages;
        std::vector<std::vector<int>> playsOnPage;
    };
    for (const Case& c : {Case{1, 3, {{0}, {1}, {2}}}, Case{4, 1, {{0, 1, 2}}}}) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
        Diagrams diagrams;
        const PrintResult result =
            writePages(pdf, kThree, diagrams.draw(),
                       {.title = QStringLiteral("Eagles 2026"), .perPage = c.perPage});
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(result.pages, c.pages);
        EXPECT_EQ(pdfPageCount(pdf), c.pages);
        for (int page = 0; page < c.pages; ++page) {
            // Pages are counted from 1 in the PDF and from 0 in the case table.
            const QString text = pdfText(pdf, page + 1);
            EXPECT_TRUE(text.contains(QStringLiteral("Eagles 2026")));
            EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(c.pages)));
            // indexOf gives -1 for a name that is not there, so starting from -1 makes the one
            // comparison below catch both a missing play and one out of order.
            qsizetype last = -1;
            for (int play : c.playsOnPage[page]) {
                const qsizetype at = text.indexOf(kThree[play].name);
                EXPECT_GT(at, last) << "per page " << c.perPage << ": " << play;
                last = at;
                EXPECT_TRUE(text.contains(kThree[play].category));
                // Any text contains the empty string, so checking an empty note would prove
                // nothing.
                if (!kThree[play].note.isEmpty()) {
                    EXPECT_TRUE(text.contains(kThree[play].note)) << text.toStdString();
                }
            }
            const std::vector<int>& on = c.playsOnPage[page];
            // Plays that belong to other pages must not show up on this one. With four a page all
            // three are on the single page, and nothing is left to check.
            for (int play = 0; play < 3; ++play) {
                if (std::find(on.begin(), on.end(), play) == on.end()) {
                    EXPECT_FALSE(text.contains(kThree[play].name));
                }
            }
        }
        // Stops the test here if the count is wrong, because the loop indexes the first three
        // entries.
        ASSERT_EQ(diagrams.drawn.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(diagrams.drawn[i].first, i);
            // Diagrams keep a shape of four to three, however many share a page.
            EXPECT_NEAR(diagrams.drawn[i].second.height() / diagrams.drawn[i].second.width(), 0.75,
                        0.001);
        }
    }
}

// Colour pages head in the app's orange; black-and-white pages have none of it.
TEST(PlaybookPages, BlackAndWhiteHasNoColour) {
    // The colour run also proves that the orange search can find something, which gives the
    // black-and-white result its meaning.
    for (const bool blackAndWhite : {false, true}) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
        Diagrams diagrams;
        ASSERT_TRUE(writePages(pdf, kThree, diagrams.draw(),
                               {.title = QStringLiteral("Eagles"), .blackAndWhite = blackAndWhite})
                        .ok);
        EXPECT_EQ(hasOrange(renderPage(pdf, 1)), !blackAndWhite);
    }
}

// Ten plays make one sheet of two cards; every play carries its number, 1 to 10 in playbook
// order, in the call-sheet list, and the diagrams follow the same order, on Letter and A4.
TEST(Wristbands, CardsNumberThePlaysInOrder) {
    // Each name is a single capitalised word, because the pattern that reads the list back
    // captures just one word after the number.
    const QStringList names = {QStringLiteral("Alpha"),   QStringLiteral("Bravo"),
                               QStringLiteral("Charlie"), QStringLiteral("Delta"),
                               QStringLiteral("Echo"),    QStringLiteral("Foxtrot"),
                               QStringLiteral("Golf"),    QStringLiteral("Hotel"),
                               QStringLiteral("India"),   QStringLiteral("Juliett")};
    std::vector<PrintedPlay> plays;
    for (const QString& name : names) plays.push_back({name, QString(), QString()});
    struct Case {
        Paper paper;
        const char* size;
    };
    // pdfinfo reports sizes in points, 72 to the inch: Letter's 8.5 by 11 inches make 612 by 792.
    for (const Case& c :
         {Case{Paper::letter, "612 x 792 pts (letter)"}, Case{Paper::a4, "595 x 842 pts (A4)"}}) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("wristband.pdf"));
        Diagrams diagrams;
        const PrintResult result = writeWristbands(
            pdf, plays, diagrams.draw(), {.title = QStringLiteral("Eagles"), .paper = c.paper});
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(pdfPageCount(pdf), 1);
        const QString info = QString::fromUtf8(toolOutput(QStringLiteral("pdfinfo"), {pdf}));
        EXPECT_TRUE(info.contains(QLatin1String(c.size))) << info.toStdString();

        std::map<int, QString> listed;
        const QRegularExpression entry(QStringLiteral("\\b(\\d+) +([A-Z][a-z]+)\\b"));
        const QString text = pdfText(pdf);
        // The pattern also fits a number in front of some other capitalised word, such as one from
        // the title, so matches that are not play names are dropped.
        for (const QRegularExpressionMatch& m : entry.globalMatch(text))
            if (names.contains(m.captured(2))) listed[m.captured(1).toInt()] = m.captured(2);
        std::map<int, QString> expected;
        for (int i = 0; i < names.size(); ++i) expected[i + 1] = names[i];
        // Comparing whole maps catches a missing play, an extra number and a play under the wrong
        // number alike.
        EXPECT_EQ(listed, expected) << text.toStdString();
        // A card holds eight plays, two across and four down, so ten plays fill the first card and
        // put plays 9 and 10 on the second.
        EXPECT_TRUE(text.contains(QStringLiteral("Eagles · 1–8")));
        EXPECT_TRUE(text.contains(QStringLiteral("Eagles · 9–10")));

        // Card 1 on the left, card 2 on its right; within a card two across, four down.
        ASSERT_EQ(diagrams.drawn.size(), 10u);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(diagrams.drawn[i].first, i);
        const auto at = [&](int i) { return diagrams.drawn[i].second.topLeft(); };
        EXPECT_LT(at(0).x(), at(1).x());
        EXPECT_DOUBLE_EQ(at(0).y(), at(1).y());
        // Plays 0 and 1 share the first row, so play 2 starts the next row down.
        EXPECT_LT(at(1).y(), at(2).y());
        // Index 8 is the first play of the second card: well to the right of the first card's
        // right column, and level with its top row.
        EXPECT_GT(at(8).x(), at(1).x() + 100);  // the second card
        EXPECT_NEAR(at(8).y(), at(0).y(), 0.01);
    }
}

// A file that cannot be written fails with a message and leaves nothing.
TEST(PlaybookPages, UnwritablePathFails) {
    QTemporaryDir dir;
    Diagrams diagrams;
    // The directory "missing" is never made, so the file can't be opened.
    const QString pdf = dir.filePath(QStringLiteral("missing/book.pdf"));
    const PrintResult result =
        writePages(pdf, kThree, diagrams.draw(), {.title = QStringLiteral("E")});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.isEmpty());
    // The listing takes in directories as well as files, so creating the absent directory would
    // fail the test as much as leaving a partial PDF.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}
