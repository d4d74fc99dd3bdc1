/*
 * Loads one whole file into memory in steps driven by the loader. StartLoad asks for a reader,
 * OnLoadComplete turns it into a pointer and a size, and OnLoadError drops both along with the
 * reader and the owned block. Callers see only m_data, whichever memory it points to.
 */
#include "ui_middleware/SharedBuffer.h"

#include "ui_middleware/StreamManager.h"

namespace vesk {

namespace {
constexpr Result kEmptyFile = -6;
}

SharedBuffer::~SharedBuffer() {
    StreamManager::OnStreamResourceDestroyed(this);
    FreeOwned();
    m_reader.Reset();
}

void SharedBuffer::StartLoad(ResourceLoader& loader) {
    m_reader.Reset();
    m_reader = loader.GetClientResource<FileReader, FileId>(GetKey());
}

void SharedBuffer::OnLoadComplete(ResourceLoader&) {
    if (!m_reader) return;  // nothing to read (a later run)
    Result result = ReadData();
    if (result.HasFailed()) {
        SetLoadStatus(Resource::kFailed);
        return;
    }
    if (m_ownedData != nullptr) m_reader.Reset();
}

void SharedBuffer::OnLoadError() {
    m_size = 0;
    m_data = nullptr;
    m_reader.Reset();
    FreeOwned();
}

void SharedBuffer::FreeOwned() {
    MemAllocStub::Free(m_ownedData);
    m_ownedData = nullptr;
    m_ownedSize = 0;
}

Result SharedBuffer::ReadData() {
    unsigned long n = 0;
    Result result = m_reader->GetFileSize(n);
    if (result.HasFailed()) return result;
    if (n == 0) return kEmptyFile;
    // Sizes are 32-bit everywhere downstream: never truncate.
    if (n > UINT32_MAX) return Result::kFailed;
    unsigned char* preloaded = nullptr;
    result = m_reader->GetPreloadedBuffer(preloaded);
    // These two results only mean that the reader has no buffer to lend; other failures end the
    // load below.
    if (result == Result::kNotImplemented || result == Result::kNoPreloadedBuffer) {
        auto* block = static_cast<unsigned char*>(MemAllocStub::AllocAligned(n, 8, nullptr, nullptr, 0));
        if (block == nullptr) return Result::kFailed;
        unsigned long got = 0;
        result = m_reader->Read(block, n, got);
        // A short read fails too: with 60 bytes of 100 the block is freed here, since no member
        // owns it yet.
        if (result.HasFailed() || got != n) {
            MemAllocStub::Free(block);
            return result.HasFailed() ? result : Result(Result::kFailed);
        }
        // The old block goes only once the new one is full, so a failed read leaves the members as
        // they were.
        FreeOwned();
        m_ownedData = block;
        m_ownedSize = std::uint32_t(n);
        m_data = block;
        m_size = std::uint32_t(n);
        return result;
    }
    if (result.HasFailed()) return result;
    if (preloaded == nullptr) return Result::kFailed;
    m_data = preloaded;
    m_size = std::uint32_t(n);
    return Result::kOk;
}

}  // namespace vesk
