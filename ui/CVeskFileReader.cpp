/*
 * Gives the middleware blocking reads on top of the engine's asynchronous file calls. Open
 * corrects the path and opens the file, Read starts a transfer and polls its status until it is no
 * longer 0, and the destructor closes a file that is still open. Read fails unless the file is
 * valid, so Open has to succeed first.
 */
#include "ui/CVeskFileReader.h"

#include "base/core/FatalError.h"
#include "base/core/HangGuard.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"

namespace CVesk {

namespace {

// Polls of a pending read that only yield before the reader sleeps between polls.
constexpr int kFileReaderYieldPolls = 4;
constexpr s64 kFileReaderPollMs = 1;
// Headless, a read pending this long (on the frame clock) ends the run.
constexpr s64 kFileReaderStuckSeconds = 10;

}  // namespace

CVeskFileReader::~CVeskFileReader() {
    if (file.IsValid()) file.Close();
}

bool CVeskFileReader::HasAsyncLoadCompleted() const { return file.GetAsyncStatus() == 1; }

// A pending read has status 0, for which both this and HasAsyncLoadCompleted are false.
bool CVeskFileReader::HasAsyncLoadFailed() const {
    const int status = file.GetAsyncStatus();
    return status == -1 || status == -2;
}

// Both words must occur, in either case, for the folder to be replaced: "movies\Franklin.vfd"
// becomes "[PP]/Wii/UI/Fonts/Franklin.vfd", and other paths come back unchanged.
String CVeskFileReader::FixFontPath(const char* path_) {
    const String text(path_ != nullptr ? path_ : "");
    if (text.FindNoCase("Franklin") < 0 || text.FindNoCase(".vfd") < 0) return text;
    const int slash = text.FindReverse(unsigned('/'));
    const int backslash = text.FindReverse(unsigned('\\'));
    // The later of the two separators wins, so a path mixing both kinds is still cut down to its
    // file name.
    const int cut = slash > backslash ? slash : backslash;
    String fixed("[PP]/Wii/UI/Fonts/");
    fixed.Append(cut >= 0 ? text.c_str() + cut + 1 : text.c_str());
    return fixed;
}

vesk::Result CVeskFileReader::Open(const char* path_) {
    path = FixFontPath(path_);
    if (!file.Open(path.c_str(), File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY)) return vesk::Result::kOpenFailed;
    return vesk::Result::kOk;
}

vesk::Result CVeskFileReader::Read(unsigned char* buffer, unsigned long length, unsigned long& read) {
    read = 0;
    // The length is narrowed to u32 for ReadAsync, so a longer request is refused instead of being
    // cut short.
    if (!file.IsValid() || length > 0xFFFFFFFFul) return vesk::Result::kFailed;
    if (file.ReadAsync(buffer, u32(length)) < 0) return vesk::Result::kFailed;
    // A loading movie waits here on the streamer thread: after a few quick
    // polls it sleeps, so a slow disc does not hold a core.
    const HangGuard guard(HangGuard::Applies() ? ("the read of " + path).c_str() : "");
    const bool headless = HostGetOptions().headless;
    const OSTime start = OSGetTime();
    int status = file.GetAsyncStatus();
    for (int polls = 0; status == 0; ++polls) {
        guard.Check();
        if (headless && OSGetTime() - start > OSSecondsToTicks(kFileReaderStuckSeconds)) {
            FatalError("Headless run stuck: waited over %d s for the read of %s", int(kFileReaderStuckSeconds),
                       path.c_str());
        }
        // Polls 0 to 3 yield, and from the fifth on each one sleeps for kFileReaderPollMs.
        if (polls < kFileReaderYieldPolls) {
            OSYieldThread();
        } else {
            OSSleepTicks(OSMillisecondsToTicks(kFileReaderPollMs));
        }
        status = file.GetAsyncStatus();
    }
    read = file.GetAsyncProcessedBytes();
    // A finished read that came up short is still a failure: 60 bytes of 100 requested leaves read
    // at 60 and returns kFailed.
    return status == 1 && read == length ? vesk::Result::kOk : vesk::Result::kFailed;
}

vesk::Result CVeskFileReader::GetFileSize(unsigned long& size) const {
    size = file.Length();
    return vesk::Result::kOk;
}

vesk::Result CVeskFileReader::GetPreloadedBuffer(unsigned char*& buffer) {
    buffer = nullptr;
    return vesk::Result::kNotImplemented;
}

}  // namespace CVesk
