/*
 * Runs the playbook list on the home page and the controls for the selected playbook. A tap stores
 * the row's id and sets the controls from a fresh lookup in the storage's list; the controls then
 * start calls whose answers arrive later in callbacks. The panel's message box is shown before
 * such a call, and the path that ends the work has to hide it. Callbacks that touch this object
 * hold a weak pointer to m_alive, because the page can close while a call runs. When the list is
 * refreshed, the selection is dropped and the controls stay hidden until the next tap.
 */
#include "scenes/network/my_playbooks.h"

#include "platform/stage.h"
#include "platform/touch.h"
#include "scenes/network/vantrel_network_scene.h"
#include "scenes/panel_look.h"
#include "shell/language.h"
#include "sync/confirmed_copies.h"

using namespace platform;

namespace {

const QString kOk = QStringLiteral("Ok");
const QString kCantShare = QStringLiteral("Can't share playbook");
// The home page's two columns inside the panel.
constexpr double kListX = 512 - VantrelNetworkScene::kPanelWidth / 2 + 40;
// Positions are absolute: the panel is centred on 512, 384, so half its size is taken off to reach
// its left and top edges.
constexpr double kTop = 384 - VantrelNetworkScene::kPanelHeight / 2;
// The actions begin 50 to the right of the list's right edge.
constexpr double kActionsX = kListX + PlaybookListView::kWidth + 50;
constexpr double kHideMessageMs = 50;

}  // namespace

// A touch does not change the mark by itself; it calls onTouchEnded, and the owner decides through
// setChecked. That lets the owner refuse a change or take it back when a call fails. The mark
// starts hidden, so a new box is unchecked.
CheckBox::CheckBox(Group* parent, const QString& name, const QString& text, double x, double y,
                   std::function<void(CheckBox&)> onTouchEnded)
    : Group(parent) {
    setObjectName(name);
    setPosition(x, y);
    Shape* box = display::newRoundedRect(this, 14, 0, 28, 28, 4);
    box->setFillColor(rgba(0.12, 0.12, 0.12));
    box->setStrokeColor(rgba(0.8, 0.8, 0.8));
    box->setStrokeWidth(2);
    m_mark = display::newText(this, {.text = QStringLiteral("✓"), .fontSize = 22, .bold = true},
                              {.x = 14, .y = 0});
    m_mark->setFillColor(platform::paletteColor("orange"));
    m_mark->setVisible(false);
    display::newText(this, {.text = text, .fontSize = 16}, {.x = 40, .y = 0, .anchorX = 0});
    // The box and its text take the touch.
    Shape* area = display::newRect(this, 170, 0, 340, 36);
    // Transparent, so the box and text show through. Centred at 170 with a width of 340, the area
    // covers x 0 to 340, and its height of 36 reaches 4 beyond the box above and below.
    area->setFillColor(rgba(0, 0, 0, 0));
    area->setObjectName(name);
    area->addTouchListener([this, onTouchEnded](TouchEvent& event) {
        if (event.phase == TouchPhase::ended && onTouchEnded) onTouchEnded(*this);
        return true;
    });
}

// The visibility of the mark is the state itself; there is no second flag to keep in step.
bool CheckBox::isChecked() const {
    return m_mark->isVisible();
}

void CheckBox::setChecked(bool checked) {
    m_mark->setVisible(checked);
}

