// What the browser's C library lacks and the platform names: a memory
// file, which the page never needs (its standard output is the page's).
#include <sys/mman.h>

#include <cerrno>

extern "C" int memfd_create(const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
