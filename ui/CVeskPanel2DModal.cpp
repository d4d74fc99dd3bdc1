/*
 * Applies the blur to the target first and draws the movie second, so that the movie lands on top.
 * Without a blur the panel draws like a plain 2D one.
 */
#include "ui/CVeskPanel2DModal.h"

#include "ui/CBackBufferBlur.h"
#include "ui/CVeskPanel2D.h"

namespace CVesk {

CVeskPanel2DModal::CVeskPanel2DModal(std::uint32_t id, const CData::LocaInfo* loca, CBackBufferDuplicator* duplicator,
                                     CBackBufferBlur* blur)
    : IVeskPanel(id, loca, duplicator), blur(blur) {
    if (blur != nullptr) blur->tint = Color(0, 0, 0, 180);
}

void CVeskPanel2DModal::Update(float dt) {
    // Panels that are not listening leave the blur alone, as it is shared and would otherwise
    // advance once for each of them.
    if (listening && blur != nullptr) blur->Tick(dt);
    IVeskPanel::Update(dt);
}

void CVeskPanel2DModal::Render(IRenderTarget* target) {
    if (blur != nullptr) blur->PerformEffect(target);
    CVeskPanel2D::Render2DMovie(*this, target);
}

void CVeskPanel2DModal::StartFadeInEffect() {
    if (blur != nullptr) blur->InitFadeIn();
}

void CVeskPanel2DModal::StartFadeOutEffect() {
    if (blur != nullptr) blur->InitFadeOut();
}

}  // namespace CVesk
