// A review composite of the editor screen, built only from rendered pictures of a folder:
// field, toolbars, switches, players and routes, placed where the app places them.
#pragma once

#include <QString>

namespace mock_stage {

// Writes the composite (2048 x 1536, the stage at twice its size) to `file`, showing the
// field picture `field` (a file under images/backgrounds/, or empty for the bare board); with
// `panels`, the options panel and the trash options bar are open.
bool write(const QString& dir, const QString& file, const QString& field, bool panels);

}  // namespace mock_stage
