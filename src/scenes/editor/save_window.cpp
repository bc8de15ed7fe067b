/*
 * Runs the window in which a play gets its name and category before it is saved. Opening it
 * collects the category names into m_categoryNames, and the table shows them in the same order, so
 * a row index is also an index into that list; whatever changes the list has to refill or trim the
 * table. A tap picks the category of the current play, a swipe deletes one, Edit mode opens the
 * rename dialog, and a new category is typed into a field laid over row 0. The Save button checks
 * the name and passes the play to PlayRecords. Closing throws away the fields and the table, and
 * the next opening builds them afresh.
 */
#include "scenes/editor/save_window.h"

#include <QDateTime>
#include <QLineEdit>
#include <QRandomGenerator>

#include "play/play_records.h"
#include "scenes/editor/editor_config.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/play_animation.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/players.h"
#include "scenes/editor/routes.h"
#include "scenes/editor/top_bar.h"
#include "scenes/panel_look.h"
#include "scenes/scene_context.h"

using namespace platform;
using platform::widgets::Button;
using platform::widgets::Switch;
using platform::widgets::TableRow;
using platform::widgets::TableRowEvent;
using platform::widgets::TableView;

namespace {

// A field whose text contains this is emptied when typing begins, so the user need not delete the
// suggested name.
const QString kNewCategory = QStringLiteral("New Category");

// Lets findPlayId tell a missing name or category from a given one.
std::optional<QString> unlessEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

Text* caption(Group* parent, const QString& text, double x, double y) {
    Text* made = display::newText(parent, {.text = text, .fontSize = 15, .bold = true},
                                  {.x = x, .y = y, .anchorX = 0});
    made->setFillColor(QColor(200, 200, 200));
    return made;
}

}  // namespace

void SaveWindow::create() {
    buildWindow();
    const VisibleArea& area = frame().area();
    m_categoryDialog = std::make_unique<EditDialog>(
        frame().layer(EditorLayer::savePlayWindow), QStringLiteral("category"), 512, area.top + 180,
        [this] { closeCategoryDialog(); }, [this] { saveCategoryName(); });
    PanelRegistry& panels = frame().panels();
    // The dialog is registered so that the panel registry can ask whether it is open and close it
    // along with other panels.
    panels.add(PanelSlot::categoryEdit,
               {QStringLiteral("categoryEdit"), [this] { return m_categoryDialog->isShown(); },
                [this] {
                    if (m_categoryDialog->isShown()) closeCategoryDialog();
                }});
}

// The window is built once and stays hidden until it is opened. Its children are placed from its
// centre, so -kHeight / 2 is the top edge and kHeight / 2 the bottom edge; the group's y puts that
// top edge 60 below the visible area's top.
void SaveWindow::buildWindow() {
    const VisibleArea& area = frame().area();
    m_window = display::newGroup(frame().layer(EditorLayer::savePlayWindow),
                                 {.x = area.left + top_bar::kSaveX - 40,
                                  .y = area.top + 60 + kHeight / 2,
                                  .isVisible = false});
    m_window->setObjectName(QStringLiteral("saveWindow"));
    Shape* back = display::newRoundedRect(m_window, 0, 0, kWidth, kHeight, 14);
    back->setFillColor(rgba(0.11, 0.11, 0.11, 0.96));
    back->setStrokeColor(rgba(0.35, 0.35, 0.35));
    back->setStrokeWidth(2);
    // The background takes every touch, so that nothing beneath the window reacts.
    back->addTouchListener([](TouchEvent&) { return true; });
    caption(m_window, QStringLiteral("Play name"), -150, -kHeight / 2 + 22);
    caption(m_window, QStringLiteral("Category"), -150, -kHeight / 2 + 112);
    auto* add = new Button({.x = 20,
                            .y = -kHeight / 2 + 112,
                            .width = 90,
                            .height = 32,
                            .label = QStringLiteral("+ Add"),
                            .onRelease = [this](Button&) { addCategory(); },
                            .parent = m_window});
    add->setObjectName(QStringLiteral("addCategoryB"));
    m_editCategory =
        new Switch({.id = QStringLiteral("editCategoryB"),
                    .style = QStringLiteral("text"),
                    .x = 110,
                    .y = -kHeight / 2 + 112,
                    .onRelease = [this](Switch& button) { setEditingCategory(button.isOn()); },
                    .parent = m_window});
    m_editCategory->setObjectName(QStringLiteral("editCategoryB"));
    top_bar::fitSkin(*m_editCategory, 80);
    display::newText(m_editCategory,
                     {.text = QStringLiteral("Edit"), .fontSize = 15, .bold = true});
    auto* save = new Button({.x = 0,
                             .y = kHeight / 2 - 34,
                             .width = 300,
                             .height = 44,
                             .label = QStringLiteral("Save Play"),
                             .onRelease = [this](Button&) { saveTouched(); },
                             .parent = m_window});
    save->setObjectName(QStringLiteral("savePlayB"));
}

