/*
 * Shows the active playbook's plays under category headers and loads, renames or deletes the one
 * that is touched. The toolbar switch drives it: playsPressed() clears the screen, waitUntilFree()
 * polls until the playbooks are idle, and buildList() makes a fresh table. rowTouched() offers
 * each touch to the swipe handler first, then renames or loads depending on m_editingPlay. m_rows
 * holds the plays behind the table, while m_renamedId and m_oldName carry the tapped play over to
 * saveRename(). Deleting and renaming change the playbook in memory first and go on to the sync
 * only when saveOrRestore() succeeds.
 */
#include "scenes/editor/plays_list.h"

#include <QLineEdit>

#include "scenes/editor/panels.h"
#include "scenes/editor/play_animation.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/players.h"
#include "scenes/editor/routes.h"
#include "scenes/editor/save_window.h"
#include "scenes/editor/top_bar.h"
#include "scenes/panel_look.h"
#include "scenes/scene_context.h"
#include "ui/activity_spinner.h"

using namespace platform;
using platform::widgets::Switch;
using platform::widgets::TableRow;
using platform::widgets::TableRowEvent;
using platform::widgets::TableView;

// Makes the window once and hidden; the table inside it is made anew by buildList() at each
// opening.
void PlaysList::create() {
    const VisibleArea& area = frame().area();
    Group* layer = frame().layer(EditorLayer::playsListWindow);
    // The group's origin is the centre of the window, so half the height is added to put its top
    // edge 60 below the visible area's top. Offsets such as -kHeight / 2 + 44 count down from that
    // edge.
    m_window = display::newGroup(
        layer,
        {.x = area.left + top_bar::kPlaysX, .y = area.top + 60 + kHeight / 2, .isVisible = false});
    m_window->setObjectName(QStringLiteral("playsList"));
    Picture* frameImage = display::newImageRect(
        m_window, QStringLiteral("images/ui/windows/list.png"), kWidth, kHeight);
    // Takes every touch on the background, so that none goes through to what lies under the
    // window.
    frameImage->addTouchListener([](TouchEvent&) { return true; });
    display::newText(m_window, {.text = QStringLiteral("Plays"), .fontSize = 20, .bold = true},
                     {.x = -60, .y = -kHeight / 2 + 44});
    m_editPlay = new Switch({.id = QStringLiteral("editPlay"),
                             .style = QStringLiteral("text"),
                             .x = 90,
                             .y = -kHeight / 2 + 44,
                             .onRelease = [this](Switch& button) { editPressed(button); },
                             .parent = m_window});
    m_editPlay->setObjectName(QStringLiteral("editPlay"));
    display::newText(m_editPlay, {.text = QStringLiteral("Edit"), .fontSize = 15, .bold = true});
    // The dialog is placed in the layer and not in m_window, so it can be shown while the list is
    // hidden.
    m_renameDialog = std::make_unique<EditDialog>(
        frame().layer(EditorLayer::playsListWindow), QStringLiteral("renamePlay"), 512,
        area.top + 180, [this] { closeRename(); }, [this] { saveRename(); });
    frame().panels().add(PanelSlot::playRename, {QStringLiteral("playRename"),
                                                 [this] { return m_renameDialog->isShown(); },
                                                 [this] {
                                                     // Closing every panel leaves the list closed
                                                     // too.
                                                     if (m_renameDialog->isShown())
                                                         closeRename(false);
                                                 }});
}

// Finds the switch by its object name at each call. The result is null when the toolbar has no
// such child or the child is not a Switch, so callers test it.
Switch* PlaysList::playsSwitch() const {
    for (DisplayObject* child : frame().layer(EditorLayer::toolbar)->children())
        if (child->objectName() == QLatin1String("playBookB")) return qobject_cast<Switch*>(child);
    return nullptr;
}

// Acts on the state the switch already has: off closes the list, on opens it. closeRename() relies
// on this when it sets the switch on and calls here.
void PlaysList::playsPressed(Switch& button) {
    if (!button.isOn()) {
        closePlaysList();
        return;
    }
    const Players* players = frame().feature<Players>();
    // toggleRun() is called only for a run in progress and not paused; on a paused one it would
    // have the opposite effect.
    if (auto* run = frame().feature<PlayAnimation>(); run != nullptr && players != nullptr &&
                                                      players->runState().playRunning &&
                                                      !players->runState().pause)
        run->toggleRun();
    if (auto* save = frame().feature<SaveWindow>()) save->setEditingCategory(false);
    m_editPlay->setState(m_editingPlay);
    if (auto* routes = frame().feature<Routes>()) routes->finishActiveRoute();
    frame().closePanels();
    frame().disableTouches();
    // Set again because closePlaysList() turns the switch off, and closing the panels may have
    // closed an open list. Touches are disabled after the panels for the same reason, since
    // closePlaysList() enables them.
    button.setState(true);
    if (auto* save = frame().feature<SaveWindow>()) save->resetCategoryList();
    waitUntilFree();
}

