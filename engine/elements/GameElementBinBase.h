#pragma once
// A batch of game elements of one exact class. Bins are created by name
// ("GameElementBin" + class name) through the factory of this family.
class GameElement;
class RendererInterface;

class GameElementBinBase {
public:
    virtual void Update(float timeStep) = 0;
    virtual void Render(RendererInterface* renderer) const = 0;
    virtual void Queue() = 0;
    virtual ~GameElementBinBase() = default;
    virtual bool MatchesType(GameElement* element) = 0;
    virtual bool Contains(GameElement* element) = 0;
    virtual void Add(GameElement* element) = 0;
    virtual void Remove(GameElement* element) = 0;
    virtual void Dump() const = 0;
};
