/*
 * Provides the default length query, which closes the implementation it opened before dropping the
 * caller's one reference.
 */
#include "base/files/FileDevice.h"

#include "base/files/FileImpl.h"

u32 FileDevice::FileLength(const char* path) {
    FileImpl* impl = Open(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
    if (impl == nullptr) return 0;
    impl->Seek(0, File::FILE_SEEK_END);
    u32 length = impl->Tell();
    impl->Close();
    impl->RemoveReference();
    return length;
}