void PlaysList::waitUntilFree() {
    PlaybookManager& manager = frame().context().storage.playbooks;
    runtime::Timeline& timeline = frame().context().timeline;
    if (!manager.isBusy()) {
        buildList();
        return;
    }
    if (frame().spinner() != nullptr) frame().spinner()->show(true);
    // A second press while the playbooks are busy replaces the earlier wait, so one poll at most
    // leads to buildList().
    if (m_busyWait) timeline.cancel(*m_busyWait);
    // The editor may go while the playbooks are busy: the wait then ends without it.
    const auto wait = std::make_shared<runtime::Id>(0);
    // The callback tests this before it uses any member. Its own shared copy of the timer id lets
    // it cancel the poll even when m_busyWait has gone with the list.
    const std::weak_ptr<bool> alive = m_alive;
    *wait = timeline.performWithDelay(
        kBusyPollMs,
        [this, alive, wait, &manager, &timeline] {
            if (alive.expired()) {
                timeline.cancel(*wait);
                return;
            }
            // Still busy: the timer repeats until it is cancelled, so returning is enough to try
            // again.
            if (manager.isBusy()) return;
            timeline.cancel(*wait);
            // Forgets the finished timer, so that the next wait does not cancel an id that is no
            // longer in use.
            m_busyWait.reset();
            ActivitySpinner* spinner = frame().spinner();
            timeline.performWithDelay(kSpinnerHideMs, [spinner] {
                if (spinner != nullptr) spinner->show(false);
            });
            // The switch may have gone off while the playbooks were busy.
            if (Switch* button = playsSwitch(); button != nullptr && button->isOn()) buildList();
        },
        0);
    m_busyWait = *wait;
}

// An earlier table is removed first, and the swipe state is reset because it may refer to that
// table's rows. The window is shown only once the rows are in.
void PlaysList::buildList() {
    if (m_list) m_list->removeSelf();
    m_list = new TableView({.parent = m_window,
                            .id = QStringLiteral("playsTable"),
                            .left = -kListWidth / 2,
                            .top = kHeight / 2 - 406,
                            .width = kListWidth,
                            .height = kListHeight,
                            .onRowRender = [this](TableRow& row) { renderRow(row); },
                            .onRowTouch = [this](TableRowEvent& event) { rowTouched(event); }});
    m_swipe.reset();
    fillPlayList();
    m_window->setVisible(true);
}

// A header goes in whenever the category differs from that of the play before, so plays of one
// category have to come next to each other in getPlayList(). Categories A, A, B give header A, two
// plays, header B, one play. The first flag gives a header even to an opening category that is
// empty, which would otherwise equal the initial previous. m_rows itself holds no headers.
void PlaysList::fillPlayList() {
    document::Playbook* playbook = frame().context().storage.playbooks.getActivePlaybook();
    m_rows = playbook != nullptr ? playbook->getPlayList() : Json::array();
    const CurrentPlay& current = frame().currentPlay();
    QString previous;
    bool first = true;
    for (const Json& row : m_rows) {
        const QString category = jsonutil::text(row, "category");
        if (first || category != previous)
            m_list->insertRow({.height = kHeaderRowHeight, .isCategory = true, .title = category});
        first = false;
        previous = category;
        const qint64 id = jsonutil::integer(row, "id", -1);
        const bool isCurrent = current.id == id;
        m_list->insertRow({.id = QString::number(id),
                           .height = kPlayRowHeight,
                           .title = jsonutil::text(row, "name"),
                           .color = isCurrent
                                        ? std::optional<QColor>(platform::paletteColor("orange"))
                                        : std::nullopt});
    }
}

void PlaysList::renderRow(TableRow& row) {
    Text* title = display::newText(
        &row,
        {.text = row.title(), .fontSize = row.isCategory() ? 15.0 : 20.0, .bold = row.isCategory()},
        {.x = 16, .y = row.rowHeight() / 2, .anchorX = 0});
    // Header rows are titled in orange; the current play's row has an orange background.
    if (row.isCategory()) title->setFillColor(platform::paletteColor("orange"));
}

// The swipe handler comes first, and a touch it takes neither loads nor renames. Headers and the
// plays of a read-only editor cannot be deleted, but the handler still sees their events.
void PlaysList::rowTouched(TableRowEvent& event) {
    if (event.row == nullptr) return;
    const bool deletable = !event.row->isCategory() && !frame().isReadOnly();
    if (m_swipe.handle(*m_list, event, deletable, [this](const TableRowEvent& released) {
            deletePlay(released.id, released.index);
        }))
        return;
    if (event.row->isCategory()) return;
    const qint64 id = event.id.toLongLong();
    if (m_editingPlay) {
        openRename(id, event.row->title());
        return;
    }
    if (auto* records = frame().feature<PlayRecords>()) records->loadPlay(id);
    frame().panels().close(PanelSlot::playsList);
}

