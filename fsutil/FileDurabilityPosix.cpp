#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // sync_file_range
#endif

#include "fsutil/FileDurability.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

void startWritingOut(int fileDescriptor, std::int64_t offset, std::int64_t length)
{
#ifdef __linux__
    // A hint only: a failure shows again, and is answered, at the flush.
    (void)sync_file_range(fileDescriptor, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)fileDescriptor;
    (void)offset;
    (void)length;
#endif
}

bool flushToStorage(int fileDescriptor)
{
    for (;;) {
        if (fsync(fileDescriptor) == 0)
            return true;
        // Some file systems (pipes, some network mounts) cannot be flushed;
        // what they hold is then as safe as they make it.
        if (errno == EINVAL || errno == ENOTSUP)
            return true;
        if (errno != EINTR)
            return false;
    }
}
