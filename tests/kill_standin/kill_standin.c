/* Ends the program with SIGKILL right after one of its calls succeeds, for a test that kills a
 * child process at an exact step: KELO_KILL_CALL names the call (mkdir, open, pwrite, rename,
 * renameat2, unlink) and KELO_KILL_PATH a part of the path it must act on (for a rename, the
 * new name; for pwrite, the file the descriptor names). Preloaded into the test host program. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* Arms only when both variables are set, the path is known, the call name matches exactly, and the
   path contains the wanted part anywhere. The variables are read on every call. */
static int armed_for(const char* call, const char* path) {
    const char* wanted = getenv("KELO_KILL_CALL");
    const char* part = getenv("KELO_KILL_PATH");
    return wanted && part && path && strcmp(wanted, call) == 0 && strstr(path, part) != NULL;
}

/* The kill comes only after a successful call, so its effect on disk is complete when the process
   dies. */
static void kill_if(int result, const char* call, const char* path) {
    if (result >= 0 && armed_for(call, path)) raise(SIGKILL);
}

/* `RTLD_NEXT` finds the next definition after this preloaded one, normally the C library's, so the
   wrappers do not call themselves. */
static void* real(const char* name) { return dlsym(RTLD_NEXT, name); }

int mkdir(const char* path, mode_t mode) {
    int (*next)(const char*, mode_t) = (int (*)(const char*, mode_t))real("mkdir");
    const int result = next(path, mode);
    kill_if(result, "mkdir", path);
    return result;
}

static int open_with(const char* name, const char* path, int flags, va_list args) {
    mode_t mode = 0;
    /* A mode argument exists only with `O_CREAT` or `O_TMPFILE`; reading it otherwise would take
       an argument the caller never passed. */
    if (flags & (O_CREAT | O_TMPFILE)) mode = (mode_t)va_arg(args, int);
    int (*next)(const char*, int, ...) = (int (*)(const char*, int, ...))real(name);
    const int result = next(path, flags, mode);
    /* Only creating opens count, so ordinary reads never trigger a kill. */
    if (flags & O_CREAT) kill_if(result, "open", path);
    return result;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int result = open_with("open", path, flags, args);
    va_end(args);
    return result;
}

/* Large-file builds call `open64`, so it is wrapped as well and reported as "open". */
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int result = open_with("open64", path, flags, args);
    va_end(args);
    return result;
}

/* Resolves the descriptor to its path through `/proc/self/fd`. `readlink` does not add a
   terminator, hence the reserved byte. A path that cannot be resolved never kills, and 0 is passed
   because success was already checked. */
static void kill_if_fd(ssize_t result, const char* call, int fd) {
    char link[64];
    char path[4096];
    if (result < 0) return;
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0) return;
    path[length] = '\0';
    kill_if(0, call, path);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    ssize_t (*next)(int, const void*, size_t, off_t) = (ssize_t (*)(int, const void*, size_t, off_t))real("pwrite");
    const ssize_t result = next(fd, bytes, count, offset);
    kill_if_fd(result, "pwrite", fd);
    return result;
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) {
    ssize_t (*next)(int, const void*, size_t, off_t) = (ssize_t (*)(int, const void*, size_t, off_t))real("pwrite64");
    const ssize_t result = next(fd, bytes, count, offset);
    /* Reported as "pwrite" so one variable value covers both entry points. */
    kill_if_fd(result, "pwrite", fd);
    return result;
}

int rename(const char* from, const char* to) {
    int (*next)(const char*, const char*) = (int (*)(const char*, const char*))real("rename");
    const int result = next(from, to);
    /* Matches the destination name, so the kill happens once the new name is in place. */
    kill_if(result, "rename", to);
    return result;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
    int (*next)(int, const char*, int, const char*, unsigned int) =
        (int (*)(int, const char*, int, const char*, unsigned int))real("renameat2");
    const int result = next(from_dir, from, to_dir, to, flags);
    kill_if(result, "renameat2", to);
    return result;
}

int unlink(const char* path) {
    int (*next)(const char*) = (int (*)(const char*))real("unlink");
    const int result = next(path);
    kill_if(result, "unlink", path);
    return result;
}
