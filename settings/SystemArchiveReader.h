#pragma once

// The archive reader every machine of ours has without installing anything:
// libarchive's bsdtar, which reads 7z archives. A bare name is found on the
// program search path.
const char *systemArchiveReader();
