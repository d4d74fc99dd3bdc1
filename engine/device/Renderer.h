#pragma once
// The renderer render objects queue themselves on; the game application sets
// it at start-up.
class RendererInterface;

class Renderer {
public:
    static inline RendererInterface* activeRenderer = nullptr;
};
