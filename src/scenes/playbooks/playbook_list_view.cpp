/*
 * Shows the playbooks in a table with two headings, one for those stored on the device and one for
 * those that come from the network. m_rows is the source for everything: the constructor fills it
 * from the settings database and draws the table, and for a signed-in user a sync then appends the
 * network rows and redraws. Table row i stands for m_rows[i], and touches, colours and rendering
 * rely on that match. A change of the manager's list does not update the view but replaces it:
 * refresh() builds a new view in the same place and disposes of the old one.
 */
#include "scenes/playbooks/playbook_list_view.h"

#include "platform/stage.h"
#include "platform/touch.h"
#include "scenes/panel_look.h"
#include "shell/text_bytes.h"

using namespace platform;

namespace {

const QString kDevice = QStringLiteral("device");
const QString kNetwork = QStringLiteral("network");

// Takes the number 1, true and the text "1" as set; 0, null, a missing column passed as null, or
// the text "true" count as not set.
bool isOne(const Json& value) {
    return value == Json(1) || value == Json(true) || value == Json("1");
}

}  // namespace

// The device rows are drawn before the sync starts, so the list is usable while the network
// answers. When nobody is signed in, the callback runs inside this constructor, before the caller
// has the new view's pointer.
PlaybookListView::PlaybookListView(SceneContext& context, Group* parent, ListOptions options,
                                   SyncCallback callback)
    : Group(parent),
      m_context(context),
      m_timeline(context.timeline),
      m_options(std::move(options)) {
    setObjectName(QStringLiteral("playbookListView"));
    m_table = new widgets::TableView(
        {.parent = this,
         .width = kWidth,
         .height = kHeight,
         .maskFile = QStringLiteral("images/ui/tables/mask-300x400.png"),
         .onRowRender = [this](widgets::TableRow& row) { renderRow(row); },
         .onRowTouch = [this](widgets::TableRowEvent& event) { rowTouched(event); }});
    PlaybookManager& playbooks = m_context.storage.playbooks;
    // A disposed view lives on until its removal timer fires, and a signal in that gap must not
    // make it build a second replacement.
    connect(&playbooks, &PlaybookManager::playbookListChanged, this, [this] {
        if (!m_disposed) refresh();
    });
    fillDeviceRows();
    fillTable();
    if (m_context.storage.networkSession.isSignedIn()) {
        startSync(std::move(callback));
    } else if (callback) {
        callback(SyncResult::success());
    }
}

// Covers a view deleted without dispose(). It goes through the timeline reference taken at
// construction and does not touch the context.
PlaybookListView::~PlaybookListView() {
    if (m_syncTimer) m_timeline.cancel(*m_syncTimer);
}

QString PlaybookListView::rowTitle(const QString& name) {
    return text_bytes::shorten(name, kLongestTitle, kKeptTitle);
}

// Stored playbooks with a sync value other than 0 are left out here; network rows come only from
// runSync(). The network heading goes in last, so that runSync() can simply append its rows
// beneath it.
void PlaybookListView::fillDeviceRows() {
    m_context.storage.playbooks.scanRegistry();
    m_rows.push_back(
        {.isCategory = true, .title = QStringLiteral("On Device"), .section = kDevice});
    const std::vector<Json> stored = m_context.storage.settings.rows(
        QStringLiteral("SELECT id, friendlyName, sync, shared, readOnly, updatedAt FROM Playbooks "
                       "ORDER BY updatedAt"));
    for (const Json& row : stored) {
        if (jsonutil::integer(row, "sync") != 0) continue;
        m_rows.push_back({.title = jsonutil::text(row, "friendlyName"),
                          .id = jsonutil::integer(row, "id"),
                          .section = kDevice,
                          .shared = isOne(row.value("shared", Json())),
                          .readOnly = isOne(row.value("readOnly", Json()))});
    }
    m_rows.push_back(
        {.isCategory = true, .title = QStringLiteral("On Vantrel® Network"), .section = kNetwork});
}

void PlaybookListView::startSync(SyncCallback callback) {
    if (!m_context.storage.playbooks.isBusy()) {
        runSync(std::move(callback));
        return;
    }
    // The first check that finds the manager free starts it; after 1200 the rows stay empty.
    QPointer<PlaybookListView> self = this;
    m_syncTimer = m_context.timeline.performWithDelay(
        kSyncCheckMs,
        [self, callback] {
            if (!self || self->m_context.storage.playbooks.isBusy()) return;
            // Ends the repeats at the first free check; a later one would sync again and append
            // the network rows a second time.
            self->m_context.timeline.cancel(*self->m_syncTimer);
            self->m_syncTimer.reset();
            self->runSync(callback);
        },
        kSyncChecks);
}

