#pragma once
// The game's own base of scene elements: the engine's element with a 2D and a
// 3D drawing hook that the owners call. Render draws nothing, so queuing such
// an element through the immediate renderer shows nothing.
#include "engine/elements/GameElement.h"

class KvnGameElement : public GameElement {
public:
    ~KvnGameElement() override = default;
    void Render(RendererInterface* renderer) const override;
    // Hands the element to the active renderer.
    void Queue() override;
    virtual void Render2d() const {}
    virtual void Render3d() const {}
};