// The message is shown first, because the list made below reports its synchronisation to
// listSynced(), which takes the message away. The action area is built last, so the list's refresh
// callback tests m_actions before using it.
MyPlaybooks::MyPlaybooks(VantrelNetworkScene& panel, Group* page) : m_panel(panel), m_page(page) {
    m_panel.showMessage(true, Language().message("playbooks", "syncing"));
    Text* label = display::newText(
        page, {.text = QStringLiteral("My PlayBooks"), .fontSize = 18, .bold = true},
        {.x = kListX, .y = kTop + 100, .anchorX = 0});
    label->setFillColor(platform::paletteColor("orange"));
    ListOptions options;
    options.highlightActive = false;
    PlaybookManager& playbooks = m_panel.context().storage.playbooks;
    // Captures the manager and not this page, so it needs no test of m_alive.
    options.deleteAction = [&playbooks](qint64 id, bool silent) {
        playbooks.deletePlaybook(id, silent);
    };
    // Each callback gets a copy. Once this object is destroyed the weak pointer expires, and the
    // callback returns without touching it.
    std::weak_ptr<bool> alive = m_alive;
    options.tapAction = [this, alive](PlaybookListView& list, const ListRow& row) {
        if (!alive.expired()) select(list, row);
    };
    // A refresh hands over the list to use from now on. The selected row may be missing from it,
    // so selection, action area and share field go together.
    options.onRefresh = [this, alive](PlaybookListView* next) {
        if (alive.expired()) return;
        if (m_actions) m_actions->setVisible(false);
        m_list = next;
        m_selected.reset();
        removeShareField();
    };
    m_list = new PlaybookListView(m_panel.context(), page, std::move(options),
                                  [this, alive](const SyncResult& result) {
                                      if (!alive.expired()) listSynced(result);
                                  });
    m_list->setPosition(kListX, kTop + 120);
    buildActions();
}

// This object can go before the page does, as in the panel's logOut(), so the field and the list
// are not left to the page's group. If the page has already deleted them, the QPointers are null
// and are skipped.
MyPlaybooks::~MyPlaybooks() {
    // Nothing of the context here: at the app's end it may be gone already.
    if (m_shareField) m_shareField->removeSelf();
    if (m_list) m_list->dispose();
}

