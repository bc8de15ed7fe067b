/*
 * Changes the live stage into a shared picture, lets the caller take it, and changes it back. The
 * work is a bracket: print calls dress, which notes each layer's visibility and alpha before
 * altering them, then the caller's function, then undress, which writes the noted values back.
 * printNotePage makes a smaller change within that bracket and reverses it itself. captureStage
 * alters nothing, so called from the caller's function it gives the dressed picture, and called at
 * another time the screen as it stands.
 */
#include "scenes/editor/play_capture.h"

#include "play/virtual_stage.h"
#include "scenes/editor/editor_feature.h"
#include "scenes/editor/editor_frame.h"
#include "scenes/editor/field.h"
#include "scenes/scene_context.h"

using namespace platform;

namespace {

// Bars, panels, windows and chalk: none of them belongs on a shared picture.
constexpr EditorLayer kLeftOut[] = {
    EditorLayer::chalkDrawings,      EditorLayer::playsListWindow, EditorLayer::savePlayWindow,
    EditorLayer::trashOptionsBar,    EditorLayer::optionsPanel,    EditorLayer::mainMenuPanel,
    EditorLayer::notesWindow,        EditorLayer::settingsWindow,  EditorLayer::playerSettingsPanel,
    EditorLayer::chalkSettingsPanel, EditorLayer::playerBar,       EditorLayer::toolbar,
    EditorLayer::chalkBar,           EditorLayer::settingsList,
};

// What the note page takes away. The picture header is not in the list, because it carries the
// note and the name.
constexpr EditorLayer kField[] = {EditorLayer::defensiveRoutes, EditorLayer::dPlayersGroup,
                                  EditorLayer::offensiveRoutes, EditorLayer::oPlayersGroup,
                                  EditorLayer::passLines,       EditorLayer::ball};

// The frame builds the header's note text first and its name line second.
Text* headerText(const EditorFrame& frame, int index) {
    // Null when the header has too few children or the child is not a text, so callers check
    // before use.
    Group* header = frame.layer(EditorLayer::pictureHeader);
    return index < header->numChildren() ? qobject_cast<Text*>(header->child(index)) : nullptr;
}

// Taking the last child each time leaves the indexes of the others unchanged.
void clear(Group* group) {
    while (group->numChildren() > 0) group->child(group->numChildren() - 1)->removeSelf();
}

}  // namespace

void PlayCapture::print(bool greyscale, const std::function<void()>& take) {
    // A nested call finds the stage dressed already and keeps the outer call's colours, whatever
    // `greyscale` says here. Dressing again would save the dressed state over the real one, and
    // the bars would not come back.
    if (m_printing) {
        take();
        return;
    }
    dress(greyscale);
    take();
    undress();
}

void PlayCapture::dress(bool greyscale) {
    m_printing = true;
    m_saved.clear();
    // Has to run before the first layer is changed below, since undress knows only what is noted
    // here.
    for (int i = 0; i < kEditorLayerCount; ++i) {
        const Group* layer = m_frame.layer(static_cast<EditorLayer>(i));
        m_saved.push_back({i, layer->isVisible(), layer->alpha()});
    }
    for (EditorLayer layer : kLeftOut) m_frame.layer(layer)->setVisible(false);

    // Black shows on the white sheet, white on the dark board.
    const QColor ink = greyscale ? QColor(Qt::black) : QColor(Qt::white);
    Group* header = m_frame.layer(EditorLayer::pictureHeader);
    header->setVisible(true);
    header->setAlpha(1);
    if (Text* note = headerText(m_frame, 0)) {
        // The note line stays empty on the play's page; printNotePage fills it for its own page.
        note->setText(QString());
        note->setFillColor(ink);
    }
    if (Text* name = headerText(m_frame, 1)) {
        name->setText(m_frame.currentPlay().name);
        name->setFillColor(ink);
        name->setAnchor(0, 0.5);
        name->setPosition(m_frame.area().left + kNameLineX, m_frame.area().top + kNameLineY);
    }

    auto* field = m_frame.feature<EditorField>();
    if (greyscale) {
        fillGreyscaleSheet();
        m_frame.layer(EditorLayer::baseBackground)->setVisible(false);
        m_frame.layer(EditorLayer::greyscaleSheet)->setVisible(true);
        m_frame.layer(EditorLayer::fieldBackground)->setAlpha(0);
        if (field != nullptr) field->showBlackAndWhite(true);
    } else if (field != nullptr) {
        // Set for a colour picture too, as the screen itself may be in black and white at the
        // moment.
        field->showBlackAndWhite(false);
    }
}

