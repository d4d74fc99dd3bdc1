#pragma once
// The per-object data a shader reads: seven texture slots (slot 0 is the
// diffuse texture of the engine materials) and whatever its class adds; the
// class's parameters are described once, in a shared MaterialDescription.
#include "base/core/ReferenceCounted.h"
#include "platform/os/OSTypes.h"

class MaterialDescription;
class Serializer;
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
    // The base reads and writes nothing.
    virtual void Serialize(Serializer* serializer);

    // Holds a reference of its own; the previous texture of the slot is released.
    void SetTexture(TextureBase<TextureImpl>* texture, TextureType slot);
    TextureBase<TextureImpl>* GetTexture(TextureType slot) const;
    void ReleaseTexture(TextureType slot);
    bool NeedsTexture(TextureType slot) const { return slot < kTextureSlots && (neededTextures >> slot) & 1u; }
    void MarkNeeded(TextureType slot) {
        if (slot < kTextureSlots) neededTextures |= 1u << slot;
    }
    void* GetUserData() const { return userData; }
    // The material's user flags word (not owned), set when its settings are read.
    void SetUserData(void* data) { userData = data; }
    MaterialDescription* GetDescription() const { return description; }
    bool IsFirstOfClass() const { return isFirstOfClass; }

protected:
    // Finds or makes the class's description; the first instance adds the entries.
    void GatherDescription(const char* className);

private:
    TextureBase<TextureImpl>* textures[kTextureSlots] = {};
    MaterialDescription* description = nullptr;
    u32 neededTextures = 0;
    bool isFirstOfClass = false;
    void* userData = nullptr;
};
