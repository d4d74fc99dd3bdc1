#pragma once
// A scene object of the game: drawn, queued and updated by the bin of its
// exact class (GameElementBin<T>).
#include "engine/render/RenderObject.h"

class GameElement : public RenderObject {
public:
    ~GameElement() override = default;
    void Render(RendererInterface* renderer) const override = 0;
    void Queue() override = 0;
    virtual void Update(float timeStep) = 0;
};
