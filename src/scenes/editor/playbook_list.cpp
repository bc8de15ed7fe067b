/*
 * Runs the playbook list window and the name dialog that creates or renames a playbook. The two
 * take turns: Edit builds a hidden dialog and waits for a tap on a row, the tap closes the list
 * and shows the dialog, and Cancel or a successful Save asks the editor for the list again.
 * Requests to the rest of the editor go out as named phases through the playbook service. Opening
 * the list pauses a playing run and takes touches from the players, and the closing methods undo
 * this, so each opening needs its matching close. Windows disappear at once but their objects are
 * removed a turn later.
 */
#include "scenes/editor/playbook_list.h"

#include "platform/stage.h"
#include "platform/touch.h"
#include "scenes/editor/button_touched.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/players.h"
#include "scenes/editor/toolbar.h"
#include "scenes/editor/top_bar.h"
#include "ui/message_box.h"

using namespace platform;

namespace {

constexpr double kWindowWidth = 326;
// Pictures are placed by their centre: with the top at 58 and a height of 500, the window's centre
// is at 58 + 250 = 308 and its lower edge at 558.
constexpr double kWindowHeight = 500;
constexpr double kWindowTop = 58;
// The centre of the dialog. Its picture is 128 high and so spans 186 to 314, with the name field
// centred at 224 and the buttons at 290.
constexpr double kDialogY = 250;
const QString kFirstName = QStringLiteral("Playbook Name");

}  // namespace

// The connection made in create has no receiver object that would end it, and its lambda holds
// this panel. It must be cut here, or a later signal would call into a destroyed panel.
PlaybookListPanel::~PlaybookListPanel() {
    for (const QMetaObject::Connection& connection : m_connections) QObject::disconnect(connection);
}

void PlaybookListPanel::create() {
    PanelRegistry& panels = frame().panels();
    // The list counts as open with the PlayBooks switch; the dialog on its own.
    panels.add(PanelSlot::playbookWindows,
               {QStringLiteral("playbookEditWindow"), [this] { return isDialogShown(); },
                [this] {
                    // The dialog goes first, then the list with resume set, so a run paused by the
                    // opening can go on. Both calls do nothing for a window that is not shown.
                    closePbWindow();
                    closePbListWindow(true);
                }});
    PlaybookManager& playbooks = frame().context().storage.playbooks;
    // A deletion the coach declined, or one that failed: the dialog goes.
    m_connections.push_back(QObject::connect(&playbooks, &PlaybookManager::editWindowClosed,
                                             [this] { closePbWindow(); }));
}

void PlaybookListPanel::hide() {
    cleanDisplay();
}

void PlaybookListPanel::notify(const char* phase) {
    frame().context().storage.playbooks.notifyEditor(QLatin1String(phase));
}

// True while a run moves. A paused run still counts for runIsActive, so "active but not playing"
// is how closePbListWindow recognises a pause.
bool PlaybookListPanel::runIsPlaying() const {
    const Players* players = frame().feature<Players>();
    return players && players->runState().playRunning && !players->runState().pause;
}

bool PlaybookListPanel::runIsActive() const {
    const Players* players = frame().feature<Players>();
    return players && players->runState().playRunning;
}

// The editor's own callback: the message box's bar follows a full synchronisation.
void PlaybookListPanel::editorSyncProgress(const SyncResult& result) {
    MessageBox* box = frame().messageBox();
    if (!result.isFinal()) {
        // Progress without a known total is dropped, which also keeps the division below from a
        // zero total.
        if (!box || result.total <= 0) return;
        if (!box->isShown()) box->show(true);
        if (box->progressBar()) box->progressBar()->setValue(result.current / result.total);
        return;
    }
    // The box is hidden before the alert appears. Of the error codes, this one alone is reported
    // here.
    if (box && box->isShown()) box->show(false);
    if (result.errorCode == QLatin1String("NoCredentialsError"))
        frame().context().alerts.showAlert(QStringLiteral("Can't connect to Network"),
                                           result.message, {QStringLiteral("Ok")});
}