// The switch belongs to the toolbar and is found by its object name; renaming it there would break
// this search. Callers have to allow for null.
Switch* SaveWindow::saveSwitch() const {
    for (DisplayObject* child : frame().layer(EditorLayer::toolbar)->children())
        if (child->objectName() == QLatin1String("saveB")) return qobject_cast<Switch*>(child);
    return nullptr;
}

// The switch has already turned when this runs, so isOn tells what the user wants. In read-only
// mode it is turned back by hand.
void SaveWindow::savePressed(Switch& button) {
    if (frame().isReadOnly()) {
        button.setState(false);
        frame().alertUser(editor_alerts::Alert::readOnly);
        return;
    }
    // A route still being drawn is finished or dropped first, so the play is not saved with a
    // half-built one.
    if (auto* routes = frame().feature<Routes>()) routes->finishActiveRoute();
    if (!button.isOn()) {
        closeSaveWindow();
        return;
    }
    openSaveWindow();
}

void SaveWindow::openSaveWindow() {
    const Players* players = frame().feature<Players>();
    // toggleRun works both ways, so it is called only for a run that is going; on a paused one it
    // would start the play again.
    if (auto* run = frame().feature<PlayAnimation>(); run != nullptr && players != nullptr &&
                                                      players->runState().playRunning &&
                                                      !players->runState().pause)
        run->toggleRun();
    frame().closePanels();
    frame().disableTouches();
    if (Switch* button = saveSwitch()) button->setState(true);
    m_window->setVisible(true);
    // The names are kept until the window has been closed once. Calling this again while it is
    // open only adds names that are not yet in the list.
    if (m_resetCategoryList) m_categoryNames.clear();
    m_resetCategoryList = false;
    if (document::Playbook* playbook = frame().context().storage.playbooks.getActivePlaybook())
        for (const Json& category : playbook->data()["categories"]) {
            const QString name = jsonutil::text(category, "name");
            if (!m_categoryNames.contains(name)) m_categoryNames.append(name);
        }
    CurrentPlay& current = frame().currentPlay();
    // The play may carry a category that the playbook does not list; it still gets a row.
    if (!current.category.isEmpty() && !m_categoryNames.contains(current.category))
        m_categoryNames.append(current.category);
    if (!m_playName) {
        m_playName = new TextField(m_window, {.x = 0,
                                              .y = -kHeight / 2 + 62,
                                              .width = 300,
                                              .height = 48,
                                              .placeholder = QStringLiteral("Play name")});
        m_playName->setObjectName(QStringLiteral("playName"));
        m_playName->editor()->setAlignment(Qt::AlignCenter);
        m_playName->setUserInputListener([this](const UserInputEvent& input) {
            // Going back to the play name ends Edit mode, so the next tap on a row picks a
            // category again.
            if (input.phase == QLatin1String("began") && isOpen()) setEditingCategory(false);
            if (input.phase == QLatin1String("submitted"))
                frame().context().stage.setKeyboardFocus(nullptr);
        });
    }
    if (current.name == EditorConfig::sessionPlayName) current.name.clear();
    m_playName->setText(current.name);
    buildCategoryList();
}

void SaveWindow::buildCategoryList() {
    if (m_list) m_list->removeSelf();
    m_list = new TableView({.parent = m_window,
                            .id = QStringLiteral("categoryTable"),
                            .left = -kListWidth / 2,
                            .top = -kHeight / 2 + 136,
                            .width = kListWidth,
                            .height = kListHeight,
                            .onRowRender = [this](TableRow& row) { renderRow(row); },
                            .onRowTouch = [this](TableRowEvent& event) { rowTouched(event); }});
    fillRows();
}

// Rows are rebuilt from m_categoryNames each time, which is also how the orange mark moves to a
// newly picked category. Without a table nothing happens, so callers need not check.
void SaveWindow::fillRows() {
    if (!m_list) return;
    m_list->clear();
    const QString& current = frame().currentPlay().category;
    for (const QString& name : m_categoryNames)
        m_list->insertRow({.id = name,
                           .height = kRowHeight,
                           .title = name,
                           .color = !current.isEmpty() && name == current
                                        ? std::optional<QColor>(platform::paletteColor("orange"))
                                        : std::nullopt});
    // The naming field is a child of the table, and the rows just inserted would otherwise cover
    // it.
    if (m_newCategory) m_newCategory->toFront();
}

