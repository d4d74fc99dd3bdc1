#pragma once
// A gradient texture built from a movie's description: a new RGBA8 texture
// of the description's suggested size, clamped both ways, filled by the
// description itself in the tiled layout the graphics processor reads.
#include "ui_middleware/Gradient.h"

class TextureImpl;
template <class Impl>
class TextureBase;

namespace CVesk {

class CVeskGradient : public vesk::Gradient {
public:
    CVeskGradient() = default;
    // Drops the texture.
    ~CVeskGradient() override;
    CVeskGradient(const CVeskGradient&) = delete;
    CVeskGradient& operator=(const CVeskGradient&) = delete;

    // GetData's status; a second Build replaces the texture.
    vesk::Result Build(const vesk::GradientInfo& info) override;

    // Null until built.
    TextureBase<TextureImpl>* GetTexture() const { return texture; }

private:
    TextureBase<TextureImpl>* texture = nullptr;
};

}  // namespace CVesk
