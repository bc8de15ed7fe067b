/*
 * Exercises a tree of display objects on a stage, from building and reordering it to the pixels it
 * produces. Structural tests create objects below the stage's root and check parents, order,
 * bounds and tweens directly, while drawing tests render the stage with capture() and read single
 * pixels. At the default scale a capture is 1024 by 768, so stage coordinates serve as pixel
 * coordinates; at scale 2 they are doubled. Animation is driven by explicit timeline.advance()
 * calls, so results do not depend on the speed of the machine.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QPointer>

#include "platform/pictures.h"
#include "platform/stage.h"
#include "support/console_capture.h"

using namespace platform;

namespace {

// The stage is built on the timeline, so the timeline must be declared first: members are
// constructed in this order and destroyed in reverse, which lets the timeline outlive the stage.
struct DisplayTest : ::testing::Test {
    runtime::Timeline timeline;
    Stage stage{timeline};
    Group* root() { return stage.root(); }
};

}  // namespace

TEST_F(DisplayTest, RemovingAGroupDeletesItsChildrenAndLeavesTheParent) {
    Group* group = display::newGroup(root());
    // QPointer becomes null when its object is deleted, which lets the test ask about the children
    // after the removal without touching freed memory.
    QPointer<Shape> rect = display::newRect(group, 10, 10, 20, 20);
    QPointer<Group> inner = display::newGroup(group);
    QPointer<Shape> deep = display::newCircle(inner, 0, 0, 5);
    ASSERT_EQ(root()->numChildren(), 1);

    group->removeSelf();

    EXPECT_EQ(root()->numChildren(), 0);
    EXPECT_TRUE(rect.isNull());
    EXPECT_TRUE(inner.isNull());
    EXPECT_TRUE(deep.isNull());
    // Counts the items in the underlying graphics scene as well, since an item could stay behind
    // there after its object left the tree.
    EXPECT_TRUE(stage.scene().items().size() == 1);  // only the root is left
}

TEST_F(DisplayTest, ToFrontAndToBackChangeTheDrawingOrder) {
    Shape* a = display::newRect(root(), 0, 0, 10, 10);
    Shape* b = display::newRect(root(), 0, 0, 10, 10);
    Shape* c = display::newRect(root(), 0, 0, 10, 10);
    a->toFront();
    // Children are listed from back to front. Starting from a, b, c, moving a to the front gives
    // b, c, a, and moving c to the back then gives c, b, a.
    EXPECT_EQ(root()->children(), (std::vector<DisplayObject*>{b, c, a}));
    c->toBack();
    EXPECT_EQ(root()->children(), (std::vector<DisplayObject*>{c, b, a}));
    // The list order must also reach the graphics items, because their z values decide what is
    // painted on top.
    EXPECT_GT(a->item()->zValue(), b->item()->zValue());
}

TEST_F(DisplayTest, InsertMovesAnObjectBetweenGroupsKeepingItsLocalPosition) {
    Group* left = display::newGroup(root(), {.x = 100});
    Group* right = display::newGroup(root(), {.x = 300});
    Shape* rect = display::newRect(left, 10, 0, 10, 10);
    right->insert(rect);
    EXPECT_EQ(left->numChildren(), 0);
    EXPECT_EQ(rect->parent(), right);
    EXPECT_DOUBLE_EQ(rect->x(), 10);
    // The rectangle keeps its local x of 10, so under the group at 300 its centre lands at 310;
    // under the old group at 100 it was at 110.
    EXPECT_DOUBLE_EQ(rect->contentBounds().center().x(), 310);
}

TEST_F(DisplayTest, AnchorsPlaceTheObjectAroundItsPosition) {
    Shape* centred = display::newRect(root(), 100, 100, 40, 20);
    // The default anchor is the centre: a 40 by 20 rectangle at (100, 100) starts at 100 - 20 = 80
    // and 100 - 10 = 90. Anchors of 0 put the left top corner on the position instead.
    EXPECT_EQ(centred->contentBounds(), QRectF(80, 90, 40, 20));
    Shape* leftTop = display::newRect(root(), 100, 100, 40, 20, {.anchorX = 0.0, .anchorY = 0.0});
    EXPECT_EQ(leftTop->contentBounds(), QRectF(100, 100, 40, 20));
    // Rotation turns around the anchor.
    centred->setRotation(90);
    // A quarter turn swaps the sides, so the width becomes the former height of 20 while the
    // centre stays put. The tolerance absorbs rounding in the rotation.
    EXPECT_NEAR(centred->contentBounds().width(), 20, 1e-9);
    EXPECT_NEAR(centred->contentBounds().center().x(), 100, 1e-9);
}

TEST_F(DisplayTest, TweensMovePropertiesInVirtualTimeAndEndWithTheObject) {
    Shape* rect = display::newRect(root(), 0, 0, 10, 10);
    bool completed = false;
    stage.transition().to(rect, {{QStringLiteral("x"), 100}, {QStringLiteral("alpha"), 0}},
                          {.time = 1000, .onComplete = [&] { completed = true; }});
    // Half of the 1000 has passed, so x is near 50 and alpha near 0.5. The next step goes to 1100,
    // past the end, and x must stop at exactly 100 rather than overshoot.
    timeline.advance(500);
    EXPECT_NEAR(rect->x(), 50, 2);
    EXPECT_NEAR(rect->alpha(), 0.5, 0.02);
    timeline.advance(600);
    EXPECT_DOUBLE_EQ(rect->x(), 100);
    EXPECT_TRUE(completed);

    Shape* other = display::newRect(root(), 0, 0, 10, 10);
    completed = false;
    stage.transition().to(other, {{QStringLiteral("width"), 50}},
                          {.time = 1000, .onComplete = [&] { completed = true; }});
    ASSERT_EQ(timeline.tweenCount(), 1u);
    // Removing the target must drop its tween at once. Otherwise the later advance would work on a
    // deleted object and still call onComplete.
    other->removeSelf();
    EXPECT_EQ(timeline.tweenCount(), 0u);
    timeline.advance(2000);
    EXPECT_FALSE(completed);
}

TEST_F(DisplayTest, LinesGrowPointByPointFromTheirFirstPoint) {
    Line* line = display::newLine(root(), 10, 10, 20, 10);
    line->append(20, 30);
    EXPECT_EQ(line->numPoints(), 3);
    EXPECT_DOUBLE_EQ(line->x(), 10);
    // The first point becomes the line's position and the points are stored relative to it: (20,
    // 30) minus (10, 10) is (10, 20). The height is the span from 10 to 30.
    EXPECT_EQ(line->points().back(), QPointF(10, 20));
    EXPECT_DOUBLE_EQ(line->height(), 20);
}

TEST_F(DisplayTest, AMissingPictureIsReportedOnceAndDrawnAsAPlaceholder) {
    ConsoleCapture console;
    Picture* first = display::newImageRect(root(), QStringLiteral("images/nowhere.png"), 200, 100,
                                           {.x = 512, .y = 384});
    // A second object with the same missing name, in another size, must not add a second warning.
    display::newImageRect(root(), QStringLiteral("images/nowhere.png"), 10, 10);
    EXPECT_TRUE(first->isMissing());
    EXPECT_EQ(console.lines().count(QStringLiteral("(W) Missing picture: images/nowhere.png")), 1);

    const QImage shot = stage.capture();
    ASSERT_EQ(shot.size(), QSize(1024, 768));
    // The placeholder takes the requested 200 by 100 around (512, 384), so it covers x from 412 to
    // 612 and y from 334 to 434.
    EXPECT_EQ(shot.pixelColor(512, 384), QColor(170, 170, 170));  // inside the placeholder
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::black));          // the empty stage
}

TEST_F(DisplayTest, APictureDecodedAheadIsThePictureALoadOnTheSpotGives) {
    const QString picture = QStringLiteral("images/ui/windows/background.jpg");
    const QString missing = QStringLiteral("images/nowhere-ahead.png");
    // The scale may change between the two (the window's first resize): the load then takes
    // the picture for the new scale.
    for (const double scaleAtLoad : {1.0, 2.0}) {
        Pictures ahead;
        // Preloading comes before the scale is set, so in the round with scale 2 the picture is
        // requested ahead under a different scale than the one it is loaded with.
        ahead.preload({picture, missing});
        ahead.setContentScale(scaleAtLoad);
        Pictures plain;
        plain.setContentScale(scaleAtLoad);
        const QImage expected = plain.load(picture).toImage();
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(ahead.load(picture).toImage(), expected) << scaleAtLoad;
        // The capture begins after the preload, so the single warning has to appear with the
        // loads, and the second load must stay silent.
        ConsoleCapture console;
        EXPECT_TRUE(ahead.load(missing).isNull());
        EXPECT_TRUE(ahead.load(missing).isNull());
        EXPECT_EQ(console.lines().count(QStringLiteral("(W) Missing picture: ") + missing), 1);
    }
}

TEST_F(DisplayTest, FillAndTextAreDrawnOnTheStage) {
    Shape* rect = display::newRect(root(), 100, 100, 50, 50);
    // Colour channels run from 0 to 1 here, so a red of 1 shows up as 255 in the captured pixel.
    rect->setFillColor(rgba(1, 0, 0));
    Text* text = display::newText(
        root(),
        {.text = QStringLiteral("Vantrel"), .x = 600, .y = 300, .fontSize = 40, .bold = true});
    EXPECT_GT(text->width(), 100);
    const QImage shot = stage.capture();
    EXPECT_EQ(shot.pixelColor(100, 100), QColor(255, 0, 0));
    // Some of the text's pixels are white.
    bool inked = false;
    // Rounded outwards to whole pixels so that the search covers the edges of the text; the loops
    // stop at the first bright pixel.
    const QRect bounds = text->contentBounds().toAlignedRect();
    for (int x = bounds.left(); x < bounds.right() && !inked; ++x)
        for (int y = bounds.top(); y < bounds.bottom() && !inked; ++y)
            inked = shot.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(inked);
}

TEST_F(DisplayTest, TheSystemFontIsTheBundledFamily) {
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/DejaVuSans.ttf")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf")));
    // QFontInfo tells which font is really used, whereas QFont would only repeat the family asked
    // for, even if a substitute were drawn.
    EXPECT_EQ(QFontInfo(Pictures::systemFont(15, true)).family(), QStringLiteral("DejaVu Sans"));
}

namespace {

// How many pixels of `a` differ from `b` by more than `tolerance` in some channel.
int differing(const QImage& a, const QImage& b, int tolerance) {
    // Pixels of b are read at the coordinates of a, so b must be at least as large. Alpha is not
    // compared.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > tolerance ||
                std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance)
                ++count;
        }
    return count;
}

}  // namespace

// Scaled and turned pictures and texts are drawn from copies made for their transform; they
// must look as if drawn directly, follow a new tint, text or colour, and a new scale.
TEST_F(DisplayTest, TurnedAndScaledObjectsLookDrawnDirectlyAndFollowTheirChanges) {
    // The left half is red and the right half blue, so a wrong turn or a mirrored copy shows in
    // the colours. The source is 40 by 20 but drawn at 80 by 40, which makes scaling part of the
    // test.
    QImage source(40, 20, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) source.setPixelColor(x, y, Qt::red);
    Picture* picture = new Picture(root(), QPixmap::fromImage(source), 80, 40);
    picture->setPosition(300, 300);
    picture->setRotation(90);
    Text* text = display::newText(
        root(), {.text = QStringLiteral("Run"), .x = 700, .y = 300, .fontSize = 30, .bold = true});
    text->setRotation(30);

    // The reference picture: the same two objects painted straight onto an image, with no display
    // objects involved.
    QImage direct(1024, 768, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::black);
    {
        QPainter painter(&direct);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving the origin to the object's position and then turning makes the rotation go around
        // the centre, as the rectangle from -40 to 40 and -20 to 20 is centred on that origin.
        painter.translate(300, 300);
        painter.rotate(90);
        painter.drawPixmap(QRectF(-40, -20, 80, 40), QPixmap::fromImage(source),
                           QRectF(0, 0, 40, 20));
        // Without the reset the text's move and turn would be added to those of the picture.
        painter.resetTransform();
        painter.translate(700, 300);
        painter.rotate(30);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(Pictures::systemFont(30, true));
        painter.setPen(Qt::white);
        const QSizeF size(text->width(), text->height());
        painter.drawText(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), 0,
                         QStringLiteral("Run"));
    }
    // Gives both images the same pixel format before they are compared.
    const QImage shot = stage.capture().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Only edge pixels may differ by rounding to whole device pixels.
    EXPECT_LT(differing(shot, direct, 60), 150);
    // Turned by 90 degrees the red half is on top.
    EXPECT_EQ(shot.pixelColor(300, 280), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(300, 320), QColor(Qt::blue));

    picture->setFillColor(Qt::green);  // red and blue multiplied by green are black
    text->setText(QStringLiteral("Stop"));
    text->setFillColor(Qt::red);
    const QImage changed = stage.capture();
    EXPECT_EQ(changed.pixelColor(300, 280), QColor(Qt::black));
    bool redInk = false, whiteInk = false;
    // Widened by 20 on each side so that remains of the old white text just outside the new bounds
    // are found as well.
    const QRect bounds = text->contentBounds().toAlignedRect().adjusted(-20, -20, 20, 20);
    for (int x = bounds.left(); x < bounds.right(); ++x)
        for (int y = bounds.top(); y < bounds.bottom(); ++y) {
            const QColor ink = changed.pixelColor(x, y);
            // Pure red has a lightness of about 127 and no green, so it cannot count as white, and
            // white ink cannot count as red.
            redInk |= ink.red() > 200 && ink.green() < 60;
            whiteInk |= ink.lightness() > 200 && ink.green() > 200;
        }
    EXPECT_TRUE(redInk);
    EXPECT_FALSE(whiteInk);

    // At twice the scale the copy is made anew at twice the size.
    const QImage doubled = stage.capture(2.0);
    ASSERT_EQ(doubled.size(), QSize(2048, 1536));
    // The stage point (300, 280) lies at (600, 560) in a capture of twice the size. It is still
    // black because the green tint is still set.
    EXPECT_EQ(doubled.pixelColor(600, 560), QColor(Qt::black));
    // Multiplying by white changes no channel, so the red and blue halves must come back in the
    // next capture, without a stale tinted copy.
    picture->setFillColor(Qt::white);
    EXPECT_EQ(stage.capture(2.0).pixelColor(600, 560), QColor(Qt::red));
    EXPECT_EQ(stage.capture(2.0).pixelColor(600, 640), QColor(Qt::blue));
}
