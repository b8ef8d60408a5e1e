// Loaded into fractal-render ahead of the C library, this makes every folder refuse a file
// without a name (O_TMPFILE), as NFS, FAT and others do, so that saves take their other way.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

int openWithName(const char* name, int folder, const char* path, int flags, va_list rest) {
    const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
                            ? static_cast<mode_t>(va_arg(rest, int))
                            : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto next = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, name));
    return next(folder, path, flags, mode);
}

} // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = openWithName("openat", folder, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = openWithName("openat64", folder, path, flags, rest);
    va_end(rest);
    return fd;
}
