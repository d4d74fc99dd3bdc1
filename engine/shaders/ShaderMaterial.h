#pragma once
// The per-object data a shader reads: seven texture slots (slot 0 is the
// diffuse texture of the engine materials) and whatever its class adds.
//
// Stand-in until the materials issue lands: the texture slots and the
// needed-slot mask; no class descriptions, no serialisation.
#include "base/core/ReferenceCounted.h"
#include "platform/os/OSTypes.h"

class TextureImpl;
template <class Impl>
class TextureBase;

class ShaderMaterial : public ReferenceCounted {
public:
    using TextureType = u32;
    static constexpr TextureType kTextureSlots = 7;

    explicit ShaderMaterial(const char* className);
    // Releases every slot's reference.
    ~ShaderMaterial() override;

    // Holds a reference of its own; the previous texture of the slot is released.
    void SetTexture(TextureBase<TextureImpl>* texture, TextureType slot);
    TextureBase<TextureImpl>* GetTexture(TextureType slot) const;
    void ReleaseTexture(TextureType slot);
    bool NeedsTexture(TextureType slot) const { return slot < kTextureSlots && (neededTextures >> slot) & 1u; }
    void MarkNeeded(TextureType slot) {
        if (slot < kTextureSlots) neededTextures |= 1u << slot;
    }
    void* GetUserData() const { return userData; }
    const char* GetClassName() const { return className; }

private:
    TextureBase<TextureImpl>* textures[kTextureSlots] = {};
    u32 neededTextures = 0;
    void* userData = nullptr;
    const char* className;
};
