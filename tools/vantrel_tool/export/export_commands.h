// The export commands of vantrel-tool: export-animation and export-pdf. They draw stored plays
// with the app's own editor, hidden on the offscreen platform, and so run a GUI application of
// their own instead of the tool's headless one.
#pragma once

namespace export_commands {

// The command word of the arguments (after --documents / --api and their values) is an export.
bool handles(int argc, char** argv);

// Runs the export command of the arguments; the exit code (0 done, 1 failed, 2 bad usage).
int run(int argc, char** argv);

}  // namespace export_commands
