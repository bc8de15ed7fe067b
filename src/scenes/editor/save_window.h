// The save window under the Save switch: the play's name, the categories of the active playbook
// (choose, add, rename, delete), and the Save button with the duplicate-name rules. Owns the
// window, its fields, the category list and the category dialog, and the list of category names
// it shows; the categories belong to the active playbook, the saving to the play records.
#pragma once

#include <memory>
#include <optional>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/text_input.h"
#include "platform/widgets/button.h"
#include "platform/widgets/switch.h"
#include "platform/widgets/table_view.h"
#include "scenes/editor/edit_dialog.h"
#include "scenes/editor/editor_feature.h"
#include "scenes/editor/list_swipe.h"

class SaveWindow : public EditorFeature {
public:
    static constexpr double kWidth = 326;
    static constexpr double kHeight = 470;
    static constexpr double kListWidth = 300;
    static constexpr double kListHeight = 250;
    static constexpr double kRowHeight = 64;
    static constexpr double kRefocusMs = 1000;
    static constexpr double kRebuildMs = 1100;
    static inline const QString kRenameTitle = QStringLiteral("Can't rename category");
    static inline const QString kRenameText =
        QStringLiteral("You already have a category with that name in the current playbook.");
    // When the playbook cannot be written.
    static inline const QString kRenameFailedText =
        QStringLiteral("The playbook could not be written, so the category keeps its name.");

    using EditorFeature::EditorFeature;

    void create() override;
    void titleUpdated() override { m_resetCategoryList = true; }
    void dump(Json& state) const override;

    // The Save switch was pressed; its state has turned.
    void savePressed(platform::widgets::Switch& button);
    void closeSaveWindow();
    bool isOpen() const { return m_window && m_window->isVisible(); }
    // The names are read from the playbook again at the next opening.
    void resetCategoryList() { m_resetCategoryList = true; }
    void setEditingCategory(bool on);
    // The panel's Save button.
    void saveTouched();

private:
    using TableView = platform::widgets::TableView;

    void openSaveWindow();
    void buildWindow();
    void buildCategoryList();
    void fillRows();
    void renderRow(platform::widgets::TableRow& row);
    void rowTouched(platform::widgets::TableRowEvent& event);
    void addCategory();
    void newCategoryInput(const platform::UserInputEvent& input);
    void endNewRow();
    void deleteCategory(int index);
    void openCategoryDialog(const QString& name);
    void saveCategoryName();
    void closeCategoryDialog();
    void refocus(double delayMs);
    platform::widgets::Switch* saveSwitch() const;

    QPointer<platform::Group> m_window;
    QPointer<platform::TextField> m_playName;
    QPointer<TableView> m_list;
    QPointer<platform::TextField> m_newCategory;
    QPointer<platform::widgets::Switch> m_editCategory;
    std::unique_ptr<EditDialog> m_categoryDialog;
    QStringList m_categoryNames;
    QString m_oldCategoryName;
    QString m_savedPlayName;
    bool m_resetCategoryList = true;
    bool m_editingCategory = false;
    bool m_newRow = false;
    ListSwipe m_swipe;
};
