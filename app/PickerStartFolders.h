#pragma once

#include <QString>

// Where the pickers open, found from the folder of the running executable.
// Each step that cannot be taken (no parent above a root, a missing
// sub-folder) is skipped and the walk goes on from where it stands.

// Three levels up, then Starlingcraft/release.
QString productPickerStartFolder(const QString &executableFolder);

// Four levels up.
QString projectPickerStartFolder(const QString &executableFolder);
