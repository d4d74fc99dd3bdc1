#pragma once
// A texture served to a URL stream: the shared texture of the same identity,
// wrapped by the core's port in a one-frame movie that shows it. The movie's
// bytes are owned here; the core receives them in place.
#include <cstdint>

#include "ui_middleware/SharedTexture.h"
#include "ui_middleware/StreamResource.h"

namespace vesk {

class ExternalTexture : public SharedResourceTemplate<FileId, ExternalTexture>, public StreamResource {
public:
    explicit ExternalTexture(const FileId& id) : SharedResourceTemplate(id) {}
    ~ExternalTexture() override;

    void StartLoad(ResourceLoader& loader) override;
    // Builds the movie from the texture's size; a size the game cannot
    // report fails this resource.
    void OnLoadComplete(ResourceLoader& loader) override;
    void OnLoadError() override;

    std::uint32_t GetSize() const override { return m_size; }
    const unsigned char* GetDataPtr() const override { return m_data; }
    const FileId& GetFileId() const override { return GetKey(); }

    // The port's file-buffer call-out: keeps a copy of the bytes.
    void SetData(const unsigned char* bytes, unsigned long size);

private:
    void FreeData();

    VeskGear::RefCountedPtr<SharedTexture> m_texture;
    unsigned char* m_data = nullptr;
    std::uint32_t m_size = 0;
};

}  // namespace vesk
