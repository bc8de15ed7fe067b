#include "app/editor_features.h"

#include "scenes/editor/field.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/side_menus.h"
#include "scenes/editor/toolbar.h"

namespace editor_features {

EditorFeatureFactories all() {
    return {
        makeEditorFeature<SettingsValues>(),
        makeEditorFeature<EditorField>(),
        makeEditorFeature<Toolbar>(),
        makeEditorFeature<SideMenus>(),
    };
}

}  // namespace editor_features
