/*
 * Gives scene elements an empty Render and queues them when a renderer is active.
 */
#include "workout/scene/KvnGameElement.h"

#include "engine/device/RendererInterface.h"
#include "engine/render/Renderer.h"

void KvnGameElement::Render(RendererInterface*) const {}

void KvnGameElement::Queue() {
    if (Renderer::activeRenderer != nullptr) {
        Renderer::activeRenderer->Queue(this);
    }
}
