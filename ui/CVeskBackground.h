#pragma once
// The full-viewport picture behind one panel. It keeps the picture names and
// the drifting flag; it lacks the pictures, the fades, the drift and the
// drawing: fades end at once, queuing their completion events immediately.
#include <cstdint>

#include "base/core/String.h"

namespace CVesk {

class CVeskBackground {
public:
    CVeskBackground(std::uint32_t panelId, bool drifting) : panelId(panelId), driftingEnabled(drifting) {}
    virtual ~CVeskBackground() = default;

    void SetTexture(const char* name);
    void Update(float) {}
    void Render() {}
    void FadeIn();
    void FadeOut();
    void ResetUVs() {}
    void ResetDefaultUVs() {}
    void ClearQueues() {}

    const String& GetTextureName() const { return textureName; }

    std::uint32_t panelId;
    bool driftingEnabled;

private:
    String textureName;
};

}  // namespace CVesk