void PlaybookListPanel::displayPbList(PlaybookListView::SyncCallback callback) {
    SceneContext& context = frame().context();
    // A list that is still there is removed first, so opening twice does not stack two windows.
    if (m_listGroup) m_listGroup->removeSelf();
    const double x = frame().area().left + top_bar::kPlayBooksX + 40;
    m_listGroup = display::newGroup(frame().layer(EditorLayer::playsListWindow));
    m_listGroup->setObjectName(QStringLiteral("playbookListWindow"));
    Picture* window = display::newImageRect(
        m_listGroup, QStringLiteral("images/ui/windows/list.png"), kWindowWidth, kWindowHeight,
        {.x = x, .y = kWindowTop + kWindowHeight / 2});
    // Takes the touches that land on the window's background, so that they do not reach what lies
    // beneath it.
    window->addTouchListener([](TouchEvent&) { return true; });
    Picture* add =
        display::newImageRect(m_listGroup, QStringLiteral("images/ui/buttons/addPlaybook.png"), 126,
                              31, {.x = x - 80, .y = kWindowTop + 32});
    add->setObjectName(QStringLiteral("addPlaybookB"));
    if (!callback) callback = [this](const SyncResult& result) { editorSyncProgress(result); };
    m_listView = getListView(m_listGroup, {}, true, std::move(callback));
    // This phase is a toggle, so it is sent for a moving run only; sent for a paused one it would
    // start it. closePbListWindow sends it again to resume.
    if (runIsPlaying()) notify("runToggle");
    if (frame().panels().openPanels().contains(QStringLiteral("saveWindow")))
        notify("hideSavePlayMenu");
    notify("hidePlaysList");
    notify("removePlayerTouch");
    m_editSwitch =
        new widgets::Switch({.style = QStringLiteral("secondaryButton"),
                             .x = x + 110,
                             .y = kWindowTop + 32,
                             .onRelease = [this](widgets::Switch&) { editPressed(false); },
                             .parent = m_listGroup});
    m_editSwitch->setObjectName(QStringLiteral("editPlaybooksB"));
    display::newText(m_editSwitch, {.text = QStringLiteral("Edit"), .fontSize = 15, .bold = true});
    add->addTouchListener([this](TouchEvent& event) {
        if (event.phase != TouchPhase::ended) return true;
        // Closing the list gives the players their touches back on an editable playbook, so they
        // are taken away again below for the time of the dialog. The run stays paused, as resume
        // is false.
        closePbListWindow(false);
        editPressed(true);
        notify("removePlayerTouch");
        return true;
    });
    // Half the list's width to the left of x centres it in the window. Its top is at 58 + 60 =
    // 118, below the button row, which is centred at 90 and ends near 106.
    if (m_listView) m_listView->setPosition(x - PlaybookListView::kWidth / 2, kWindowTop + 60);
    m_listGroup->setVisible(true);
    Q_UNUSED(context);
}

// Builds a view without storing it: displayPbList puts its own into m_listView. With noOptions the
// highlight and the delete action are set over whatever the caller passed, while a tap action from
// the caller is kept in either case.
PlaybookListView* PlaybookListPanel::getListView(Group* parent, ListOptions options, bool noOptions,
                                                 PlaybookListView::SyncCallback callback) {
    PlaybookManager& playbooks = frame().context().storage.playbooks;
    if (noOptions) {
        options.highlightActive = true;
        options.deleteAction = [&playbooks](qint64 id, bool silent) {
            playbooks.deletePlaybook(id, silent);
        };
    }
    if (!options.tapAction)
        options.tapAction = [this](PlaybookListView&, const ListRow& row) { standardTap(row); };
    auto* list =
        new PlaybookListView(frame().context(), parent, std::move(options), std::move(callback));
    // The list is also the context object, so the connection ends with it. A replacement is taken
    // over only while the panel has a list, since a closed panel must not get one back. The dialog
    // closes either way, because its name may belong to the old rows.
    QObject::connect(list, &PlaybookListView::replaced, list, [this](PlaybookListView* next) {
        if (m_listView && m_listView != next) m_listView = next;
        closePbWindow();
    });
    return list;
}

void PlaybookListPanel::standardTap(const ListRow& row) {
    SceneContext& context = frame().context();
    if (!m_editMode) {
        context.storage.playbooks.activatePlaybook(row.id);
        return;
    }
    // The alert leaves both the list and edit mode as they are, so another playbook can be tapped
    // next.
    if (row.readOnly) {
        context.alerts.showAlert(QStringLiteral("Read-Only PlayBook"),
                                 QStringLiteral("Playbook name cannot be modified."),
                                 {QStringLiteral("Ok")});
        return;
    }
    // This also ends edit mode. The dialog that editPressed built is still there, hidden, and is
    // shown by the next steps.
    closePbListWindow(false);
    notify("removePlayerTouch");
    if (m_editGroup) m_editGroup->setVisible(true);
    if (m_dialogGroup) m_dialogGroup->setVisible(true);
    makeNameField(DialogMode::rename);
    // makeNameField starts from the active playbook's name, but the tapped row is the one to
    // rename. With "Spring" active and "Fall" tapped, both the field and m_oldName change from
    // "Spring" to "Fall"; otherwise saveName would rename the wrong playbook.
    m_oldName = row.title;
    m_nameField->setText(row.title);
    context.stage.setKeyboardFocus(m_nameField);
}

