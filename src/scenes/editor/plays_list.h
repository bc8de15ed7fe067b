// The plays list of the active playbook under the plays switch: plays by category, tapping one
// loads it, a swipe to the left deletes it, and with the Edit switch on a tap opens the rename
// dialog. Owns the list window, its table view and the rename dialog; the plays belong to the
// active playbook.
#pragma once

#include <memory>
#include <optional>
#include <QPointer>
#include <QString>

#include "platform/text_input.h"
#include "platform/widgets/switch.h"
#include "platform/widgets/table_view.h"
#include "scenes/editor/edit_dialog.h"
#include "scenes/editor/editor_feature.h"
#include "scenes/editor/list_swipe.h"

class PlaysList : public EditorFeature {
public:
    static constexpr double kWidth = 326;
    static constexpr double kHeight = 500;
    static constexpr double kListWidth = 300;
    static constexpr double kListHeight = 400;
    static constexpr double kHeaderRowHeight = 32;
    static constexpr double kPlayRowHeight = 64;
    static constexpr double kBusyPollMs = 33;
    static constexpr double kSpinnerHideMs = 250;
    static inline const QString kRenameTitle = QStringLiteral("Can't rename play");
    static inline const QString kRenameText =
        QStringLiteral("You already have a play with that name in the current playbook.");
    // When the playbook cannot be written.
    static inline const QString kRenameFailedText =
        QStringLiteral("The playbook could not be written, so the play keeps its name.");
    static inline const QString kDeleteTitle = QStringLiteral("Can't delete play");
    static inline const QString kDeleteFailedText =
        QStringLiteral("The playbook could not be written, so the play was not deleted.");

    using EditorFeature::EditorFeature;

    void create() override;
    void dump(Json& state) const override;

    // The plays switch was pressed; its state has turned.
    void playsPressed(platform::widgets::Switch& button);
    void closePlaysList();
    bool isOpen() const { return m_list != nullptr; }

private:
    using TableView = platform::widgets::TableView;

    void waitUntilFree();
    void buildList();
    void fillPlayList();
    void renderRow(platform::widgets::TableRow& row);
    void rowTouched(platform::widgets::TableRowEvent& event);
    void deletePlay(const QString& id, int index);
    void editPressed(platform::widgets::Switch& button);
    void openRename(qint64 id, const QString& name);
    void saveRename();
    // The dialog goes; with `reopenList` the plays list opens again.
    void closeRename(bool reopenList = true);
    platform::widgets::Switch* playsSwitch() const;

    QPointer<platform::Group> m_window;
    QPointer<platform::widgets::Switch> m_editPlay;
    QPointer<TableView> m_list;
    std::unique_ptr<EditDialog> m_renameDialog;
    std::optional<qint64> m_renamedId;
    QString m_oldName;
    Json m_rows = Json::array();  // what the list shows, as the playbook listed it
    bool m_editingPlay = false;
    ListSwipe m_swipe;
    std::optional<runtime::Id> m_busyWait;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
