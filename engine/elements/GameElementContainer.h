#pragma once
// The bins of one scene, in the order they were created (the order in which
// the owner updates, queues and draws them). The owner walks the bins itself.
#include <vector>

class GameElement;
class GameElementBinBase;

class GameElementContainer {
public:
    static constexpr unsigned kReservedBins = 64;

    GameElementContainer();
    // Deletes the bins, not the elements.
    ~GameElementContainer();
    GameElementContainer(const GameElementContainer&) = delete;
    GameElementContainer& operator=(const GameElementContainer&) = delete;

    // Into the first bin that matches the element's class; a missing bin is
    // created by name, and a class without a registered bin is a fatal error.
    void Add(GameElement* element);
    // Out of the first bin that contains it; ignored when none does.
    void Remove(GameElement* element);

    const std::vector<GameElementBinBase*>& GetBins() const { return bins; }

private:
    std::vector<GameElementBinBase*> bins;
};