// The group is made on first use and stays between dialogs, as closePbWindow merely hides it.
// cleanDisplay removes it, and the next call then makes a new one.
Group* PlaybookListPanel::dialogParent() {
    if (!m_editGroup) {
        m_editGroup = display::newGroup(frame().layer(EditorLayer::savePlayWindow));
        m_editGroup->setObjectName(QStringLiteral("playbookEditWindow"));
        m_editGroup->setVisible(false);
    }
    return m_editGroup;
}

// Handles three cases: a new playbook shows the dialog at once, the first press of Edit builds it
// hidden and turns edit mode on, and a second press removes it and turns edit mode off.
void PlaybookListPanel::editPressed(bool add) {
    SceneContext& context = frame().context();
    if (context.storage.playbooks.isReadOnlyPlaybook()) {
        notify("showReadOnlyWarning");
        // The switch has already moved under the finger, so it is set back when nothing can be
        // edited.
        if (m_editSwitch) m_editSwitch->setState(false);
        return;
    }
    if (m_dialogGroup) m_dialogGroup->removeSelf();
    if (m_nameField) m_nameField->removeSelf();
    // makeNameField keeps a field it finds, so the old one has to be forgotten for the new dialog
    // to get its own.
    m_nameField.clear();
    Group* edit = dialogParent();
    m_dialogGroup = display::newGroup(edit);
    m_dialog =
        display::newImageRect(m_dialogGroup, QStringLiteral("images/ui/windows/baseEdit.png"), 328,
                              128, {.x = context.stage.contentCenterX(), .y = kDialogY});
    m_dialog->addTouchListener([](TouchEvent&) { return true; });
    if (add) {
        if (isListShown()) closePbListWindow(false);
        m_editMode = false;
        makeNameField(DialogMode::create);
    } else if (!m_editMode) {
        m_editMode = true;
        // Just the inner group is hidden. The outer one is shown below, which lets closePbWindow
        // clear away a dialog that is still waiting.
        m_dialogGroup->setVisible(false);
    } else {
        m_editMode = false;
        m_dialogGroup->removeSelf();
        m_dialogMode = DialogMode::none;
        return;
    }
    notify("removePlayerTouch");
    addCancelAndSave();
    edit->setVisible(true);
}

void PlaybookListPanel::addCancelAndSave() {
    const double cx = frame().context().stage.contentCenterX();
    const auto button = [this, cx](const char* name, const char* picture, double dx,
                                   std::function<void()> action) {
        Picture* made = display::newImageRect(
            m_dialogGroup, QStringLiteral("images/ui/buttons/%1.png").arg(QLatin1String(picture)),
            52, 32, {.x = cx + dx, .y = kDialogY + 40});
        made->setObjectName(QLatin1String(name));
        // The action is captured by value, since the parameter is gone by the time the button is
        // touched.
        editor_buttons::buttonTouched(made, {.action = [action](DisplayObject*) { action(); }});
    };
    button("playbookCancelB", "cancel", -120, [this] { showListAgain(); });
    button("playbookSaveB", "save", 120, [this] { saveName(); });
}

void PlaybookListPanel::makeNameField(DialogMode mode) {
    // The mode is set even when the field already exists, because saveName decides by it between
    // renaming and creating.
    m_dialogMode = mode;
    if (m_nameField) return;
    SceneContext& context = frame().context();
    m_nameField = new TextField(
        m_dialogGroup,
        {.x = context.stage.contentCenterX(), .y = kDialogY - 26, .width = 300, .height = 48});
    m_nameField->setObjectName(QStringLiteral("playbookNameField"));
    m_nameField->setFont(20);
    QString first = kFirstName;
    if (mode == DialogMode::rename) first = context.storage.playbooks.getActivePlaybookName();
    m_nameField->setText(first);
    m_oldName = first;
    m_nameField->setUserInputListener([this](const UserInputEvent& event) {
        if (event.phase == QLatin1String("ended")) {
            // Leaving the field gives up the keyboard without saving; submitting the text does the
            // same as the Save button.
            frame().context().stage.setKeyboardFocus(nullptr);
        } else if (event.phase == QLatin1String("submitted")) {
            saveName();
        }
    });
}

