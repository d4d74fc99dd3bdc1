#pragma once
// An inflate state (zlib format) with its mode: closed, inflating or error.
#include "platform/os/OSTypes.h"

struct z_stream_s;

class ZLibStreamBase {
public:
    enum Mode { MODE_CLOSED = 0, MODE_INFLATING = 1, MODE_ERROR = 3 };

    ZLibStreamBase();
    virtual ~ZLibStreamBase();
    ZLibStreamBase(const ZLibStreamBase&) = delete;
    ZLibStreamBase& operator=(const ZLibStreamBase&) = delete;

    // Starts inflating over data (may be null with size 0: input comes later).
    bool OpenRead(unsigned char* data, u32 size);
    // Ends inflating; false in the error mode (which stays) or when zlib reports
    // an error. The inflate state is always released.
    bool Close();
    bool Flush();
    void SetError(int code);

    int GetMode() const { return mode; }
    int GetLastError() const { return lastError; }
    z_stream_s* GetStream() { return stream; }

    static void* ZLibAlloc(void* opaque, unsigned items, unsigned size);
    static void ZLibFree(void* opaque, void* address);

private:
    int mode;
    int lastError;
    bool initialised;  // zlib holds an inflate state that inflateEnd must free
    z_stream_s* stream;
};
