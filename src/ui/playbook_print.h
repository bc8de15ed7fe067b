// Lays out a printed playbook as PDF with QPdfWriter: pages of one or four plays with their name,
// category and note, and sheets of wristband cards (4 × 2.5 in, eight numbered diagrams and a
// call-sheet list each, with cut marks). The caller draws the diagrams; the layout owns nothing
// but the document it writes, which replaces the file only once complete.
#pragma once

#include <functional>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace playbook_print {

struct PrintedPlay {
    QString name;
    QString category;
    QString note;
};

// Draws the diagram of play `index` (the 1024 × 768 field as the editor shows it) into `target`.
using DrawDiagram = std::function<void(int index, QPainter& painter, const QRectF& target)>;

enum class Paper { letter, a4 };

struct PrintOptions {
    QString title;    // the playbook's name, at the head of every page
    int perPage = 1;  // plays per page: 1 or 4
    bool blackAndWhite = false;
    Paper paper = Paper::letter;
};

struct PrintResult {
    bool ok = false;
    QString message;  // why it failed
    int pages = 0;
};

// Cards of a wristband sheet: two across, four down.
inline constexpr int kCardsPerSheet = 8;
inline constexpr int kPlaysPerCard = 8;

PrintResult writePages(const QString& path, const std::vector<PrintedPlay>& plays,
                       const DrawDiagram& draw, const PrintOptions& options);

// Play i gets the number i + 1: card k holds the plays numbered 8k + 1 to 8k + 8.
PrintResult writeWristbands(const QString& path, const std::vector<PrintedPlay>& plays,
                            const DrawDiagram& draw, const PrintOptions& options);

}  // namespace playbook_print