void PlaybookListPanel::saveName() {
    if (!m_nameField) return;
    PlaybookManager& playbooks = frame().context().storage.playbooks;
    const QString typed = m_nameField->text();
    const bool done = m_dialogMode == DialogMode::rename
                          ? playbooks.renamePlaybookFromName(m_oldName, typed)
                          : playbooks.createPlaybookFromName(typed);
    // When the service returns false the dialog stays open with the typed text, so the name can be
    // changed and saved again.
    if (done) showListAgain();
}

void PlaybookListPanel::showListAgain() {
    closePbWindow(true);
    m_editMode = false;
    notify("showPlaybookList");
    // runIsActive counts a paused run too, so the toggle is sent in both states.
    if (runIsActive()) notify("runToggle");
    // Brings the toolbar's switch in line with the list. A switch that is already on is left
    // alone.
    if (const Toolbar* toolbar = frame().feature<Toolbar>())
        if (widgets::Switch* button = toolbar->playBookListButton(); button && !button->isOn())
            button->setState(true);
}

void PlaybookListPanel::closePbListWindow(bool resume) {
    if (!isListShown()) return;
    if (m_listView) m_listView->dispose();
    // The pointers are cleared at once, not when the objects go, so isListShown is false for
    // everything called after this and a second close does nothing.
    m_listView.clear();
    m_editMode = false;
    // The group's objects may be inside their own touch handlers: the group goes next turn.
    QPointer<Group> group = m_listGroup;
    group->setVisible(false);
    m_listGroup.clear();
    frame().context().timeline.performWithDelay(0, [group] {
        // The group may have been removed by other means before the next turn; the QPointer is
        // null then.
        if (group) group->removeSelf();
    });
    if (!frame().context().storage.playbooks.isReadOnlyPlaybook()) notify("addPlayerTouch");
    // Active but not playing means paused, the one state in which the toggle resumes. A moving run
    // would be stopped by it.
    if (resume && runIsActive() && !runIsPlaying()) notify("runToggle");
}

void PlaybookListPanel::closePbWindow(bool) {
    if (!isEditGroupShown()) return;
    // The keyboard is taken from the field while m_nameField still points to it, since the pointer
    // is cleared below.
    if (frame().context().stage.keyboardFocus() == m_nameField.data())
        frame().context().stage.setKeyboardFocus(nullptr);
    if (m_dialogGroup) {
        QPointer<Group> group = m_dialogGroup;
        group->setVisible(false);
        frame().context().timeline.performWithDelay(0, [group] {
            if (group) group->removeSelf();
        });
    }
    m_dialogGroup.clear();
    if (!frame().context().storage.playbooks.isReadOnlyPlaybook()) notify("addPlayerTouch");
    m_editGroup->setVisible(false);
    m_nameField.clear();
    m_dialogMode = DialogMode::none;
}

// Closing first releases the keyboard, the list view and the players' touches. The loop then
// removes what closing leaves behind: the outer dialog group, which is merely hidden, and a list
// group that was not visible.
void PlaybookListPanel::cleanDisplay() {
    closePbWindow();
    closePbListWindow(false);
    for (Group* group : {m_editGroup.data(), m_listGroup.data()})
        if (group) group->removeSelf();
    m_editGroup.clear();
    m_listGroup.clear();
    m_dialogGroup.clear();
}

void PlaybookListPanel::dump(Json& state) const {
    // Indexed by the value of DialogMode, so the order must follow the enum: none is 0, create is
    // 1 and written as "new", rename is 2. A dialog waiting hidden in edit mode is reported as
    // "none".
    static const char* const modes[] = {"none", "new", "rename"};
    Json list = {{"open", isListShown()},
                 {"editMode", m_editMode},
                 {"dialog", isDialogShown() ? modes[static_cast<int>(m_dialogMode)] : "none"},
                 {"name", m_nameField ? m_nameField->text() : QString()},
                 {"rows", m_listView ? m_listView->dumpRows() : Json::array()}};
    state["playbookList"] = list;
}
