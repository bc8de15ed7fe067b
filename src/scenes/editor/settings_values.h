// Reads the editor's one-value setting files into its configuration, writing the default of
// each file that is missing or unusable. Holds nothing.
#pragma once

class FileManager;
struct EditorConfig;

namespace editor_settings {

void readSettings(FileManager& files, EditorConfig& config);

}  // namespace editor_settings
