// The body of the account panel's home page: "My PlayBooks", the list of the user's playbooks
// with its own tap action and selection, and the action area for the selected one (keep it on
// Vantrel® Network or take it off, read-only sharing, sharing with a user). Its display objects
// live in the home page's group (which owns them); it borrows the panel.
#pragma once

#include <optional>
#include <QPointer>

#include "platform/display.h"
#include "platform/text_input.h"
#include "platform/widgets/button.h"
#include "scenes/playbooks/playbook_list_view.h"

class VantrelNetworkScene;

// A check box with its text; its touch acts when the finger comes up on it.
class CheckBox : public platform::Group {
    Q_OBJECT
public:
    // `name` names the box and its touch area, which scripts tap.
    CheckBox(platform::Group* parent, const QString& name, const QString& text, double x, double y,
             std::function<void(CheckBox&)> onTouchEnded);
    bool isChecked() const;
    void setChecked(bool checked);

private:
    platform::Text* m_mark = nullptr;
};

class MyPlaybooks {
public:
    MyPlaybooks(VantrelNetworkScene& panel, platform::Group* page);
    ~MyPlaybooks();
    MyPlaybooks(const MyPlaybooks&) = delete;
    MyPlaybooks& operator=(const MyPlaybooks&) = delete;

    std::optional<qint64> selected() const { return m_selected; }
    PlaybookListView* list() const { return m_list; }
    bool actionAreaShown() const { return m_actions && m_actions->isVisible(); }
    CheckBox* keepBox() const { return m_keep; }
    CheckBox* readOnlyBox() const { return m_readOnly; }
    platform::TextField* shareField() const { return m_shareField; }

    // The tap action of the list: selects the row's playbook.
    void select(PlaybookListView& list, const ListRow& row);
    void keepPressed();
    void readOnlyPressed();
    void share();

    // The rows, the selection, the action area and the share field.
    void dump(Json& state) const;

private:
    void buildActions();
    void makeShareField();
    void removeShareField();
    void takeOff(const PlaybookRow& row);
    void keep();
    void shareFound(const PlaybookRow& row, const QString& typed, qint64 userId);
    void refused(const QString& text);
    bool refusedOffline();
    std::optional<PlaybookRow> selectedRow();
    void progress(const SyncResult& result);
    void listSynced(const SyncResult& result);

    VantrelNetworkScene& m_panel;
    QPointer<platform::Group> m_page;
    QPointer<PlaybookListView> m_list;
    QPointer<platform::Group> m_actions;
    QPointer<platform::Group> m_shareGroup;
    QPointer<CheckBox> m_keep;
    QPointer<CheckBox> m_readOnly;
    QPointer<platform::TextField> m_shareField;
    QPointer<platform::widgets::Button> m_shareButton;
    std::optional<qint64> m_selected;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