void MyPlaybooks::listSynced(const SyncResult& result) {
    if (!result.isFinal()) {
        progress(result);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // The message goes after 50 ms instead of at once. The page may close in between, so the timer
    // tests m_alive again.
    m_panel.context().timeline.performWithDelay(kHideMessageMs, [this, alive] {
        if (!alive.expired()) m_panel.showMessage(false);
    });
    if (result.errorCode == QLatin1String("NoCredentialsError"))
        m_panel.context().alerts.showAlert(QStringLiteral("Can't connect to Network"),
                                           result.message, {kOk});
}

void MyPlaybooks::progress(const SyncResult& result) {
    // A total of 0 leaves the bar where it is and keeps the division from a zero divisor.
    MessageBox* box = m_panel.messageBox();
    if (box && box->progressBar() && result.total > 0)
        box->progressBar()->setValue(result.current / result.total);
}

// Builds the controls hidden; select() sets them for a row and shows them. The share controls have
// a group of their own inside the action area, so they can be hidden while the keep box stays.
void MyPlaybooks::buildActions() {
    m_actions = display::newGroup(m_page);
    m_actions->setObjectName(QStringLiteral("actionArea"));
    std::weak_ptr<bool> alive = m_alive;
    m_keep = new CheckBox(m_actions, QStringLiteral("keepBox"),
                          QStringLiteral("Keep PlayBook on Vantrel® Network"), kActionsX,
                          kTop + 150, [this, alive](CheckBox&) {
                              if (!alive.expired()) keepPressed();
                          });
    m_shareGroup = display::newGroup(m_actions);
    m_readOnly = new CheckBox(m_shareGroup, QStringLiteral("readOnlyBox"),
                              QStringLiteral("Share PlayBook read-only"), kActionsX, kTop + 210,
                              [this, alive](CheckBox&) {
                                  if (!alive.expired()) readOnlyPressed();
                              });
    display::newText(m_shareGroup,
                     {.text = QStringLiteral("Share PlayBook with:"), .fontSize = 16, .bold = true},
                     {.x = kActionsX, .y = kTop + 270, .anchorX = 0});
    m_shareButton = new widgets::Button({.id = QStringLiteral("shareB"),
                                         .x = kActionsX + 80,
                                         .y = kTop + 370,
                                         .width = 160,
                                         .height = 40,
                                         .label = QStringLiteral("Share"),
                                         .fontSize = 17,
                                         .onPress = [](widgets::Button& b) { b.setAlpha(0.5); },
                                         .onRelease =
                                             [this, alive](widgets::Button& b) {
                                                 // The look is restored even when the page object is
                                                 // gone, since the button is passed in; only share()
                                                 // needs this object.
                                                 b.setAlpha(1);
                                                 if (!alive.expired()) share();
                                             },
                                         .parent = m_shareGroup});
    m_shareButton->setObjectName(QStringLiteral("shareB"));
    m_actions->setVisible(false);
}

// Makes an empty field for each shareable selection, so a name typed for one playbook is not
// carried over to the next. Being in the panel's field set, it dims while a message is shown and
// goes when that set is cleared.
void MyPlaybooks::makeShareField() {
    removeShareField();
    m_shareField = new TextField(m_shareGroup, {.x = kActionsX + 150,
                                                .y = kTop + 310,
                                                .width = 300,
                                                .height = 40,
                                                .placeholder = QStringLiteral("username")});
    m_shareField->setObjectName(QStringLiteral("shareField"));
    m_shareField->setFont(18);
    m_panel.fieldSet().add(m_shareField);
    QPointer<TextField> field = m_shareField;
    std::weak_ptr<bool> alive = m_alive;
    m_shareField->setUserInputListener([this, field, alive](const UserInputEvent& event) {
        if (!field || alive.expired()) return;
        if (event.phase == QLatin1String("editing") && event.text.contains(QLatin1Char('@'))) {
            // A name typed as "@name" is shared with "name".
            QString stripped = event.text;
            stripped.remove(QLatin1Char('@'));
            // Each "@" is removed, wherever it stands: "@ann" becomes "ann" and "a@b" becomes
            // "ab". The new text has none left, so an editing event for it would not strip again.
            field->setText(stripped);
        } else if (event.phase == QLatin1String("ended")) {
            m_panel.context().stage.setKeyboardFocus(nullptr);
        } else if (event.phase == QLatin1String("submitted")) {
            share();
        }
    });
}

// The keyboard focus is given up first, so that the stage does not keep a removed field as its
// focus. Without a field this does nothing, so callers need not check.
void MyPlaybooks::removeShareField() {
    if (!m_shareField) return;
    if (m_panel.context().stage.keyboardFocus() == m_shareField.data())
        m_panel.context().stage.setKeyboardFocus(nullptr);
    m_shareField->removeSelf();
}

// Looks the id up anew each time, because rows can change or vanish after the tap. The result is a
// copy, or nothing when no row is selected or the row is gone.
std::optional<PlaybookRow> MyPlaybooks::selectedRow() {
    if (!m_selected) return std::nullopt;
    for (const PlaybookRow& row : m_panel.context().storage.playbooks.playbookList())
        if (row.id == *m_selected) return row;
    return std::nullopt;
}

// The id is stored before selectedRow() is asked, which depends on it. The actions appear only
// when the session is online, the manager is not busy and the storage still lists the row;
// otherwise the row is selected with no actions.
void MyPlaybooks::select(PlaybookListView& list, const ListRow& row) {
    m_selected = row.id;
    list.select(row.id);
    SceneContext& context = m_panel.context();
    const std::optional<PlaybookRow> chosen = selectedRow();
    if (!context.storage.networkSession.offline && !context.storage.playbooks.isBusy() && chosen) {
        m_actions->setVisible(true);
        // Read-only sharing is chosen per playbook, so each selection starts with it off.
        m_readOnly->setChecked(false);
        const bool kept = chosen->isKept();
        // Sharing needs a playbook that is on the service and not read-only. A kept, read-only one
        // shows a ticked keep box and no share group; one that is not kept shows an empty box and
        // no share group.
        const bool shareable = kept && !chosen->readOnly;
        m_keep->setChecked(kept);
        m_shareGroup->setVisible(shareable);
        if (shareable)
            makeShareField();
        else
            removeShareField();
    } else {
        m_actions->setVisible(false);
        removeShareField();
    }
}

// Returns true when the action was refused and the user told, so the caller just returns. It is
// asked at the press because the connection may have gone since the row was selected.
bool MyPlaybooks::refusedOffline() {
    if (!m_panel.context().storage.networkSession.offline) return false;
    m_panel.context().alerts.showAlert(
        QStringLiteral("Can't change status"),
        QStringLiteral("You can't change the Vantrel® Network status of a playbook without an "
                       "internet connection"),
        {kOk});
    return true;
}

void MyPlaybooks::readOnlyPressed() {
    if (refusedOffline()) return;
    m_readOnly->setChecked(!m_readOnly->isChecked());
}

void MyPlaybooks::keepPressed() {
    if (refusedOffline()) return;
    // The box has not changed by itself, so this is the state before the press and gives the
    // direction. The message shown next is hidden here if the row is gone, otherwise by takeOff()
    // or the callback of keep().
    const bool wasKept = m_keep->isChecked();
    m_panel.showMessage(true, Language().message("playbooks", "syncing"));
    const std::optional<PlaybookRow> row = selectedRow();
    if (!row) {
        m_panel.showMessage(false);
        return;
    }
    if (wasKept)
        takeOff(*row);
    else
        keep();
}

void MyPlaybooks::takeOff(const PlaybookRow& row) {
    SceneContext& context = m_panel.context();
    // A missing or empty owner becomes "Unknown" for both the comparison and the alert. For user
    // "ann" such a playbook is therefore refused, just like one owned by "bob".
    const QString owner =
        row.owner.value_or(QString()).isEmpty() ? QStringLiteral("Unknown") : *row.owner;
    if (row.readOnly || owner != context.storage.networkSession.username) {
        context.alerts.showAlert(QStringLiteral("You can't change that"),
                                 QStringLiteral("Only the playbook owner (%1) can remove it from "
                                                "Vantrel® Network")
                                     .arg(owner),
                                 {kOk});
        m_panel.showMessage(false);
        return;
    }
    m_keep->setChecked(false);
    // The ids are copied for the callback, which runs later. It captures the context too, so the
    // registry and the stored copy follow the service's answer even after this page has closed;
    // only the steps on the page test m_alive.
    const qint64 id = row.id;
    const qint64 networkId = row.networkId.value_or(-1);
    std::weak_ptr<bool> alive = m_alive;
    context.storage.network.deletePlaybook(networkId, [this, alive, id, networkId,
                                                       &context](const Json& result) {
        if (!VantrelNetwork::isFinal(result)) return;
        if (VantrelNetwork::isSuccess(result)) {
            // The registry changes only once the service has confirmed it.
            context.storage.registry.makeLocal(id);
            confirmed_copies::remove(context.storage.files.documentsDirectory(), networkId);
            if (!alive.expired() && m_list) m_list->refresh();
        } else {
            context.alerts.showAlert(QStringLiteral("Error"),
                                     QStringLiteral("There was an unknown network error while "
                                                    "removing the playbook from Vantrel® Network"),
                                     {kOk});
            // The tick was taken off before the call, so a failure puts it back.
            if (!alive.expired() && m_keep) m_keep->setChecked(true);
        }
        if (!alive.expired()) m_panel.showMessage(false);
    });
}

// Ticks the box ahead of the answer; a failure takes the tick off again. *m_selected holds a value
// here, because keepPressed() comes this far only after selectedRow() has found the row.
void MyPlaybooks::keep() {
    m_keep->setChecked(true);
    std::weak_ptr<bool> alive = m_alive;
    m_panel.context().storage.playbooks.keepPlaybook(*m_selected,
                                                     [this, alive](const SyncResult& result) {
                                                         if (alive.expired()) return;
                                                         if (!result.isFinal()) {
                                                             progress(result);
                                                             return;
                                                         }
                                                         if (result.succeeded()) {
                                                             if (m_list) m_list->refresh();
                                                         } else if (m_keep) {
                                                             m_keep->setChecked(false);
                                                         }
                                                         m_panel.showMessage(false);
                                                     });
}

void MyPlaybooks::refused(const QString& text) {
    m_panel.context().alerts.showAlert(kCantShare, text, {kOk});
}

// Reached from the Share button and from the field's return key. The checks run in order and stop
// at the first failure, so at most one alert appears; a selection that is gone ends it before the
// message is shown.
void MyPlaybooks::share() {
    SceneContext& context = m_panel.context();
    const NetworkSession& session = context.storage.networkSession;
    if (session.offline) {
        refused(
            QStringLiteral("You can't share a playbook with another person without an "
                           "internet connection."));
        return;
    }
    const QString typed = m_shareField ? m_shareField->text() : QString();
    if (typed.isEmpty()) {
        refused(QStringLiteral("The username can't be left blank."));
        return;
    }
    if (typed.toLower() == session.username) {
        refused(QStringLiteral("You can't share a playbook with yourself."));
        return;
    }
    const std::optional<PlaybookRow> row = selectedRow();
    if (!row) return;
    m_panel.showMessage(true, Language().message("vantrelNetwork", "share"));
    std::weak_ptr<bool> alive = m_alive;
    // This copy goes through the following calls, so another selection made meanwhile does not
    // change which playbook is shared.
    const PlaybookRow chosen = *row;
    context.storage.network.findUser(typed, [this, alive, chosen, typed](const Json& result) {
        if (alive.expired() || !VantrelNetwork::isFinal(result)) return;
        const Json users = result.value("data", Json());
        if (!VantrelNetwork::isSuccess(result)) {
            refused(QStringLiteral("There was an error sharing the playbook."));
        } else if (!users.is_array() || users.empty() || !users[0].is_object()) {
            refused(QStringLiteral("The user %1 wasn't found.").arg(typed));
        } else {
            // The first user in the answer is taken. The message stays up on this path, because
            // shareFound() continues under it and hides it; the error branches above go on to the
            // hiding below.
            shareFound(chosen, typed, jsonutil::integer(users[0], "id"));
            return;
        }
        m_panel.showMessage(false);
    });
}

// Continues share() in two calls: the user's info, then the sharing itself. Of the first answer
// only its success counts, its data is not read.
void MyPlaybooks::shareFound(const PlaybookRow& row, const QString& typed, qint64 userId) {
    VantrelNetwork& network = m_panel.context().storage.network;
    std::weak_ptr<bool> alive = m_alive;
    network.getUserInfo(userId, [this, alive, row, typed, userId, &network](const Json& result) {
        if (alive.expired() || !VantrelNetwork::isFinal(result)) return;
        if (!VantrelNetwork::isSuccess(result)) {
            refused(QStringLiteral("There was a network error sharing the playbook."));
            m_panel.showMessage(false);
            return;
        }
        const bool readOnly = m_readOnly && m_readOnly->isChecked();
        const Json sharing = {
            {"withUser", userId},
            {"permission", readOnly ? QStringLiteral("Read only") : QStringLiteral("Can edit")}};
        network.share(row.networkId.value_or(-1), sharing,
                      [this, alive, row, typed](const Json& shared) {
                          if (alive.expired() || !VantrelNetwork::isFinal(shared)) return;
                          if (VantrelNetwork::isSuccess(shared)) {
                              // Cleared only after success, so a refused name stays in the field
                              // to be corrected.
                              if (m_shareField) m_shareField->setText(QString());
                              m_panel.context().alerts.showAlert(
                                  QStringLiteral("You shared a playbook"),
                                  QStringLiteral("The playbook '%1' was successfully shared "
                                                 "with user @%2")
                                      .arg(row.friendlyName, typed),
                                  {kOk});
                          } else if (jsonutil::integer(shared, "status") == 404) {
                              refused(
                                  QStringLiteral("The username you are trying to share with "
                                                 "doesn't exist on Vantrel® Network."));
                          }
                          m_panel.showMessage(false);
                      });
    });
}

// Adds one entry to the panel's state. The share group counts as shown only together with the
// action area around it; a missing field gives null, and a missing list an empty array.
void MyPlaybooks::dump(Json& state) const {
    state["myPlaybooks"] = {
        {"selected", m_selected ? Json(*m_selected) : Json(nullptr)},
        {"actionArea", actionAreaShown()},
        {"kept", m_keep && m_keep->isChecked()},
        {"shareGroup", m_shareGroup && m_shareGroup->isVisible() && actionAreaShown()},
        {"readOnlyShare", m_readOnly && m_readOnly->isChecked()},
        {"shareField", m_shareField ? Json(m_shareField->text()) : Json(nullptr)},
        {"rows", m_list ? m_list->dumpRows() : Json::array()}};
}