void PlaysList::deletePlay(const QString& id, int index) {
    PlaybookManager& manager = frame().context().storage.playbooks;
    document::Playbook* playbook = manager.getActivePlaybook();
    PlayRecords* records = frame().feature<PlayRecords>();
    if (playbook == nullptr || records == nullptr) return;
    // The play goes from the file first; a file that cannot be written keeps it, and the row.
    const Json before = playbook->data();
    playbook->plays().remove(Json{{"id", id.toLongLong()}});
    // saveOrRestore() gets the copy taken before the removal, so that a failed save can put the
    // play back. The sync and the row's removal wait for its success.
    if (!records->saveOrRestore(*playbook, before, kDeleteTitle, kDeleteFailedText)) return;
    manager.syncPlaybooks(QStringLiteral("active"));
    m_list->deleteRow(index);
    // Searched by id because the table index also counts headers: after one header, the second
    // play is the third row of the table but the second entry of m_rows.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (jsonutil::integer(m_rows[i], "id", -1) == id.toLongLong()) m_rows.erase(i);
}

// Returns everything to the state before opening, edit mode included, so the next opening starts
// with taps that load. Touches stay disabled when the editor is read-only. Clearing m_list makes
// dump() report the list as closed.
void PlaysList::closePlaysList() {
    Switch* button = playsSwitch();
    if (button != nullptr) button->setState(false);
    if (!frame().isReadOnly()) frame().enableTouches();
    m_editingPlay = false;
    if (m_editPlay) m_editPlay->setState(false);
    if (m_list) m_list->removeSelf();
    m_list.clear();
    m_rows = Json::array();
    m_swipe.reset();
    if (m_window) m_window->setVisible(false);
}

// The switch has already changed when this runs, so a refusal has to set it back. Otherwise only
// the meaning of the next tap changes; the rows stay as they are.
void PlaysList::editPressed(Switch& button) {
    if (frame().isReadOnly()) {
        button.setState(false);
        frame().alertUser(editor_alerts::Alert::readOnly);
        return;
    }
    m_editingPlay = button.isOn();
}

// The id and old name are kept here because the row is gone by the time the dialog is confirmed.
// Touches are disabled last, since closePlaysList() enables them.
void PlaysList::openRename(qint64 id, const QString& name) {
    m_renamedId = id;
    m_oldName = name;
    m_renameDialog->open(frame().context().stage, QStringLiteral("renamePlayField"), name,
                         Qt::AlignLeft, [this] { saveRename(); });
    frame().panels().close(PanelSlot::playsList);
    frame().disableTouches();
}

// A bad character, a name in use or a failed save returns with the dialog still open, so that the
// user can correct the text or try again.
void PlaysList::saveRename() {
    if (m_renameDialog->field() == nullptr) return;
    const QString name = m_renameDialog->field()->text();
    if (PlaybookManager::hasBadChars(name)) {
        frame().alertBadCharacters(QStringLiteral("the play name"));
        return;
    }
    // Has to come before the search for duplicates, where the play would match its own unchanged
    // name.
    if (name == m_oldName) {
        closeRename();
        return;
    }
    PlaybookManager& manager = frame().context().storage.playbooks;
    document::Playbook* playbook = manager.getActivePlaybook();
    if (playbook == nullptr) return;
    // Compares with every play of the playbook, whatever its category. A play whose name is
    // missing or not a string does not count as a match.
    for (const Json& play : playbook->data()["plays"])
        if (jsonutil::text(play, "name") == name && play.value("name", Json()).is_string()) {
            frame().context().alerts.showAlert(kRenameTitle, kRenameText, {QStringLiteral("Ok")});
            return;
        }
    // The play of the tapped row, which may share its old name with another play.
    Json* play = m_renamedId ? playbook->getPlay(*m_renamedId) : nullptr;
    PlayRecords* records = frame().feature<PlayRecords>();
    if (play != nullptr && records != nullptr) {
        const Json before = playbook->data();
        (*play)["name"] = name;
        if (!records->saveOrRestore(*playbook, before, kRenameTitle, kRenameFailedText)) return;
        CurrentPlay& current = frame().currentPlay();
        // The title shows the loaded play, so it changes only when that play is the renamed one.
        if (current.id == m_renamedId) {
            current.name = name;
            frame().updateTitle();
        }
        manager.syncPlaybooks(QStringLiteral("active"));
    }
    closeRename();
}

// The dialog closes first, so that the playRename panel finds it hidden when playsPressed() closes
// all panels. Reopening goes through playsPressed() and so builds the table again with the new
// name, and with edit mode off.
void PlaysList::closeRename(bool reopenList) {
    m_renameDialog->close();
    m_editingPlay = false;
    m_renamedId.reset();
    if (!reopenList) return;
    if (Switch* button = playsSwitch()) {
        button->setState(true);
        playsPressed(*button);
    }
}

void PlaysList::dump(Json& state) const {
    // No table means a closed list and gives null; an open list without plays gives an empty rows
    // array instead.
    if (!m_list) {
        state["playsList"] = nullptr;
        return;
    }
    Json rows = Json::array();
    const CurrentPlay& current = frame().currentPlay();
    for (const Json& row : m_rows)
        rows.push_back({{"id", row["id"]},
                        {"name", row["name"]},
                        {"category", row["category"]},
                        {"current", current.id == jsonutil::integer(row, "id", -1)}});
    state["playsList"] = {{"rows", rows}, {"editing", m_editingPlay}};
}
