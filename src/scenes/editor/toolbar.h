// The editor's top and bottom bars with every switch at its place, and the player bar.
// Free functions: the controls go into the toolbar and player-bar layers of the scene, and
// are recorded in its editorControls.
#pragma once

class EditorScene;

namespace editor_toolbar {

// The bars and the player bar (step 14 of building the editor).
void buildBars(EditorScene& scene);
// The Run switch, the reset button (hidden) and the Options switch.
void buildRunAndOptions(EditorScene& scene);
// The plays switch, the PlayBooks switch and the Save switch.
void buildPlaybookSwitches(EditorScene& scene);
void buildMainMenuSwitch(EditorScene& scene);
// The palette switches, the tool switches and the trash switch.
void buildToolSwitches(EditorScene& scene);
// The Straight lines group, hidden.
void buildLineMode(EditorScene& scene);
// While a run is active the reset button takes the Save switch's place.
void showRunControls(EditorScene& scene);

}  // namespace editor_toolbar