void SaveWindow::renderRow(TableRow& row) {
    display::newText(&row, {.text = row.title(), .fontSize = 20},
                     {.x = 16, .y = row.rowHeight() / 2, .anchorX = 0});
}

// The swipe sees the touch first, so that a deletion is not also read as a tap. What is left opens
// the rename dialog in Edit mode and otherwise picks the category.
void SaveWindow::rowTouched(TableRowEvent& event) {
    if (event.row == nullptr) return;
    // The row of a category being named takes no touch.
    const bool naming = m_newRow && event.index == 0;
    if (m_swipe.handle(*m_list, event, !naming,
                       [this](const TableRowEvent& released) { deleteCategory(released.index); }))
        return;
    if (naming) return;
    if (m_editingCategory) {
        openCategoryDialog(event.row->title());
        return;
    }
    frame().currentPlay().category = event.row->title();
    fillRows();
}

// A second new row is refused while one is being named, because the naming code takes row 0 to be
// the only unfinished one.
void SaveWindow::addCategory() {
    if (!m_list || m_list->isLocked() || m_newRow) return;
    const int random = QRandomGenerator::global()->bounded(1, 1000);
    const QString name =
        play_records::newCategoryName(m_categoryNames, QDateTime::currentSecsSinceEpoch(), random);
    // The suggested name holds place 0 in the list until endNewRow replaces or removes it.
    m_categoryNames.prepend(name);
    m_newRow = true;
    // The field sits at the place of row 0, so the table is scrolled to the top and then locked to
    // keep the two together.
    m_list->scrollToY(0);
    fillRows();
    m_list->setLocked(true);
    m_newCategory = new TextField(m_list, {.x = kListWidth / 2,
                                           .y = kRowHeight / 2,
                                           .width = kListWidth - 8,
                                           .height = kRowHeight - 12});
    m_newCategory->setObjectName(QStringLiteral("newCategory"));
    m_newCategory->setFont(20);  // as the rows' titles
    m_newCategory->setText(name);
    m_newCategory->setUserInputListener(
        [this](const UserInputEvent& input) { newCategoryInput(input); });
    // Focus comes last, when the listener is in place to hear the field's first event.
    frame().context().stage.setKeyboardFocus(m_newCategory);
}

void SaveWindow::newCategoryInput(const UserInputEvent& input) {
    if (!m_newCategory) return;
    if (input.phase == QLatin1String("began")) {
        if (m_newCategory->text().contains(kNewCategory)) m_newCategory->setText(QString());
        return;
    }
    // Submitting only gives up the focus; the name is taken over in the "ended" phase, which also
    // covers leaving the field in another way.
    if (input.phase == QLatin1String("submitted")) {
        frame().context().stage.setKeyboardFocus(nullptr);
        return;
    }
    if (input.phase == QLatin1String("ended")) endNewRow();
}

// An empty text cancels the new category. A text with bad characters or a name already in use
// keeps the field and m_newRow and brings the focus back for another try. Only an accepted name
// reaches the playbook and becomes the current play's category.
void SaveWindow::endNewRow() {
    const QString text = m_newCategory->text();
    if (m_list) m_list->setLocked(false);
    if (text.isEmpty()) {
        m_newCategory->removeSelf();
        m_newCategory.clear();
        m_newRow = false;
        // Row 0 still holds the suggested name, so the first entry is the one to take out.
        if (!m_categoryNames.isEmpty()) m_categoryNames.removeFirst();
        fillRows();
        return;
    }
    if (PlaybookManager::hasBadChars(text)) {
        frame().alertBadCharacters(QStringLiteral("the category name"));
        refocus(kRefocusMs);
        return;
    }
    // The search starts at 1 to skip the row being named. With the suggested name, "Run" and
    // "Pass" in the list, typing "Pass" finds 2 and is refused.
    if (m_categoryNames.indexOf(text, 1) > 0) {
        frame().alertUser(editor_alerts::Alert::categoryExists, [this](int) { refocus(0); });
        return;
    }
    if (document::Playbook* playbook = frame().context().storage.playbooks.getActivePlaybook())
        playbook->categories().add(Json{{"name", text}});
    m_newCategory->removeSelf();
    m_newCategory.clear();
    m_newRow = false;
    m_categoryNames[0] = text;
    frame().currentPlay().category = text;
    fillRows();
}

