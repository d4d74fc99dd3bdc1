/*
 * Draws a panel's movie flat on a target. The renderer's target and matrices are set first,
 * because the player's Render call then draws with them.
 */
#include "ui/CVeskPanel2D.h"

#include "base/math/Matrix4Util.h"
#include "ui/CVeskPlayer.h"
#include "ui/CVeskRenderer.h"

namespace CVesk {

void CVeskPanel2D::Render2DMovie(IVeskPanel& panel, IRenderTarget* target) {
    CVeskPlayer* player = panel.GetPlayer();
    CVeskRenderer* renderer = panel.GetRenderer();
    if (player == nullptr || renderer == nullptr) return;
    unsigned short w = 0, h = 0;
    player->GetViewportSize(w, h);
    renderer->renderTarget = target;
    // One unit is one viewport pixel: a 640 by 480 viewport spans 0 to 640 and 0 to 480.
    renderer->projectionMatrix = Matrix4Util::CreateOrthogonalProjection(0.0f, float(w), 0.0f, float(h), 0.0f, 1.001f);
    renderer->viewMatrix = Matrix4();
    player->Render();
}

void CVeskPanel2D::Render(IRenderTarget* target) { Render2DMovie(*this, target); }

}  // namespace CVesk
