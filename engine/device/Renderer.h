#pragma once
// The renderer that render objects queue themselves on; the game sets it at
// start-up (an ImmediateRenderer) and clears it at the end.
class RendererInterface;

class Renderer {
public:
    static inline RendererInterface* activeRenderer = nullptr;
};
