// SPDX-License-Identifier: MIT

/* Loaded with LD_PRELOAD, makes the program's file system one without unnamed
   files (O_TMPFILE), as vfat, NFS and sshfs are: openat refuses them as those
   do, and opens everything else as it would. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*OpenAt)(int, const char *, int, ...);

static int Open(const char *symbol, int folder, const char *name, int flags, va_list arguments)
{
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
    if ((flags & __O_TMPFILE) == __O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const OpenAt real = (OpenAt)dlsym(RTLD_NEXT, symbol);
    return real(folder, name, flags, mode);
}

int openat(int folder, const char *name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int file = Open("openat", folder, name, flags, arguments);
    va_end(arguments);
    return file;
}

int openat64(int folder, const char *name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int file = Open("openat64", folder, name, flags, arguments);
    va_end(arguments);
    return file;
}