// Only appends, without clearing earlier network rows, so it may succeed just once per view; a
// newer list comes with a new view from refresh(). The answer may arrive after the view is gone,
// and then only the callback runs.
void PlaybookListView::runSync(SyncCallback callback) {
    QPointer<PlaybookListView> self = this;
    PlaybookManager& playbooks = m_context.storage.playbooks;
    playbooks.syncPlaybooks(QStringLiteral("all"),
                            [self, callback, &playbooks](const SyncResult& result) {
                                if (result.succeeded() && self) {
                                    for (const PlaybookRow& record : playbooks.playbookList()) {
                                        if (!record.isKept()) continue;
                                        self->m_rows.push_back({.title = record.friendlyName,
                                                                .id = record.id,
                                                                .section = kNetwork,
                                                                .shared = record.shared,
                                                                .readOnly = record.readOnly});
                                        if (playbooks.activeId() == record.id)
                                            emit playbooks.versionBaseNeeded();
                                    }
                                }
                                if (callback) callback(result);
                                // Checked again because the callback may have deleted the view.
                                if (result.succeeded() && self) self->redraw();
                            });
}

// The active playbook and a selected one can be lit together: with highlightActive on, active id 7
// and select(4), rows 7 and 4 are both orange.
bool PlaybookListView::highlighted(const ListRow& row) const {
    if (row.isCategory) return false;
    return row.selected ||
           (m_options.highlightActive && m_context.storage.playbooks.activeId() == row.id);
}

void PlaybookListView::fillTable() {
    m_table->clear();
    for (const ListRow& row : m_rows) {
        widgets::TableRowOptions options{.id = row.isCategory ? QString() : QString::number(row.id),
                                         .height = row.isCategory ? kCategoryHeight : kRowHeight,
                                         .isCategory = row.isCategory,
                                         .title = row.isCategory ? row.title : rowTitle(row.title),
                                         // Scripts tap a playbook's row by its whole name.
                                         .label = row.isCategory ? QString() : row.title};
        m_table->insertRow(options);
    }
    paintRows();
}

// Refills the table only when the number of rows differs. With two headings and three device rows
// it holds 5; two synced playbooks make 7, so it is filled anew. A change that keeps the count,
// such as a new title, needs fillTable() itself.
void PlaybookListView::redraw() {
    if (m_table->numRows() != static_cast<int>(m_rows.size())) {
        fillTable();
        return;
    }
    paintRows();
}

// Needs the table to hold as many rows as m_rows, which fillTable() and redraw() see to. Unlit
// rows are set too, so that a row which lost its highlight does not stay orange.
void PlaybookListView::paintRows() {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].isCategory) continue;
        const bool lit = highlighted(m_rows[i]);
        widgets::TableRow* row = m_table->row(static_cast<int>(i));
        row->setColors(lit ? std::optional<QColor>(platform::paletteColor("orange")) : std::nullopt,
                       std::nullopt);
    }
}

void PlaybookListView::renderRow(widgets::TableRow& tableRow) {
    const int index = tableRow.index();
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return;
    const ListRow& row = m_rows[static_cast<size_t>(index)];
    const double height = tableRow.rowHeight();
    Text* title =
        display::newText(&tableRow, {.text = tableRow.title(), .fontSize = 16, .bold = true},
                         {.x = row.isCategory ? 8.0 : 16.0, .y = height / 2, .anchorX = 0});
    if (row.isCategory) title->setFillColor(platform::paletteColor("orange"));
    if (!row.isCategory && row.shared) {
        Text* shared =
            display::newText(&tableRow, {.text = QStringLiteral("(shared)"), .fontSize = 12},
                             {.x = 40, .y = 50, .anchorX = 0});
        shared->setFillColor(rgba(0.8, 0.8, 0.8));
    }
}

