#pragma once
// A bitmap font read from a ".vfd" file: texture pages loaded as shared
// textures, glyphs sorted by character code, and an opaque font tag for the
// core. The file is hostile input: every read is checked against what
// remains of it (-24), never wrapped round.
#include <cstdint>

#include "ui_middleware/GlyphDescriptor.h"
#include "ui_middleware/MemoryStream.h"
#include "ui_middleware/SharedBuffer.h"
#include "ui_middleware/SharedTexture.h"
#include "ui_middleware/gear/SacArray.h"

namespace vesk {

class FontDescriptor : public SharedResourceTemplate<FileId, FontDescriptor> {
public:
    static constexpr Result kBadVersion = -25;

    explicit FontDescriptor(const FileId& id) : SharedResourceTemplate(id) {}
    ~FontDescriptor() override;

    void StartLoad(ResourceLoader& loader) override;
    // Parses the file and asks for the pages; a later run (no buffer) does nothing.
    void OnLoadComplete(ResourceLoader& loader) override;
    void OnLoadError() override;

    // The index is not checked: every glyph's page is below the page count.
    Texture* GetTexture(unsigned char index) const;
    const GlyphDescriptor* GetGlyph(unsigned short code) const;

    Result ReadHeader(MemoryStream* stream);
    Result ReadGlyphs(MemoryStream* stream);

    std::uint16_t GetFontSize() const { return m_fontSize; }
    std::uint16_t GetGlyphCount() const { return m_glyphCount; }
    std::uint8_t GetTextureCount() const { return m_textureCount; }
    std::uint8_t GetVersion() const { return m_version; }
    const unsigned char* GetFontTag() const { return m_fontTag; }
    std::uint32_t GetFontTagSize() const { return m_fontTagSize; }
    // Why the last parse failed (0 when it did not): for tools and logs.
    Result GetParseResult() const { return m_parseResult; }
    const GlyphDescriptor& GetGlyphAt(unsigned long index) const { return m_glyphs[index]; }
    const SharedTexture* GetPage(unsigned long index) const { return m_pages[index].GetPtr(); }

private:
    // Takes n bytes or fails: the stream itself would wrap to the start.
    bool Take(MemoryStream* stream, void* out, std::uint32_t n);
    void FreeAll();

    std::uint16_t m_fontSize = 0;
    std::uint16_t m_glyphCount = 0;
    std::uint8_t m_textureCount = 0;
    std::uint8_t m_version = 0;
    VeskGear::SacArray<VeskGear::RefCountedPtr<SharedTexture>> m_pages;
    VeskGear::SacArray<GlyphDescriptor> m_glyphs;
    // The lookup's index: 1,025 starts of the runs of 64 codes, then the
    // glyphs' codes in table order (empty until the table is whole).
    VeskGear::SacArray<std::uint16_t> m_codes;
    unsigned char* m_fontTag = nullptr;
    std::uint32_t m_fontTagSize = 0;
    VeskGear::RefCountedPtr<SharedBuffer> m_buffer;
    Result m_parseResult = Result::kOk;
    std::uint32_t m_left = 0;  // bytes of the file not yet read
};

}  // namespace vesk
