#pragma once
// A 2D panel drawn over a blurred, tinted copy of what is behind it. The
// blur is the host's, shared by every modal panel.
#include "ui/IVeskPanel.h"

namespace CVesk {

class CBackBufferBlur;

class CVeskPanel2DModal : public IVeskPanel {
public:
    // Darkens the shared blur's tint toward black (alpha 180) for every later use.
    CVeskPanel2DModal(std::uint32_t id, const CData::LocaInfo* loca, CBackBufferDuplicator* duplicator,
                      CBackBufferBlur* blur);
    void Update(float dt) override;
    void Render(IRenderTarget* target) override;
    bool IsPanel2D() const override { return true; }
    Types::EPanelType GetType() const override { return Types::PANEL_TYPE_2D_MODAL; }
    void StartFadeInEffect() override;
    void StartFadeOutEffect() override;

private:
    CBackBufferBlur* blur;
};

}  // namespace CVesk