void PlaybookListView::rowTouched(widgets::TableRowEvent& event) {
    using Phase = widgets::TableRowEvent::Phase;
    // A negative index becomes 0, which is the "On Device" heading, so a tap there does nothing.
    const size_t index = static_cast<size_t>(std::max(event.index, 0));
    switch (event.phase) {
        case Phase::tap:
            tapped(index);
            break;
        case Phase::swipeLeft:
        case Phase::swipeRight:
            swiped(index, event.phase == Phase::swipeLeft);
            break;
        case Phase::release: {
            // The table took the button away already; the swipe is over.
            m_swiped = false;
            const qint64 id = index < m_rows.size() ? m_rows[index].id : 0;
            QPointer<PlaybookListView> self = this;
            // The action is copied first, because it may delete this view and its options while it
            // is still running.
            if (const auto remove = m_options.deleteAction; remove && id != 0) remove(id, false);
            if (self) redraw();
            break;
        }
        case Phase::press:
        case Phase::unpress:
            break;
    }
}

// The first tap after a swipe only ends the swipe and opens nothing. Taps are also ignored while
// the manager is busy.
void PlaybookListView::tapped(size_t index) {
    if (m_swiped) {
        m_table->hideDeleteButton(false);
        m_swiped = false;
        return;
    }
    if (index >= m_rows.size() || m_rows[index].isCategory) return;
    if (m_context.storage.playbooks.isBusy()) return;
    // A copy, so the row handed to the action stays valid if the action changes the list or
    // deletes the view.
    const ListRow row = m_rows[index];
    QPointer<PlaybookListView> self = this;
    if (m_options.tapAction) m_options.tapAction(*this, row);
    if (self) redraw();
}

void PlaybookListView::swiped(size_t index, bool left) {
    if (m_context.storage.playbooks.isBusy()) return;
    if (index < m_rows.size() && !m_rows[index].isCategory && canDelete()) {
        const widgets::TableRow* shown = m_table->deleteButtonRow();
        // One delete button at a time: a left swipe is ignored while any row shows it, and a right
        // swipe hides it only on that same row.
        if (left && !shown) {
            widgets::Button* button = m_table->showDeleteButton(
                static_cast<int>(index),
                {.defaultFile = QStringLiteral("images/ui/buttons/cancel_small.png"),
                 .overFile = QStringLiteral("images/ui/buttons/cancel_small_over.png"),
                 .rightEdge = 284});
            if (button) button->setObjectName(QStringLiteral("deleteB"));
        } else if (!left && shown && shown->index() == static_cast<int>(index)) {
            m_table->hideDeleteButton(true);
        }
    }
    m_swiped = true;
}

// Lights the playbook with this id and clears the others; without an id nothing stays selected.
void PlaybookListView::select(std::optional<qint64> id) {
    for (ListRow& row : m_rows) row.selected = !row.isCategory && id && row.id == *id;
    redraw();
}

// Hides the view at once but removes it on a later timer turn, since the call may come from one of
// its own methods or signals, as in refresh(). Further calls do nothing.
void PlaybookListView::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_table->hideDeleteButton(false);
    setVisible(false);
    if (m_syncTimer) m_timeline.cancel(*m_syncTimer);
    m_syncTimer.reset();
    QPointer<PlaybookListView> self = this;
    m_timeline.performWithDelay(0, [self] {
        if (self) self->removeSelf();
    });
}

// Needs a parent. The caller must go on with the returned view, as this one is already disposed
// of; other holders learn of it through replaced or onRefresh. The options carry over, the
// selection and the sync callback do not.
PlaybookListView* PlaybookListView::refresh() {
    Group* holder = parent();
    // Taken before the new view joins the same parent, so that it can be put at the old one's
    // depth.
    const int index = holder->indexOf(this);
    auto* next = new PlaybookListView(m_context, holder, m_options);
    holder->insert(index, next);
    next->setPosition(x(), y());
    dispose();
    emit replaced(next);
    if (m_options.onRefresh) m_options.onRefresh(next);
    return next;
}

// Headings are left out, so positions differ from the table's: the first device playbook is entry
// 0 here but table row 1. Names are whole, not shortened as on screen.
Json PlaybookListView::dumpRows() const {
    Json rows = Json::array();
    for (const ListRow& row : m_rows) {
        if (row.isCategory) continue;
        rows.push_back({{"id", row.id},
                        {"name", row.title},
                        {"section", row.section},
                        {"shared", row.shared},
                        {"readOnly", row.readOnly},
                        {"highlighted", highlighted(row)},
                        {"selected", row.selected}});
    }
    return rows;
}
