#pragma once
// The bin of element class T: its elements in order (not owned), updated,
// queued and drawn in one loop with calls that skip virtual dispatch.
#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "base/core/VortaneAutoRegister.h"
#include "engine/render/Renderer.h"
#include "engine/device/RendererInterface.h"
#include "engine/elements/GameElement.h"
#include "engine/elements/GameElementBinBase.h"

template <class T>
class GameElementBin : public GameElementBinBase {
public:
    void Update(float timeStep) override {
        for (T* element : elements) element->T::Update(timeStep);
    }
    void Render(RendererInterface* renderer) const override {
        for (T* element : elements) element->T::Render(renderer);
    }
    // Nothing is queued while no renderer is active.
    void Queue() override {
        if (Renderer::activeRenderer == nullptr) return;
        for (T* element : elements) Renderer::activeRenderer->Queue(element);
    }
    // Exact class only: elements of classes derived from T get bins of their own.
    bool MatchesType(GameElement* element) override {
        return element != nullptr && std::strcmp(typeid(*element).name(), typeid(T).name()) == 0;
    }
    bool Contains(GameElement* element) override {
        return std::find(elements.begin(), elements.end(), element) != elements.end();
    }
    void Add(GameElement* element) override { elements.push_back(static_cast<T*>(element)); }
    void Remove(GameElement* element) override {
        auto it = std::find(elements.begin(), elements.end(), element);
        if (it != elements.end()) elements.erase(it);
    }
    void Dump() const override {}

    const std::vector<T*>& GetElements() const { return elements; }

private:
    std::vector<T*> elements;
};

// Registers the bin of element class Class (a plain identifier) under
// "GameElementBin" followed by the class name.
#define GAME_ELEMENT_BIN_REGISTER(Class)                   \
    typedef GameElementBin<Class> GameElementBin##Class;   \
    VORTANE_AUTO_REGISTER(GameElementBinBase, GameElementBin##Class)
