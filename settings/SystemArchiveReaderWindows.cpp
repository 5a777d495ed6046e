#include "settings/SystemArchiveReader.h"

// Windows 10 and later ship bsdtar as tar.exe. Named in full: a tar.exe
// found earlier on the search path (Git's, for one) is GNU tar, which
// cannot read 7z.
const char *systemArchiveReader()
{
    return "C:\\Windows\\System32\\tar.exe";
}
