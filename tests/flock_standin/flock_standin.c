/* flock() as a file system whose locks differ from a local disk's, for a test program started
 * with this library preloaded. Built twice:
 * KELO_FLOCK_NFS: as the NFS client emulates it with a byte-range lock, a shared lock needs a
 *   descriptor open for reading and an exclusive one a descriptor open for writing (EBADF
 *   otherwise); the lock itself is the real one.
 * KELO_FLOCK_NOLCK: no lock is ever taken (ENOLCK), as where no lock daemon runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

int flock(int fd, int operation) {
#if defined(KELO_FLOCK_NOLCK)
    (void)fd;
    (void)operation;
    errno = ENOLCK;
    return -1;
#else
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    const int access = flags & O_ACCMODE;
    if (((operation & LOCK_SH) && access == O_WRONLY) || ((operation & LOCK_EX) && access == O_RDONLY)) {
        errno = EBADF;
        return -1;
    }
    static int (*real)(int, int);
    if (!real) real = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
#endif
}
