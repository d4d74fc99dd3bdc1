/*
 * Formats a message into a stack buffer and writes it unbuffered to a descriptor that is chosen at
 * the first call and kept from then on.
 */
#include "platform/os/OSReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// -1: reports are dropped.
int Destination() {
    static const int fd = [] {
        const char* name = std::getenv("HALC_OSREPORT");
        if (name == nullptr || *name == '\0') return -1;
        if (std::strcmp(name, "-") == 0) return 2;
        return open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }();
    return fd;
}

}  // namespace

void OSReport(const char* format, ...) {
    const int fd = Destination();
    if (fd < 0 || format == nullptr) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length <= 0) return;
    // vsnprintf returns the length before cutting: for 2000 the buffer holds 1023 bytes and a
    // terminator, so 1023 are written.
    size_t size = size_t(length) < sizeof text ? size_t(length) : sizeof text - 1;
    const char* p = text;
    // write may accept only part of the text; the next pass sends the remainder.
    while (size != 0) {
        ssize_t written = write(fd, p, size);
        if (written <= 0) return;
        p += written;
        size -= size_t(written);
    }
}
