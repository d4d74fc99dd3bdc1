/*
 * Forwards file operations to a shared implementation and builds the blocking calls on the
 * asynchronous ones. Read, Write and Print start an operation, repeat WaitStep until the status is
 * nonzero, then return the bytes processed. An empty handle refuses to start anything and reports
 * its status as finished, so no wait can hang on it.
 */
#include "base/files/File.h"

#include <cstring>

#include "base/core/Sprintf.h"
#include "base/files/FileImpl.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSHost.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

File::File() : impl(nullptr) {}

File::File(const File& other) : impl(other.impl) {
    if (impl != nullptr) impl->AddReference();
}

File& File::operator=(const File& other) {
    if (this != &other) {
        // Takes the new reference before Close drops the old one, so with two handles on one
        // implementation the count goes 2, 3, 2 and it stays open.
        if (other.impl != nullptr) other.impl->AddReference();
        Close();
        impl = other.impl;
    }
    return *this;
}

File::~File() { Close(); }

void File::Attach(FileImpl* newImpl) {
    Close();
    impl = newImpl;
}

bool File::Close() {
    if (impl == nullptr) return true;
    // The file is closed while this handle still holds the last reference; with other handles
    // left, only the count drops.
    if (impl->GetReferenceCount() == 1) impl->Close();
    FileImpl* old = impl;
    impl = nullptr;
    old->RemoveReference();
    return true;
}

bool File::IsValid() const { return impl != nullptr; }

int File::ReadAsync(void* buffer, u32 size) { return impl ? impl->ReadAsync(buffer, size) : -1; }

int File::WriteAsync(const void* data, u32 size) { return impl ? impl->WriteAsync(data, size) : -1; }

int File::GetAsyncStatus() const { return impl ? impl->GetAsyncStatus() : 1; }

u32 File::GetAsyncProcessedBytes() const { return impl ? impl->GetAsyncBytesProcessed() : 0; }

u32 File::Tell() const { return impl ? impl->Tell() : 0; }

void File::Seek(u32 offset, FileSeekMode mode) {
    if (impl != nullptr) impl->Seek(offset, mode);
}

u32 File::Length() const { return impl ? impl->Length() : 0; }

void File::WaitStep() const {
    DVDWaitIdle();
    // The drive may have finished the operation just now, in which case there is nothing to sleep
    // for.
    if (GetAsyncStatus() != 0) return;
    // The frame's own thread keeps polling: its wait is its own to bound.
    if (OSHostIsMainThread()) {
        OSYieldThread();
    } else {
        OSSleepTicks(OSMillisecondsToTicks(kHeldReadPollMs));
    }
}

u32 File::Read(void* buffer, u32 size) {
    if (ReadAsync(buffer, size) < 0) return 0;
    while (GetAsyncStatus() == 0) WaitStep();
    return GetAsyncProcessedBytes();
}

u32 File::Write(const void* data, u32 size) {
    if (WriteAsync(data, size) < 0) return 0;
    while (GetAsyncStatus() == 0) WaitStep();
    return GetAsyncProcessedBytes();
}

int File::WaitForAsyncOperation(float seconds) {
    const OSTime start = OSGetTime();
    // A negative time gives the limit -1, which the loop below never compares against the clock.
    const OSTime limit = seconds >= 0.0f ? OSTime(double(seconds) * OS_TIMER_CLOCK) : -1;
    for (;;) {
        if (GetAsyncStatus() != 0) return 1;
        WaitStep();
        // Checked after a step, so even 0 seconds gives the operation one chance to finish. On a
        // timeout it is still pending, and its buffer must stay alive.
        if (limit >= 0 && OSGetTime() - start > limit) return -1;
    }
}

int File::Print(const char* format, ...) {
    char buffer[8192];
    va_list args;
    va_start(args, format);
    xvsnprintf(buffer, int(sizeof buffer), format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = 0;
    int started = WriteAsync(buffer, u32(std::strlen(buffer)));
    // The text lives on this stack frame, so a write that started must be over before returning.
    if (started < 0) return started;
    while (GetAsyncStatus() == 0) WaitStep();
    return int(GetAsyncProcessedBytes());
}
