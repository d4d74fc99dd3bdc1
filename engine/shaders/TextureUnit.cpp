/*
 * Holds the wanted texture of each stage in one table and hands the whole table to the graphics
 * library on Flush. Bind and Unbind only change the table, so the last call before a flush
 * decides. The table has no lock and relies on draws being set up one at a time.
 */
#include "engine/shaders/TextureUnit.h"

#include <cstring>

#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryHint.h"
#include "engine/textures/TextureImpl.h"
#include "platform/gx/GX.h"

namespace {

struct Stage {
    // Null until the first bind or flush, and then treated as the empty texture.
    const GXTexObj* texObj = nullptr;
    u32 magFilter = TEXTURE_FILTER_LINEAR;
    u32 minFilter = TEXTURE_FILTER_LINEAR;
    u32 mipFilter = TEXTURE_FILTER_NONE;
    u32 addressS = TEXTURE_ADDRESS_REPEAT;
    u32 addressT = TEXTURE_ADDRESS_REPEAT;
    // Only a record of the last flush: Flush loads every stage whatever this holds.
    const GXTexObj* loaded = nullptr;
};

Stage gStages[TextureUnit::kStages];

}  // namespace

// Made on first use rather than by a static initialiser: the heaps and the
// graphics stand-in may not exist yet while statics are built.
const GXTexObj* TextureUnit::GetEmptyTexture() {
    static const GXTexObj* empty = [] {
        u8* storage;
        {
            MemoryHint hint(1, 0);
            // The hardware wants texture data on a 32-byte boundary; 4 x 4 texels of 4 bytes make
            // 64.
            storage = new (MemoryAlignment{32}) u8[64];
        }
        std::memset(storage, 0xAD, 64);
        // Static because the stages keep pointing at it after this call.
        static GXTexObj obj;
        GXInitTexObj(&obj, storage, 4, 4, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
        return &obj;
    }();
    return empty;
}

void TextureUnit::Bind(unsigned stage, const GXTexObj* texObj, const TextureImpl* impl) {
    if (stage >= kStages) return;
    Stage& s = gStages[stage];
    s.texObj = texObj;
    // Without an impl the stage keeps the filter and address values of its previous texture.
    if (impl != nullptr) {
        s.magFilter = impl->magFilter;
        s.minFilter = impl->minFilter;
        s.mipFilter = impl->mipFilter;
        s.addressS = impl->GetAddressMode(TEXTURE_ADDRESS_S);
        s.addressT = impl->GetAddressMode(TEXTURE_ADDRESS_T);
    }
}

// Puts in the empty texture whatever is bound; the second argument is not compared.
void TextureUnit::Unbind(unsigned stage, const GXTexObj*) {
    if (stage < kStages) gStages[stage].texObj = GetEmptyTexture();
}

void TextureUnit::Flush() {
    for (unsigned i = 0; i < kStages; ++i) {
        Stage& s = gStages[i];
        if (s.texObj == nullptr) s.texObj = GetEmptyTexture();
        GXLoadTexObj(s.texObj, GXTexMapID(i));
        s.loaded = s.texObj;
    }
}

void TextureUnit::InvalidateCache() {
    for (Stage& s : gStages) s.loaded = nullptr;
}

const GXTexObj* TextureUnit::GetBound(unsigned stage) {
    // Null comes back only for a stage of 8 or more.
    return stage < kStages ? (gStages[stage].texObj ? gStages[stage].texObj : GetEmptyTexture()) : nullptr;
}

const GXTexObj* TextureUnit::GetLoaded(unsigned stage) { return stage < kStages ? gStages[stage].loaded : nullptr; }