void SaveWindow::refocus(double delayMs) {
    // The window can close during the delay; the guarded pointer is then empty and the focus stays
    // where it is.
    QPointer<TextField> field = m_newCategory;
    Stage* stage = &frame().context().stage;
    const auto focus = [field, stage] {
        if (field) stage->setKeyboardFocus(field);
    };
    if (delayMs <= 0)
        focus();
    else
        frame().context().timeline.performWithDelay(delayMs, focus);
}

// Takes the category out of the list, the table and the playbook. Its plays are kept and merely
// lose their category.
void SaveWindow::deleteCategory(int index) {
    if (index < 0 || index >= m_categoryNames.size()) return;
    const QString name = m_categoryNames[index];
    CurrentPlay& current = frame().currentPlay();
    // The choice moves to the row above. With A, B and C, deleting a chosen B picks A; deleting a
    // chosen A leaves it empty for now, and the step below picks B, which is then first.
    if (current.category == name)
        current.category = index > 0 ? m_categoryNames[index - 1] : QString();
    m_categoryNames.removeAt(index);
    if (m_list) m_list->deleteRow(index);
    // This runs after the removal, so the deleted name cannot be picked again. It also applies
    // when no category was chosen before.
    if (current.category.isEmpty() && !m_categoryNames.isEmpty())
        current.category = m_categoryNames.first();
    document::Playbook* playbook = frame().context().storage.playbooks.getActivePlaybook();
    // A category that exists only in this window has no id, and then the playbook is left as it
    // is.
    const std::optional<qint64> id =
        playbook != nullptr ? play_records::findCategoryId(name, playbook->categories())
                            : std::nullopt;
    if (id) {
        // Not saved here: the next save of the playbook writes it.
        for (Json& play : playbook->data()["plays"])
            if (jsonutil::integer(play, "categoryId", -1) == *id) play.erase("categoryId");
        playbook->categories().remove(Json{{"id", *id}});
    }
    // The list goes with the editor, so a rebuild due after it finds no list.
    QPointer<TableView> list = m_list;
    frame().context().timeline.performWithDelay(kRebuildMs, [this, list] {
        // The comparison stops a late rebuild from touching a newer table, made after the window
        // was closed and opened again.
        if (list && list == m_list) fillRows();
    });
    if (!id) fillRows();
}

// The flag and the switch are set together, because the mode can also be ended from code and the
// button has to show it.
void SaveWindow::setEditingCategory(bool on) {
    m_editingCategory = on;
    if (m_editCategory) m_editCategory->setState(on);
}

void SaveWindow::openCategoryDialog(const QString& name) {
    m_oldCategoryName = name;
    // The typed play name is not in the current play yet, so it is kept here and put back when the
    // dialog closes.
    m_savedPlayName = m_playName ? m_playName->text() : QString();
    m_window->setVisible(false);
    m_categoryDialog->open(frame().context().stage, QStringLiteral("categoryName"), name,
                           Qt::AlignHCenter, [this] { saveCategoryName(); });
}

// Each refusal returns with the dialog still open, so the user can correct the name. An unchanged
// name just closes it, with nothing written.
void SaveWindow::saveCategoryName() {
    if (m_categoryDialog->field() == nullptr) return;
    const QString name = m_categoryDialog->field()->text();
    if (PlaybookManager::hasBadChars(name)) {
        frame().alertBadCharacters(QStringLiteral("the category name"));
        return;
    }
    if (name.isEmpty()) {
        frame().alertUser(editor_alerts::Alert::noBlankCategory);
        return;
    }
    if (name == m_oldCategoryName) {
        closeCategoryDialog();
        return;
    }
    PlaybookManager& manager = frame().context().storage.playbooks;
    document::Playbook* playbook = manager.getActivePlaybook();
    const std::optional<qint64> oldId =
        playbook != nullptr
            ? play_records::findCategoryId(m_oldCategoryName, playbook->categories())
            : std::nullopt;
    if (playbook != nullptr)
        for (const Json& category : playbook->data()["categories"])
            if (jsonutil::text(category, "name") == name && document::recordId(category) != oldId) {
                frame().context().alerts.showAlert(kRenameTitle, kRenameText,
                                                   {QStringLiteral("Ok")});
                return;
            }
    if (oldId) {
        PlayRecords* records = frame().feature<PlayRecords>();
        // The full copy is taken before the name changes, so that saveOrRestore can put the
        // playbook back when writing fails. In that case the list and the current play keep the
        // old name too.
        const Json before = playbook->data();
        if (Json* record = playbook->categories().findById(*oldId)) (*record)["name"] = name;
        if (records == nullptr ||
            !records->saveOrRestore(*playbook, before, kRenameTitle, kRenameFailedText))
            return;
        manager.syncPlaybooks(QStringLiteral("active"));
    }
    // The renamed category becomes the current play's category, whichever one was chosen before.
    frame().currentPlay().category = name;
    const qsizetype at = m_categoryNames.indexOf(m_oldCategoryName);
    if (at >= 0) m_categoryNames[at] = name;
    closeCategoryDialog();
}

