#include "scenes/playbooks/playbook_list_view.h"

#include "platform/stage.h"
#include "platform/touch.h"
#include "scenes/panel_look.h"
#include "shell/text_bytes.h"

using namespace platform;

namespace {

const QString kDevice = QStringLiteral("device");
const QString kNetwork = QStringLiteral("network");

bool isOne(const Json& value) {
    return value == Json(1) || value == Json(true) || value == Json("1");
}

}  // namespace

PlaybookListView::PlaybookListView(SceneContext& context, Group* parent, ListOptions options,
                                   SyncCallback callback)
    : Group(parent), m_context(context), m_options(std::move(options)) {
    setObjectName(QStringLiteral("playbookListView"));
    setMask(QRectF(0, 0, kWidth, kHeight));
    // The list's own area, under the rows: touches between rows go nowhere else.
    Shape* area = display::newRect(this, kWidth / 2, kHeight / 2, kWidth, kHeight);
    area->setFillColor(rgba(0, 0, 0, 0));
    area->addTouchListener([](TouchEvent&) { return true; });
    m_content = display::newGroup(this);
    PlaybookManager& playbooks = m_context.storage.playbooks;
    connect(&playbooks, &PlaybookManager::playbookListChanged, this, [this] { refresh(); });
    fillDeviceRows();
    redraw();
    if (m_context.storage.networkSession.isSignedIn()) {
        startSync(std::move(callback));
    } else if (callback) {
        callback(SyncResult::success());
    }
}

PlaybookListView::~PlaybookListView() {
    if (m_syncTimer) m_context.timeline.cancel(*m_syncTimer);
}

QString PlaybookListView::rowTitle(const QString& name) {
    return text_bytes::shorten(name, kLongestTitle, kKeptTitle);
}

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
            self->m_context.timeline.cancel(*self->m_syncTimer);
            self->m_syncTimer.reset();
            self->runSync(callback);
        },
        kSyncChecks);
}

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
                                if (result.succeeded() && self) self->redraw();
                            });
}

bool PlaybookListView::highlighted(const ListRow& row) const {
    if (row.isCategory) return false;
    return row.selected ||
           (m_options.highlightActive && m_context.storage.playbooks.activeId() == row.id);
}

void PlaybookListView::redraw() {
    hideDeleteButton(false);
    // A redraw can come from a row's own touch: the rows stay, only their colours change.
    if (m_rowGroups.size() == m_rows.size()) {
        for (size_t i = 0; i < m_rows.size(); ++i) paintRow(i);
        return;
    }
    for (Group* group : m_rowGroups) group->removeSelf();
    m_rowGroups.clear();
    double top = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        drawRow(i, top);
        top += m_rows[i].isCategory ? kCategoryHeight : kRowHeight;
    }
    placeRows();
}

void PlaybookListView::drawRow(size_t index, double top) {
    const ListRow& row = m_rows[index];
    const double height = row.isCategory ? kCategoryHeight : kRowHeight;
    Group* group = display::newGroup(m_content, {.y = top});
    m_rowGroups.push_back(group);
    Shape* background = display::newRect(group, kWidth / 2, height / 2, kWidth, height);
    // The row's separator runs the full width.
    Shape* separator = display::newRect(group, kWidth / 2, height - 0.5, kWidth, 1);
    separator->setFillColor(rgba(0, 0, 0));
    background->addTouchListener(
        [this, index](TouchEvent& event) { return rowTouched(index, event); });
    if (!row.isCategory) background->setObjectName(row.title);
    Text* title = display::newText(
        group,
        {.text = row.isCategory ? row.title : rowTitle(row.title), .fontSize = 16, .bold = true},
        {.x = row.isCategory ? 8.0 : 16.0, .y = height / 2, .anchorX = 0});
    if (row.isCategory) title->setFillColor(panel_look::paletteColor("orange"));
    paintRow(index);
    if (!row.isCategory && row.shared) {
        Text* shared = display::newText(group, {.text = QStringLiteral("(shared)"), .fontSize = 12},
                                        {.x = 40, .y = 50, .anchorX = 0});
        shared->setFillColor(rgba(0.8, 0.8, 0.8));
    }
}

void PlaybookListView::paintRow(size_t index) {
    const ListRow& row = m_rows[index];
    auto* background = qobject_cast<Shape*>(m_rowGroups[index]->child(0));
    if (row.isCategory)
        background->setFillColor(rgba(0, 0, 0));
    else
        background->setFillColor(highlighted(row) ? panel_look::paletteColor("orange")
                                                  : rgba(0, 0, 0, 0));
}

void PlaybookListView::dispose() {
    hideDeleteButton(false);
    setVisible(false);
    disconnect(&m_context.storage.playbooks, nullptr, this, nullptr);
    if (m_syncTimer) m_context.timeline.cancel(*m_syncTimer);
    m_syncTimer.reset();
    QPointer<PlaybookListView> self = this;
    m_context.timeline.performWithDelay(0, [self] {
        if (self) self->removeSelf();
    });
}

