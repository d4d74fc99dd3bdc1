#pragma once
// A gradient texture built from a movie's description: a new RGBA8 texture
// of the description's suggested size, clamped both ways, filled by the
// description itself in the tiled layout the graphics processor reads.
//
// A movie sets how many gradients it defines and how large each is, so the
// textures of all live gradients together stay within kMaxLiveBytes, and each
// is taken only where its heap keeps its reserve beside it ("MEM2" first,
// then the default heap). A texture that cannot be had is refused: Build
// fails and the shape draws without its gradient.
#include <cstdint>

#include "ui_middleware/Gradient.h"

class TextureImpl;
template <class Impl>
class TextureBase;

namespace CVesk {

class CVeskGradient : public vesk::Gradient {
public:
    // The storage of all live gradient textures together.
    static constexpr std::uint64_t kMaxLiveBytes = 8u << 20;
    // What the live gradient textures hold now.
    static std::uint64_t GetLiveBytes();

    CVeskGradient() = default;
    // Drops the texture and gives its bytes back to the total.
    ~CVeskGradient() override;
    CVeskGradient(const CVeskGradient&) = delete;
    CVeskGradient& operator=(const CVeskGradient&) = delete;

    // GetData's status; failed (the texture kept as it was) when the total
    // or the heaps cannot spare the new texture. A second Build replaces the
    // texture.
    vesk::Result Build(const vesk::GradientInfo& info) override;

    // Null until built.
    TextureBase<TextureImpl>* GetTexture() const { return texture; }

private:
    TextureBase<TextureImpl>* texture = nullptr;
    std::uint64_t textureBytes = 0;  // counted in the live total
};

}  // namespace CVesk
