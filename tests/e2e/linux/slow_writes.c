// A disk that stalls, for crash-safety.sh: preloaded into a program, it makes every write to a regular file
// under one directory wait first.
//   LD_PRELOAD=slow_writes.so SLOW_WRITES_DIR=DIR [SLOW_WRITES_SECONDS=S] [SLOW_WRITES_LOG=FILE] PROGRAM
// write(), pwrite(), pwrite64() and writev() on a descriptor of a regular file (fstat) whose path is under DIR
// (an absolute path without symbolic links) sleep S seconds (2 by default) first. Sockets, pipes and eventfds,
// through which Qt and X11 talk, are never slowed, nor are files elsewhere. With SLOW_WRITES_LOG, each stall
// appends two lines to FILE: "stall MS PATH" as it begins and "resume MS PATH" as it ends, MS being the
// realtime clock in milliseconds.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

typedef ssize_t (*TWrite)(int, const void*, size_t);
typedef ssize_t (*TPwrite)(int, const void*, size_t, off_t);
typedef ssize_t (*TWritev)(int, const struct iovec*, int);

static TWrite RealWrite(void)
{
    static TWrite real;
    if (real == NULL)
        real = (TWrite)dlsym(RTLD_NEXT, "write");
    return real;
}

static void Log(const char* what, const char* path)
{
    const char* log = getenv("SLOW_WRITES_LOG");
    if (log == NULL)
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char line[PATH_MAX + 64];
    const int length =
        snprintf(line, sizeof line, "%s %lld %s\n", what, (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000, path);
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per line, appended: lines of stalls on several threads do not mix.
    if (length > 0)
        RealWrite()(fd, line, (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    close(fd);
}

static void StallIfSlow(int fd)
{
    const char* dir = getenv("SLOW_WRITES_DIR");
    struct stat st;
    if (dir == NULL || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    const size_t dirLength = strlen(dir);
    if (length <= 0 || (size_t)length <= dirLength)
        return;
    path[length] = '\0';
    if (strncmp(path, dir, dirLength) != 0 || path[dirLength] != '/')
        return;
    const char* seconds = getenv("SLOW_WRITES_SECONDS");
    struct timespec pause = {seconds != NULL ? atoi(seconds) : 2, 0};
    const int saved = errno;
    Log("stall", path);
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    Log("resume", path);
    errno = saved;
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    StallIfSlow(fd);
    return RealWrite()(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    static TPwrite real;
    if (real == NULL)
        real = (TPwrite)dlsym(RTLD_NEXT, "pwrite");
    StallIfSlow(fd);
    return real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset)
{
    static TPwrite real;
    if (real == NULL)
        real = (TPwrite)dlsym(RTLD_NEXT, "pwrite64");
    StallIfSlow(fd);
    return real(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count)
{
    static TWritev real;
    if (real == NULL)
        real = (TWritev)dlsym(RTLD_NEXT, "writev");
    StallIfSlow(fd);
    return real(fd, vector, count);
}
