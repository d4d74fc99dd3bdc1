#pragma once
// The whole content of a file in memory, read through a game file reader.
// A preloaded buffer of the reader is used in place (the reader then lives
// as long as this buffer); otherwise the file is read into one owned block
// and the reader is handed back at once.
#include <cstdint>

#include "ui_middleware/ResourceLoader.h"
#include "ui_middleware/StreamResource.h"

namespace vesk {

class SharedBuffer : public SharedResourceTemplate<FileId, SharedBuffer>, public StreamResource {
public:
    explicit SharedBuffer(const FileId& id) : SharedResourceTemplate(id) {}
    ~SharedBuffer() override;

    void StartLoad(ResourceLoader& loader) override;
    void OnLoadComplete(ResourceLoader& loader) override;
    void OnLoadError() override;

    std::uint32_t GetSize() const override { return m_size; }
    const unsigned char* GetDataPtr() const override { return m_data; }
    const FileId& GetFileId() const override { return GetKey(); }
    bool HasReader() const { return bool(m_reader); }

private:
    Result ReadData();
    void FreeOwned();

    AutoFactoryPtr<FileReader> m_reader;
    unsigned char* m_ownedData = nullptr;
    std::uint32_t m_ownedSize = 0;
    std::uint32_t m_size = 0;
    const unsigned char* m_data = nullptr;
};

}  // namespace vesk
