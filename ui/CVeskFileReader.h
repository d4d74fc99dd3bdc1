#pragma once
// The middleware's file reader on the engine's file system. Runs on the
// thread that drives the player (the panel streamer while a movie loads).
#include "base/files/StdFile.h"
#include "base/core/String.h"
#include "ui_middleware/FileReader.h"

namespace CVesk {

class CVeskFileReader : public vesk::FileReader {
public:
    CVeskFileReader() = default;
    ~CVeskFileReader() override;

    bool HasAsyncLoadCompleted() const override;
    bool HasAsyncLoadFailed() const override;
    // 0, or -5 when the file cannot be opened. Franklin fonts (".vfd") are
    // taken from "[PP]/Wii/UI/Fonts/".
    vesk::Result Open(const char* path) override;
    // 0 when exactly length bytes were read, else -1; read: the bytes moved.
    // Waits for the disc yielding a few times, then sleeping 1 ms a poll;
    // headless, a read pending for 10 s is fatal.
    vesk::Result Read(unsigned char* buffer, unsigned long length, unsigned long& read) override;
    vesk::Result GetFileSize(unsigned long& size) const override;
    // The reader never preloads: -18.
    vesk::Result GetPreloadedBuffer(unsigned char*& buffer) override;

    // The path after the font rule.
    static String FixFontPath(const char* path);

private:
    StdFile file;
    String path;
};

}  // namespace CVesk
