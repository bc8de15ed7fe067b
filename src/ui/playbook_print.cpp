/*
 * Composes a PDF in memory with a painter and writes it to its file in one go. Both entry points
 * make a Document, call newPage() before drawing on a page, and finish with save(), which closes
 * the painter before the bytes are used. In between, they cut the page into cells or cards and
 * pass the rectangles down to helpers that draw text and frame the caller's diagrams. Positions
 * are in points from the paper's top left corner, and the index given to the draw callback is the
 * play's place in the whole list.
 */
#include "ui/playbook_print.h"

#include <algorithm>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/pictures.h"
#include "shell/whole_file.h"

namespace playbook_print {

namespace {

// Page units are points (1/72 in).
constexpr double kPointsPerInch = 72;
constexpr double kMargin = 36;
constexpr double kDiagramRatio = 768.0 / 1024.0;
constexpr double kCardWidth = 4 * kPointsPerInch;
constexpr double kCardHeight = 2.5 * kPointsPerInch;

const QColor kAccent(255, 160, 0);  // the app's orange
const QColor kInk(0, 0, 0);
const QColor kGrey(110, 110, 110);

QFont font(double size, bool bold = false) {
    QFont made = platform::Pictures::systemFont(size, bold);
    // No ligatures: "fl" stays two letters, which a search of the PDF finds.
    made.setStyleStrategy(QFont::PreferNoShaping);
    return made;
}

// One PDF written into memory, then into its file as a whole.
class Document {
public:
    Document(const PrintOptions& options, QPageLayout::Orientation orientation)
        : m_buffer(&m_bytes), m_options(options) {
        m_buffer.open(QIODevice::WriteOnly);
        m_writer = std::make_unique<QPdfWriter>(&m_buffer);
        // One painter unit becomes one point, the unit page() reports, so layout numbers need no
        // conversion.
        m_writer->setResolution(static_cast<int>(kPointsPerInch));
        m_writer->setTitle(options.title);
        m_writer->setCreator(QStringLiteral("Vantrel Pro"));
        // Set before the painter begins, so that the first page has this size. The margins are
        // zero: coordinates start at the paper's corner and the layouts leave their own borders.
        m_writer->setPageLayout(
            QPageLayout(QPageSize(options.paper == Paper::a4 ? QPageSize::A4 : QPageSize::Letter),
                        orientation, QMarginsF()));
        m_painter.begin(m_writer.get());
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }

    QPainter& painter() { return m_painter; }
    QSizeF page() const { return m_writer->pageLayout().fullRect(QPageLayout::Point).size(); }
    QColor accent() const { return m_options.blackAndWhite ? kInk : kAccent; }

    // Beginning to paint already opens the first page, so the first call just counts it: three
    // calls add two pages to the writer.
    void newPage() {
        if (m_pages++ > 0) m_writer->newPage();
    }

