#include "ui/CBackBufferDuplicator.h"

namespace CVesk {

TextureBase<TextureImpl>* CBackBufferDuplicator::CopyTextureObj(IRenderTarget*, const ViewPort*) {
    copyMadeThisFrame = true;
    return nullptr;
}

}  // namespace CVesk
