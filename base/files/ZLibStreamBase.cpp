/*
 * Guards the lifetime of one zlib inflate state. OpenRead sets it up, the owner drives inflate
 * through GetStream and reports failures with SetError, and Close releases it. The initialised
 * flag, not the mode, decides whether there is something to free, so a stream in the error mode is
 * released as well.
 */
#include "base/files/ZLibStreamBase.h"

#include <cstring>
#include <limits>

#include <zlib.h>

ZLibStreamBase::ZLibStreamBase() : mode(MODE_CLOSED), lastError(Z_OK), initialised(false), stream(new z_stream) {
    std::memset(stream, 0, sizeof(z_stream));
}

ZLibStreamBase::~ZLibStreamBase() {
    Close();
    delete stream;
}

void* ZLibStreamBase::ZLibAlloc(void*, unsigned items, unsigned size) {
    // Refuses a product beyond 32 bits: 65536 items of 65536 bytes fail, because 65536 exceeds
    // 4294967295 / 65536 = 65535.
    if (size != 0 && items > std::numeric_limits<u32>::max() / size) return nullptr;
    return new unsigned char[size_t(items) * size];
}

void ZLibStreamBase::ZLibFree(void*, void* address) {
    if (address != nullptr) delete[] static_cast<unsigned char*>(address);
}

bool ZLibStreamBase::OpenRead(unsigned char* data, u32 size) {
    // Reopening frees the old state first; the memset below would otherwise lose its pointer.
    if (initialised) {
        inflateEnd(stream);
        initialised = false;
    }
    std::memset(stream, 0, sizeof(z_stream));
    stream->zalloc = &ZLibStreamBase::ZLibAlloc;
    stream->zfree = &ZLibStreamBase::ZLibFree;
    stream->next_in = data;
    stream->avail_in = data != nullptr ? size : 0;
    // This also leaves an earlier error mode, though lastError keeps its old code.
    mode = MODE_INFLATING;
    // zlib compares only the first character of this version, and the structure's size, with its
    // own.
    int result = inflateInit_(stream, "1.2.3", int(sizeof(z_stream)));
    if (result != Z_OK) {
        SetError(result);
        return false;
    }
    initialised = true;
    return true;
}

bool ZLibStreamBase::Flush() { return mode != MODE_ERROR; }

bool ZLibStreamBase::Close() {
    bool flushed = Flush();
    bool ok = flushed;
    if (initialised) {
        int result = inflateEnd(stream);
        initialised = false;
        if (result != Z_OK && flushed) {
            SetError(result);
            ok = false;
        }
    }
    if (!flushed) return false;  // the error mode stays
    if (ok) mode = MODE_CLOSED;
    return ok;
}

void ZLibStreamBase::SetError(int code) {
    mode = MODE_ERROR;
    lastError = code;
}
