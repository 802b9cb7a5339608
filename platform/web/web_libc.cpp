// What the browser's C library lacks and the platform names: a memory
// file, which the page never needs (its standard output is the page's).
// And a sync of a file, which the browser's C library makes a wait for the
// page (its file systems may sync to a store), so that every call on the
// way to one is made able to wait, at a cost in code of the whole save:
// the page's files are in memory, and a sync has nothing to wait for.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>

#include "platform/web/c_time.h"

extern "C" int memfd_create(const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}

extern "C" int fsync(int fd) { return ::fcntl(fd, F_GETFD) == -1 ? -1 : 0; }
extern "C" int fdatasync(int fd) { return fsync(fd); }

// The "C" locale is the only one the page's programs have.
extern "C" std::size_t strftime(char* out, std::size_t capacity, const char* format, const std::tm* time) {
    return format && time && out ? CFormatTime(out, capacity, format, *time) : 0;
}