// A white sheet and the black-and-white form of the field; the run pictures, line art made
// for the dark board, are darkened to print.
void PlayCapture::fillGreyscaleSheet() {
    Group* sheet = m_frame.layer(EditorLayer::greyscaleSheet);
    clear(sheet);
    const Stage& stage = m_frame.context().stage;
    const double cx = stage.contentCenterX();
    const double cy = stage.contentCenterY();
    // Stays the first child: printNotePage keeps child 0 as its bare paper and hides the ones
    // after it.
    display::newRect(sheet, cx, cy, 1024, 768)->setFillColor(Qt::white);
    const auto* field = m_frame.feature<EditorField>();
    const QString name = field != nullptr ? field->layoutValue() : QStringLiteral("default");
    // The default layout, also assumed when there is no field feature, adds no picture to the
    // white sheet.
    if (name == QLatin1String("default")) return;
    const field::Picture picture = field::pictureFor(name, true);
    Picture* shown = display::newImageRect(sheet, picture.path, 1024, 768, {.x = cx, .y = cy});
    if (picture.onWhiteSheet) {
        const double tint = EditorField::kDarkenTint;
        shown->setFillColor(rgba(tint, tint, tint));
    }
}

void PlayCapture::printNotePage(const QString& note, const std::function<void()>& take) {
    // The note stands on the bare sheet (or board): field lines through it would make it hard
    // to read.
    std::vector<std::pair<DisplayObject*, bool>> shown;
    // Notes the state before hiding, so that a layer that was hidden already stays hidden
    // afterwards.
    const auto leaveOut = [&shown](DisplayObject* object) {
        shown.emplace_back(object, object->isVisible());
        object->setVisible(false);
    };
    for (EditorLayer layer : kField) leaveOut(m_frame.layer(layer));
    leaveOut(m_frame.layer(EditorLayer::fieldBackground));
    Group* sheet = m_frame.layer(EditorLayer::greyscaleSheet);
    // In a colour picture the sheet is empty and this loop does nothing.
    for (int i = 1; i < sheet->numChildren(); ++i) leaveOut(sheet->child(i));
    const QString name = m_frame.currentPlay().name;
    Text* text = headerText(m_frame, 0);
    Text* nameLine = headerText(m_frame, 1);
    if (text != nullptr) {
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        text->setText(note);
        text->setY(m_frame.context().stage.contentCenterY());
    }
    if (nameLine != nullptr) nameLine->setText(name + QStringLiteral(" Notes"));
    take();
    // Brings the header back to what dress made of it, so another picture of the play can follow
    // within the same print.
    if (text != nullptr) text->setText(QString());
    if (nameLine != nullptr) nameLine->setText(name);
    for (const auto& [object, visible] : shown) object->setVisible(visible);
}

void PlayCapture::undress() {
    // The screen's own display mode comes back before the layers do, so the saved visibility and
    // alpha have the last word.
    if (auto* field = m_frame.feature<EditorField>())
        field->showBlackAndWhite(field->screenIsBlackAndWhite());
    clear(m_frame.layer(EditorLayer::greyscaleSheet));
    for (const Saved& saved : m_saved) {
        Group* layer = m_frame.layer(static_cast<EditorLayer>(saved.layer));
        layer->setVisible(saved.visible);
        layer->setAlpha(saved.alpha);
    }
    if (Text* note = headerText(m_frame, 0)) note->setText(QString());
    m_printing = false;
}

QImage PlayCapture::captureStage() const {
    Stage& stage = m_frame.context().stage;
    // Only two scales come out. With the double scale at 2, a content scale of 1.5 still renders
    // at 1, giving 1024 × 768, and 2 or more renders at 2, giving 2048 × 1536.
    const double scale = stage.pictures().contentScale() >= Pictures::kDoubleResolutionScale
                             ? Pictures::kDoubleResolutionScale
                             : 1.0;
    return stage.capture(scale);
}
