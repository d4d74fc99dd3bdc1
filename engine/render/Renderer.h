#pragma once
// The renderer render objects queue themselves on; set by the game at start-up.
class RendererInterface;

class Renderer {
public:
    // Null until the game sets one; queuing objects then draws nothing.
    static inline RendererInterface* activeRenderer = nullptr;
};