void SaveWindow::closeCategoryDialog() {
    if (m_playName) m_playName->setText(m_savedPlayName);
    // The window comes back only while the save switch is on, so closing the dialog after the
    // window was closed does not show it again.
    if (Switch* button = saveSwitch(); button != nullptr && button->isOn())
        m_window->setVisible(true);
    m_categoryDialog->close();
    setEditingCategory(false);
    fillRows();
}

// Every step allows for parts that are already gone, so this can run when the window is not open.
// A name that was typed but not saved is lost with its field.
void SaveWindow::closeSaveWindow() {
    if (m_playName) m_playName->removeSelf();
    m_playName.clear();
    if (m_newCategory) m_newCategory->removeSelf();
    m_newCategory.clear();
    // A category still being named is given up; it was never added to the playbook.
    m_newRow = false;
    if (m_list) {
        m_list->hideDeleteButton(false);
        m_list->removeSelf();
    }
    m_list.clear();
    m_swipe.reset();
    // The next opening reads the categories from the playbook again and so forgets names that
    // existed only in this window.
    m_resetCategoryList = true;
    if (!frame().isReadOnly()) frame().enableTouches();
    if (m_window) m_window->setVisible(false);
    if (Switch* button = saveSwitch()) button->setState(false);
}

// The checks run from an empty name over bad characters to a play of the same name. The first and
// the last ask the user, and answer 1 saves all the same.
void SaveWindow::saveTouched() {
    PlayRecords* records = frame().feature<PlayRecords>();
    if (records == nullptr || !m_playName) return;
    const QString name = m_playName->text();
    CurrentPlay& current = frame().currentPlay();
    const std::optional<qint64> found =
        records->findPlayId(unlessEmpty(name), unlessEmpty(current.category));
    // A category still being typed counts as chosen, even though its field has not been left.
    if (m_newCategory && !m_newCategory->text().isEmpty()) current.category = m_newCategory->text();
    if (name.isEmpty()) {
        frame().alertUser(editor_alerts::Alert::namePlay, [this](int button) {
            if (button == 1)
                if (auto* play = frame().feature<PlayRecords>()) play->savePlay(QString());
        });
        return;
    }
    if (PlaybookManager::hasBadChars(name)) {
        frame().alertBadCharacters(QStringLiteral("the play name"));
        return;
    }
    // Saving a play under its own name finds the play itself and passes. A play without an id is
    // asked about for any match.
    if (found && found != current.id) {
        frame().alertUser(editor_alerts::Alert::duplicatePlay, [this, name](int button) {
            if (button == 1)
                if (auto* play = frame().feature<PlayRecords>()) play->savePlay(name);
        });
        return;
    }
    document::Playbook* playbook = frame().context().storage.playbooks.getActivePlaybook();
    // Has a value when the playbook has the name under another category; savePlay receives it and
    // decides what follows.
    const std::optional<QString> other =
        playbook != nullptr ? play_records::otherCategoryOf(name, current.category, *playbook)
                            : std::nullopt;
    records->savePlay(name, other);
}

void SaveWindow::dump(Json& state) const {
    // A closed window is reported as null, which keeps it apart from an open one with no
    // categories.
    if (!isOpen()) {
        state["saveWindow"] = nullptr;
        return;
    }
    const QString& current = frame().currentPlay().category;
    Json rows = Json::array();
    for (const QString& name : m_categoryNames)
        rows.push_back({{"name", name}, {"current", !current.isEmpty() && name == current}});
    state["saveWindow"] = {
        {"name", m_playName ? m_playName->text() : QString()},
        {"categories", rows},
        {"currentCategory", current.isEmpty() ? Json(nullptr) : Json(current)},
        {"editingCategory", m_editingCategory},
        {"newCategory", m_newCategory ? Json(m_newCategory->text()) : Json(nullptr)}};
}
