/* Preloaded into the console command by the upload's fault tests: counts
 * the file operations that change something below one folder (creating or
 * opening a file for writing, flushing one to storage, renaming, removing,
 * making a folder) and at the
 * one numbered SHARE_FAULT_AT either makes it fail (SHARE_FAULT_KIND=fail)
 * or kills the process just before it (kill), as a lost share or a power cut
 * would, or stops the process there until it is continued (stop), so that
 * a test can act while an upload holds its locks. SHARE_FAULT_FIRED names a file made when it happens, so that the
 * test knows when a number was past the last operation. */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {

static long operations = 0;

static int under_watched_folder(const char *path)
{
    const char *folder = getenv("SHARE_FAULT_UNDER");
    if (!folder || !path)
        return 0;
    /* The command writes clean absolute paths; a run of slashes in front
     * (a share path on Linux) names the same place. */
    while (path[0] == '/' && path[1] == '/')
        ++path;
    return strncmp(path, folder, strlen(folder)) == 0;
}

/* 1 when this operation is to fail; does not return when it is to kill. */
static int fault_now(const char *path, const char *operation = "change")
{
    if (!under_watched_folder(path))
        return 0;
    const char *at = getenv("SHARE_FAULT_AT");
    if (!at || ++operations != atol(at))
        return 0;
    const char *fired = getenv("SHARE_FAULT_FIRED");
    if (fired) {
        int (*real_open)(const char *, int, ...) = reinterpret_cast<int (*)(const char *, int, ...)>(dlsym(RTLD_NEXT, "open"));
        int fd = real_open(fired, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dprintf(fd, "%ld %s %s\n", operations, operation, path);
            close(fd);
        }
    }
    const char *kind = getenv("SHARE_FAULT_KIND");
    if (kind && strcmp(kind, "kill") == 0)
        raise(SIGKILL);
    if (kind && strcmp(kind, "stop") == 0) {
        raise(SIGSTOP);
        return 0;
    }
    errno = EIO;
    return 1;
}

static int writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

#define REAL(name, type) (reinterpret_cast<type>(dlsym(RTLD_NEXT, name)))

typedef int (*open_fn)(const char *, int, ...);
typedef int (*openat_fn)(int, const char *, int, ...);

static mode_t mode_of(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

/* The open calls differ only in their name and a leading folder. */
#define OPEN_WITH_FAULTS(name, type, ...)                                 \
    va_list arguments;                                                    \
    va_start(arguments, flags);                                           \
    const mode_t mode = mode_of(flags, arguments);                        \
    va_end(arguments);                                                    \
    if (writes(flags) && fault_now(path))                                 \
        return -1;                                                        \
    return REAL(name, type)(__VA_ARGS__ path, flags, mode)

int open(const char *path, int flags, ...)
{
    OPEN_WITH_FAULTS("open", open_fn, );
}

int open64(const char *path, int flags, ...)
{
    OPEN_WITH_FAULTS("open64", open_fn, );
}

int openat(int folder, const char *path, int flags, ...)
{
    OPEN_WITH_FAULTS("openat", openat_fn, folder, );
}

int openat64(int folder, const char *path, int flags, ...)
{
    OPEN_WITH_FAULTS("openat64", openat_fn, folder, );
}

int rename(const char *from, const char *to)
{
    if (fault_now(to))
        return -1;
    return REAL("rename", int (*)(const char *, const char *))(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    if (fault_now(to))
        return -1;
    return REAL("renameat", int (*)(int, const char *, int, const char *))(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    if (fault_now(to))
        return -1;
    return REAL("renameat2", int (*)(int, const char *, int, const char *, unsigned int))(fromFolder, from, toFolder,
                                                                                           to, flags);
}

int link(const char *from, const char *to)
{
    if (fault_now(to))
        return -1;
    return REAL("link", int (*)(const char *, const char *))(from, to);
}

int unlink(const char *path)
{
    if (fault_now(path))
        return -1;
    return REAL("unlink", int (*)(const char *))(path);
}

int unlinkat(int folder, const char *path, int flags)
{
    if (fault_now(path))
        return -1;
    return REAL("unlinkat", int (*)(int, const char *, int))(folder, path, flags);
}

/* A file is named by its descriptor here; the system says which it is. */
int fsync(int fd)
{
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        if (fault_now(path, "flush"))
            return -1;
    }
    return REAL("fsync", int (*)(int))(fd);
}

int mkdir(const char *path, mode_t mode)
{
    if (fault_now(path))
        return -1;
    return REAL("mkdir", int (*)(const char *, mode_t))(path, mode);
}

} // extern "C"
