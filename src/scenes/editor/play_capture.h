// Pictures of the play on the field as it is shared: the stage rendered offscreen with the bars,
// panels and chalk left out, the play's name printed in the picture header and, in black and
// white, the field redrawn in black and grey on a white sheet; a second page can print the
// note. Owns nothing: it dresses the editor's layers for a moment and puts them back as it
// found them. Used by sharing a play and by exporting it.
#pragma once

#include <functional>
#include <QImage>
#include <QString>
#include <vector>

class EditorFrame;

class PlayCapture {
public:
    static constexpr double kHeaderFontSize = 25;
    static constexpr double kNameLineX = 40;  // from the left edge
    static constexpr double kNameLineY = 16;  // from the top edge

    explicit PlayCapture(EditorFrame& frame) : m_frame(frame) {}

    // Runs `take` with the stage dressed as a shared picture shows it (`greyscale`: in black
    // and white on white), then puts everything back, the screen's display mode included.
    void print(bool greyscale, const std::function<void()>& take);
    // Inside `print`: runs `take` with the note page shown instead of the field, the players,
    // the routes, the pass lines and the ball; the name line reads "<name> Notes".
    void printNotePage(const QString& note, const std::function<void()>& take);
    bool isPrinting() const { return m_printing; }

    // The stage as it is now, rendered offscreen: 1024 × 768, or 2048 × 1536 when the pictures
    // are drawn at double resolution.
    QImage captureStage() const;

private:
    struct Saved {
        int layer;
        bool visible;
        double alpha;
    };
    void dress(bool greyscale);
    void undress();
    void fillGreyscaleSheet();

    EditorFrame& m_frame;
    std::vector<Saved> m_saved;
    bool m_printing = false;
};
