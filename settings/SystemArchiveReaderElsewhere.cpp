#include "settings/SystemArchiveReader.h"

// Debian's libarchive-tools; plain "tar" there is GNU tar, which cannot
// read 7z.
const char *systemArchiveReader()
{
    return "bsdtar";
}
