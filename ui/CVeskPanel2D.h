#pragma once
// A panel drawn over the screen.
#include "ui/IVeskPanel.h"

namespace CVesk {

class CVeskPanel2D : public IVeskPanel {
public:
    using IVeskPanel::IVeskPanel;
    void Render(IRenderTarget* target) override;
    bool IsPanel2D() const override { return true; }
    Types::EPanelType GetType() const override { return Types::PANEL_TYPE_2D; }

    // The movie over the target, in the player's viewport pixels.
    static void Render2DMovie(IVeskPanel& panel, IRenderTarget* target);
};

}  // namespace CVesk
