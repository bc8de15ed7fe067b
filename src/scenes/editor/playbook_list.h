// The playbook list panel over the editor: the list window with its add button and Edit switch,
// the list of playbooks, edit mode and the name dialog for new and renamed playbooks. Owns the
// panel's groups (in the frame's plays-list layer) and the state of edit mode and the dialog.
#pragma once

#include <functional>
#include <optional>
#include <QPointer>

#include "platform/text_input.h"
#include "platform/widgets/switch.h"
#include "scenes/editor/editor_feature.h"
#include "scenes/playbooks/playbook_list_view.h"

class PlaybookListPanel : public EditorFeature {
public:
    enum class DialogMode { none, create, rename };

    using EditorFeature::EditorFeature;
    ~PlaybookListPanel() override;

    void create() override;
    void hide() override;
    void dump(Json& state) const override;

    // Opens the panel over the editor; `callback` gets the results of the synchronisation
    // that fills the service's rows (none: the editor's progress bar shows them).
    void displayPbList(PlaybookListView::SyncCallback callback = {});
    // A new list view with the options filled in; `noOptions` paints the active playbook's row.
    PlaybookListView* getListView(platform::Group* parent, ListOptions options, bool noOptions,
                                  PlaybookListView::SyncCallback callback);
    // Closes the list; with `resume`, a run the opening paused goes on.
    void closePbListWindow(bool resume);
    void closePbWindow(bool flag = false);
    // Removes every object of the panel.
    void cleanDisplay();

    bool isListShown() const { return m_listGroup && m_listGroup->isVisible(); }
    // The name dialog on screen (in edit mode it waits, hidden, for a tap on a playbook).
    bool isDialogShown() const {
        return isEditGroupShown() && m_dialogGroup && m_dialogGroup->isVisible();
    }
    bool isEditGroupShown() const { return m_editGroup && m_editGroup->isVisible(); }
    bool editMode() const { return m_editMode; }
    DialogMode dialogMode() const { return m_dialogMode; }
    PlaybookListView* listView() const { return m_listView; }
    platform::TextField* nameField() const { return m_nameField; }

    // The standard tap: activates the playbook, or in edit mode opens the rename dialog.
    void standardTap(const ListRow& row);

private:
    void notify(const char* phase);
    void editorSyncProgress(const SyncResult& result);
    void editPressed(bool add);
    void addCancelAndSave();
    void makeNameField(DialogMode mode);
    void saveName();
    void showListAgain();
    bool runIsPlaying() const;
    bool runIsActive() const;
    platform::Group* dialogParent();

    QPointer<platform::Group> m_listGroup;
    QPointer<platform::Group> m_editGroup;
    QPointer<platform::Group> m_dialogGroup;
    QPointer<platform::Picture> m_dialog;
    QPointer<platform::TextField> m_nameField;
    QPointer<platform::widgets::Switch> m_editSwitch;
    QPointer<PlaybookListView> m_listView;
    bool m_editMode = false;
    DialogMode m_dialogMode = DialogMode::none;
    QString m_oldName;
    std::vector<QMetaObject::Connection> m_connections;
};
