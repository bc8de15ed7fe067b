/*
 * Builds the ordered list of factories from which the editor scene makes its features; the
 * features themselves are not created here.
 */
#include "app/editor_features.h"

#include "scenes/editor/chalk.h"
#include "scenes/editor/field.h"
#include "scenes/editor/notes.h"
#include "scenes/editor/palette.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_animation.h"
#include "scenes/editor/play_export.h"
#include "scenes/editor/play_flip.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/playbook_list.h"
#include "scenes/editor/player_settings.h"
#include "scenes/editor/players.h"
#include "scenes/editor/plays_list.h"
#include "scenes/editor/routes.h"
#include "scenes/editor/save_window.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/settings_window.h"
#include "scenes/editor/share_play.h"
#include "scenes/editor/side_menus.h"
#include "scenes/editor/signup_reminder.h"
#include "scenes/editor/toolbar.h"
#include "scenes/editor/trash_bar.h"
#include "scenes/editor/undo_redo.h"

namespace editor_features {

// AppContext calls this inside its "editor" scene factory, so each EditorScene made there receives
// a fresh list. The position of an entry is its dependency order: SettingsValues is built first
// and told of hide and exit last, while PlayExport is built last and told of them first. A new
// feature goes below those it uses and above those that use it; otherwise it would be built before
// something it relies on.
EditorFeatureFactories all() {
    return {
        makeEditorFeature<SettingsValues>(),
        makeEditorFeature<EditorField>(),
        makeEditorFeature<Toolbar>(),
        makeEditorFeature<SideMenus>(),
        makeEditorFeature<Players>(),
        makeEditorFeature<Routes>(),
        makeEditorFeature<PlayerPalette>(),
        makeEditorFeature<PlayerSettings>(),
        makeEditorFeature<TrashBar>(),
        makeEditorFeature<PlayFlip>(),
        makeEditorFeature<PassManager>(),
        makeEditorFeature<PlayAnimation>(),
        makeEditorFeature<PlayRecords>(),
        makeEditorFeature<UndoRedo>(),
        makeEditorFeature<PlaysList>(),
        makeEditorFeature<SaveWindow>(),
        makeEditorFeature<Chalk>(),
        makeEditorFeature<Notes>(),
        makeEditorFeature<SharePlay>(),
        makeEditorFeature<SettingsWindow>(),
        makeEditorFeature<PlaybookListPanel>(),
        makeEditorFeature<SignupReminder>(),
        makeEditorFeature<PlayExport>(),
    };
}

}  // namespace editor_features
