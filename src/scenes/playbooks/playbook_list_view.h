// The list of playbooks: "On Device" and "On Vantrel® Network" sections, the service's rows after
// a full synchronisation, row drawing, taps, swipes and the delete button, and the refresh after
// a deletion. The view is a group of the display tree (its parent owns it); it owns its rows and
// borrows the scene context.
#pragma once

#include <functional>
#include <optional>
#include <QPointer>
#include <vector>

#include "platform/display.h"
#include "platform/widgets/table_view.h"
#include "scenes/scene_context.h"
#include "sync/sync_result.h"

class PlaybookListView;

// One row: a section title or a playbook.
struct ListRow {
    bool isCategory = false;
    QString title;    // the section's text or the playbook's friendly name
    qint64 id = 0;    // registry id of a playbook row
    QString section;  // "device" or "network"
    bool shared = false;
    bool readOnly = false;
    bool selected = false;
};

struct ListOptions {
    // Deletes a playbook from the delete button (id, silent); empty turns swipe deletion off.
    std::function<void(qint64 id, bool silent)> deleteAction;
    // Paint the active playbook's row.
    bool highlightActive = false;
    // A tap on a playbook row while the playbook manager is idle.
    std::function<void(PlaybookListView& list, const ListRow& row)> tapAction;
    // The list was rebuilt after a deletion: the new one.
    std::function<void(PlaybookListView* list)> onRefresh;
};

class PlaybookListView : public platform::Group {
    Q_OBJECT
public:
    using SyncCallback = std::function<void(const SyncResult& result)>;

    static constexpr double kWidth = 300;
    static constexpr double kHeight = 400;
    static constexpr double kCategoryHeight = 32;
    static constexpr double kRowHeight = 64;
    // A name longer than this many bytes is cut to 28 bytes and "...".
    static constexpr int kLongestTitle = 30;
    static constexpr int kKeptTitle = 28;
    static constexpr double kSyncCheckMs = 50;
    static constexpr int kSyncChecks = 1200;

    // Fills the rows (scanning the registry) and, for a signed-in user, starts the full
    // synchronisation that adds the service's rows; `callback` gets its results.
    PlaybookListView(SceneContext& context, platform::Group* parent, ListOptions options,
                     SyncCallback callback = {});
    ~PlaybookListView() override;

    const std::vector<ListRow>& rows() const { return m_rows; }
    const ListOptions& options() const { return m_options; }
    // Marks one playbook row selected (none: clears every mark) and redraws.
    void select(std::optional<qint64> id);
    void redraw();
    // Rebuilds the list at the same place with the same options and no callback; this view
    // goes (deferred, so that it may be asked from inside its own handlers).
    PlaybookListView* refresh();
    // Takes the list off the display; it goes on the next turn of the clock, so that this may
    // be asked from inside its own handlers.
    void dispose();
    bool hasDeleteButton() const { return m_table && m_table->deleteButton() != nullptr; }
    platform::widgets::TableView* table() const { return m_table; }
    bool isSwiped() const { return m_swiped; }
    // Every row as the script driver dumps it.
    Json dumpRows() const;

    // The title a row shows: long names are cut by bytes, never inside a character.
    static QString rowTitle(const QString& name);

signals:
    // refresh() made `next` in this view's place.
    void replaced(PlaybookListView* next);

private:
    void fillDeviceRows();
    void startSync(SyncCallback callback);
    void runSync(SyncCallback callback);
    // Puts the rows into the table and paints them.
    void fillTable();
    void renderRow(platform::widgets::TableRow& row);
    void rowTouched(platform::widgets::TableRowEvent& event);
    void tapped(size_t index);
    void swiped(size_t index, bool left);
    void paintRows();
    bool highlighted(const ListRow& row) const;
    bool canDelete() const { return static_cast<bool>(m_options.deleteAction); }

    SceneContext& m_context;
    // Kept apart from the context, which may go first when the app ends.
    runtime::Timeline& m_timeline;
    ListOptions m_options;
    std::vector<ListRow> m_rows;
    platform::widgets::TableView* m_table = nullptr;
    bool m_swiped = false;
    bool m_disposed = false;
    std::optional<runtime::Id> m_syncTimer;
};