    PrintResult save(const QString& path) {
        PrintResult result;
        if (!m_painter.isActive()) {
            result.message = QStringLiteral("the PDF could not be started");
            return result;
        }
        // The PDF is completed when painting ends, so the painter and then the writer go before
        // m_bytes is written out; earlier, the document would lack its end.
        m_painter.end();
        m_writer.reset();
        result.ok = whole_file::write(path, m_bytes, &result.message);
        result.pages = result.ok ? m_pages : 0;
        return result;
    }

private:
    // Declared in the order they depend on each other: the buffer holds a pointer to the bytes,
    // the writer one to the buffer, and the painter paints on the writer. Destruction runs
    // backwards, so none outlives what it uses.
    QByteArray m_bytes;
    QBuffer m_buffer;
    PrintOptions m_options;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    int m_pages = 0;
};

// The largest 4:3 rectangle centred in `room`.
QRectF fitDiagram(const QRectF& room) {
    // Starts from the full width and falls back to the full height when that is too tall: a room
    // of 200 × 100 would need 150 of height, so the result is 133.3 × 100.
    QSizeF size(room.width(), room.width() * kDiagramRatio);
    if (size.height() > room.height()) size = QSizeF(room.height() / kDiagramRatio, room.height());
    return QRectF(room.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void drawDiagram(QPainter& painter, const DrawDiagram& draw, int index, const QRectF& target,
                 const QColor& frame) {
    // Whatever clip, pen or transform the callback sets ends at restore(). The frame is drawn
    // after it, since half of its line lies outside the target and would be clipped.
    painter.save();
    painter.setClipRect(target);
    draw(index, painter, target);
    painter.restore();
    painter.setPen(QPen(frame, 0.75));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(target);
}

// Text in one line, cut with "…" to the width.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, static_cast<int>(align), shown);
}

// A play with its name, category, diagram and note in `cell`, text sized by `scale`.
void drawPlay(Document& doc, const DrawDiagram& draw, int index, const PrintedPlay& play,
              const QRectF& cell, double scale) {
    QPainter& painter = doc.painter();
    const double nameHeight = 26 * scale;
    const double categoryHeight = 16 * scale;
    drawLine(painter, QRectF(cell.left(), cell.top(), cell.width(), nameHeight), play.name,
             font(20 * scale, true), kInk);
    drawLine(painter, QRectF(cell.left(), cell.top() + nameHeight, cell.width(), categoryHeight),
             play.category, font(11 * scale), doc.accent());
    const double noteHeight = play.note.isEmpty() ? 0 : cell.height() * 0.22;
    const double diagramTop = cell.top() + nameHeight + categoryHeight + 4 * scale;
    const QRectF room(cell.left(), diagramTop, cell.width(),
                      cell.bottom() - diagramTop - noteHeight - 6 * scale);
    const QRectF diagram = fitDiagram(room);
    // The fitted diagram is centred in the room, but its left edge is moved to the cell's, in line
    // with the name and category above.
    drawDiagram(painter, draw, index,
                QRectF(cell.left(), diagram.top(), diagram.width(), diagram.height()), kGrey);
    if (play.note.isEmpty()) return;
    const QRectF note(cell.left(), cell.bottom() - noteHeight, cell.width(), noteHeight);
    painter.save();
    painter.setClipRect(note);
    painter.setFont(font(10 * scale));
    painter.setPen(kInk);
    painter.drawText(note, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, play.note);
    painter.restore();
}

void drawPageHeader(Document& doc, const QString& title, int page, int pages) {
    QPainter& painter = doc.painter();
    const double width = doc.page().width() - 2 * kMargin;
    // Lies inside the top margin, from 14 to 28 points, with the rule at 30 and the content
    // starting at 36. Title and page number share this rectangle, one at each end.
    const QRectF line(kMargin, kMargin - 22, width, 14);
    drawLine(painter, line, title, font(10, true), doc.accent());
    drawLine(painter, line, QStringLiteral("Page %1 of %2").arg(page).arg(pages), font(9), kGrey,
             Qt::AlignRight | Qt::AlignVCenter);
    painter.setPen(QPen(doc.accent(), 1));
    painter.drawLine(QPointF(kMargin, kMargin - 6), QPointF(kMargin + width, kMargin - 6));
}

// Short lines in the margins along every edge of the card grid, where the sheet is cut.
void drawCutMarks(QPainter& painter, const QRectF& grid, int columns, int rows) {
    constexpr double kGap = 3;
    constexpr double kLength = 12;
    painter.setPen(QPen(kInk, 0.5));
    // One mark more than there are columns, as both outer edges are cut too: two columns give
    // marks at 0, 288 and 576 from the grid's left.
    for (int c = 0; c <= columns; ++c) {
        const double x = grid.left() + c * kCardWidth;
        painter.drawLine(QPointF(x, grid.top() - kGap), QPointF(x, grid.top() - kGap - kLength));
        painter.drawLine(QPointF(x, grid.bottom() + kGap),
                         QPointF(x, grid.bottom() + kGap + kLength));
    }
    for (int r = 0; r <= rows; ++r) {
        const double y = grid.top() + r * kCardHeight;
        // Kept one point inside the paper where the side margin is narrow. On A4, 595 points wide,
        // the grid starts at 9.5, so the mark is 5.5 long instead of 12.
        const double length = std::min(kLength, grid.left() - kGap - 1);
        painter.drawLine(QPointF(grid.left() - kGap, y), QPointF(grid.left() - kGap - length, y));
        painter.drawLine(QPointF(grid.right() + kGap, y), QPointF(grid.right() + kGap + length, y));
    }
}

// One card: a title line, eight numbered diagrams (two across, four down) and the call sheet.
void drawCard(Document& doc, const DrawDiagram& draw, const std::vector<PrintedPlay>& plays,
              int card, const QString& title, const QRectF& rect) {
    QPainter& painter = doc.painter();
    constexpr double kPad = 5;
    constexpr double kTitle = 12;
    constexpr double kListWidth = 98;
    // With 20 plays, card 2 has first = 16 and last = min(24, 20) = 20, so its title ends in 17–20
    // and four of its places stay empty.
    const int first = card * kPlaysPerCard;
    const int last = std::min<int>(first + kPlaysPerCard, static_cast<int>(plays.size()));
    drawLine(painter, QRectF(rect.left() + kPad, rect.top() + 2, rect.width() - 2 * kPad, kTitle),
             QStringLiteral("%1 · %2–%3").arg(title).arg(first + 1).arg(last), font(7, true),
             doc.accent());
    // Of the 288 × 180 card the diagrams get 175 × 160, which makes cells of 87.5 × 40 and list
    // lines of 20.
    const QRectF grid(rect.left() + kPad, rect.top() + kTitle + 3,
                      rect.width() - 2 * kPad - kListWidth - kPad,
                      rect.height() - kTitle - 3 - kPad);
    const double cellWidth = grid.width() / 2;
    const double cellHeight = grid.height() / 4;
    const QRectF list(grid.right() + kPad, grid.top(), kListWidth, grid.height());
    const double lineHeight = list.height() / kPlaysPerCard;
    for (int i = first; i < last; ++i) {
        const int slot = i - first;
        const QString number = QString::number(i + 1);
        // Slots run across, then down: slot 5 is in the right column of the third row.
        const QRectF cell(grid.left() + (slot % 2) * cellWidth,
                          grid.top() + (slot / 2) * cellHeight, cellWidth, cellHeight);
        constexpr double kNumberWidth = 14;
        drawLine(painter, QRectF(cell.left(), cell.top(), kNumberWidth, cell.height()), number,
                 font(9, true), doc.accent(), Qt::AlignCenter);
        const QRectF diagram = fitDiagram(cell.adjusted(kNumberWidth, 1, -2, -1));
        drawDiagram(painter, draw, i, diagram, kGrey);
        const QRectF line(list.left(), list.top() + slot * lineHeight, list.width(), lineHeight);
        drawLine(painter, QRectF(line.left(), line.top(), kNumberWidth, line.height()), number,
                 font(7, true), doc.accent(), Qt::AlignRight | Qt::AlignVCenter);
        drawLine(painter, line.adjusted(kNumberWidth + 3, 0, 0, 0), plays[i].name, font(7), kInk);
    }
    painter.setPen(QPen(kGrey, 0.5));
    painter.drawLine(QPointF(list.left() - kPad / 2, list.top()),
                     QPointF(list.left() - kPad / 2, list.bottom()));
}

}  // namespace

PrintResult writePages(const QString& path, const std::vector<PrintedPlay>& plays,
                       const DrawDiagram& draw, const PrintOptions& options) {
    // Any value other than 4 means one play per page, on landscape paper.
    const int perPage = options.perPage == 4 ? 4 : 1;
    Document doc(options, perPage == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const int count = static_cast<int>(plays.size());
    // Rounded up: 9 plays at 4 per page give (9 + 3) / 4 = 3 pages. An empty playbook still gets
    // one page, with the header alone.
    const int pages = std::max(1, (count + perPage - 1) / perPage);
    const QSizeF page = doc.page();
    const QRectF content(kMargin, kMargin, page.width() - 2 * kMargin, page.height() - 2 * kMargin);
    for (int p = 0; p < pages; ++p) {
        doc.newPage();
        drawPageHeader(doc, options.title, p + 1, pages);
        for (int slot = 0; slot < perPage; ++slot) {
            const int index = p * perPage + slot;
            if (index >= count) break;
            QRectF cell = content;
            if (perPage == 4) {
                constexpr double kGutter = 18;
                // On Letter paper the content is 540 × 720, so a cell is 261 × 351 and slot 3
                // starts 279 to the right and 369 down.
                const double w = (content.width() - kGutter) / 2;
                const double h = (content.height() - kGutter) / 2;
                cell = QRectF(content.left() + (slot % 2) * (w + kGutter),
                              content.top() + (slot / 2) * (h + kGutter), w, h);
            }
            drawPlay(doc, draw, index, plays[index], cell, perPage == 4 ? 0.7 : 1.0);
        }
    }
    return doc.save(path);
}

PrintResult writeWristbands(const QString& path, const std::vector<PrintedPlay>& plays,
                            const DrawDiagram& draw, const PrintOptions& options) {
    Document doc(options, QPageLayout::Portrait);
    constexpr int kColumns = 2;
    constexpr int kRows = kCardsPerSheet / kColumns;
    // 70 plays need (70 + 7) / 8 = 9 cards, the last with six plays; card 8 then has slot 0 and
    // opens a second sheet. No plays give one card without diagrams.
    const int cards =
        std::max(1, (static_cast<int>(plays.size()) + kPlaysPerCard - 1) / kPlaysPerCard);
    const QSizeF page = doc.page();
    const QRectF grid(QPointF((page.width() - kColumns * kCardWidth) / 2,
                              (page.height() - kRows * kCardHeight) / 2),
                      QSizeF(kColumns * kCardWidth, kRows * kCardHeight));
    for (int card = 0; card < cards; ++card) {
        const int slot = card % kCardsPerSheet;
        if (slot == 0) {
            doc.newPage();
            drawCutMarks(doc.painter(), grid, kColumns, kRows);
        }
        const QRectF rect(grid.left() + (slot % kColumns) * kCardWidth,
                          grid.top() + (slot / kColumns) * kCardHeight, kCardWidth, kCardHeight);
        doc.painter().setPen(QPen(QColor(200, 200, 200), 0.25, Qt::DotLine));
        doc.painter().setBrush(Qt::NoBrush);
        doc.painter().drawRect(rect);
        drawCard(doc, draw, plays, card, options.title, rect);
    }
    return doc.save(path);
}

}  // namespace playbook_print