// Rows scrolled out of the list are hidden, so that nothing outside it can be touched.
void PlaybookListView::placeRows() {
    m_content->setY(m_scroll);
    for (Group* group : m_rowGroups) {
        const double top = group->y() + m_scroll;
        const double bottom = top + group->height();
        group->setVisible(bottom > 0 && top < kHeight);
    }
}

void PlaybookListView::scrollBy(double dy) {
    double total = 0;
    for (const ListRow& row : m_rows) total += row.isCategory ? kCategoryHeight : kRowHeight;
    const double lowest = std::min(0.0, kHeight - total);
    m_scroll = std::clamp(m_scroll + dy, lowest, 0.0);
    placeRows();
}

bool PlaybookListView::rowTouched(size_t index, TouchEvent& event) {
    TouchDispatcher& touches = m_context.stage.touches();
    switch (event.phase) {
        case TouchPhase::began:
            touches.setFocus(event.target, event.id);
            m_lastTouchY = event.y;
            break;
        case TouchPhase::moved:
            if (!m_scrollLocked) scrollBy(event.y - m_lastTouchY);
            m_lastTouchY = event.y;
            break;
        case TouchPhase::ended:
        case TouchPhase::cancelled: {
            touches.setFocus(nullptr, event.id);
            const double dx = event.x - event.xStart;
            const double dy = event.y - event.yStart;
            if (std::abs(dx) > kSwipeDistance && std::abs(dx) > std::abs(dy))
                swiped(index, dx < 0);
            else if (event.phase == TouchPhase::ended &&
                     std::hypot(dx, dy) <= TouchDispatcher::kTapSlop)
                tapped(index);
            break;
        }
    }
    return true;
}

void PlaybookListView::tapped(size_t index) {
    if (m_swiped) {
        hideDeleteButton(false);
        m_swiped = false;
        return;
    }
    if (index >= m_rows.size() || m_rows[index].isCategory) return;
    if (m_context.storage.playbooks.isBusy()) return;
    const ListRow row = m_rows[index];
    QPointer<PlaybookListView> self = this;
    if (m_options.tapAction) m_options.tapAction(*this, row);
    if (self) redraw();
}

void PlaybookListView::swiped(size_t index, bool left) {
    if (m_context.storage.playbooks.isBusy()) return;
    if (index < m_rows.size() && !m_rows[index].isCategory && canDelete()) {
        if (left && !m_deleteButton)
            showDeleteButton(index);
        else if (!left && m_deleteButton && m_deleteRow == index)
            hideDeleteButton(true);
    }
    m_swiped = true;
}

void PlaybookListView::showDeleteButton(size_t index) {
    Group* row = m_rowGroups[index];
    const qint64 id = m_rows[index].id;
    QPointer<PlaybookListView> self = this;
    m_deleteButton =
        new widgets::Button({.x = 284 - 34,
                             .y = row->y() + kRowHeight / 2,
                             .width = 68,
                             .height = 34,
                             .defaultFile = QStringLiteral("images/ui/buttons/cancel_small.png"),
                             .overFile = QStringLiteral("images/ui/buttons/cancel_small_over.png"),
                             .label = QStringLiteral("Delete"),
                             .fontSize = 14,
                             .onRelease =
                                 [self, id](widgets::Button&) {
                                     if (!self) return;
                                     self->hideDeleteButton(false);
                                     self->m_swiped = false;
                                     const auto remove = self->m_options.deleteAction;
                                     if (remove) remove(id, false);
                                     if (self) self->redraw();
                                 },
                             .parent = m_content});
    m_deleteButton->setObjectName(QStringLiteral("deleteB"));
    m_deleteButton->setXScale(0.1);
    m_context.stage.transition().to(m_deleteButton, {{QStringLiteral("xScale"), 1}}, {.time = 100});
    m_deleteRow = index;
    m_scrollLocked = true;
}

void PlaybookListView::hideDeleteButton(bool animated) {
    if (!m_deleteButton) return;
    QPointer<widgets::Button> button = m_deleteButton;
    m_deleteButton.clear();
    m_deleteRow.reset();
    m_scrollLocked = false;
    if (!animated) {
        // The button may be inside its own release handler.
        button->setVisible(false);
        m_context.timeline.performWithDelay(0, [button] {
            if (button) button->removeSelf();
        });
        return;
    }
    m_context.stage.transition().to(button, {{QStringLiteral("xScale"), 0.1}},
                                    {.time = 100, .onComplete = [button] {
                                         if (button) button->removeSelf();
                                     }});
}

void PlaybookListView::select(std::optional<qint64> id) {
    for (ListRow& row : m_rows) row.selected = !row.isCategory && id && row.id == *id;
    redraw();
}

PlaybookListView* PlaybookListView::refresh() {
    Group* holder = parent();
    const int index = holder->indexOf(this);
    auto* next = new PlaybookListView(m_context, holder, m_options);
    holder->insert(index, next);
    next->setPosition(x(), y());
    dispose();
    emit replaced(next);
    if (m_options.onRefresh) m_options.onRefresh(next);
    return next;
}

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
