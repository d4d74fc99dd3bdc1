/*
 * Groups elements by exact class, creating a class's bin when its first element arrives. A bin
 * that becomes empty stays in the list and is reused.
 */
#include "engine/elements/GameElementContainer.h"

#include "base/core/GenericFactory.h"
#include "base/core/Object.h"
#include "base/core/String.h"
#include "engine/elements/GameElement.h"
#include "engine/elements/GameElementBinBase.h"

GameElementContainer::GameElementContainer() { bins.reserve(kReservedBins); }

GameElementContainer::~GameElementContainer() {
    for (GameElementBinBase* bin : bins) delete bin;
    bins.clear();
}

void GameElementContainer::Add(GameElement* element) {
    for (GameElementBinBase* bin : bins) {
        if (bin->MatchesType(element)) {
            bin->Add(element);
            return;
        }
    }
    // The element must not be null, since its class is read from the object. A class named Door
    // asks the factory for "GameElementBinDoor".
    String name("GameElementBin");
    name.Append(ExtractClassName(*element).c_str());
    GameElementBinBase* bin = GenericFactory<GameElementBinBase, String>::Instance()->Create(name, true);
    // Only when the fatal-error handler returned.
    if (bin == nullptr) return;
    bin->Add(element);
    bins.push_back(bin);
}

void GameElementContainer::Remove(GameElement* element) {
    for (GameElementBinBase* bin : bins) {
        // Takes out one entry; an element added twice stays in once.
        if (bin->Contains(element)) {
            bin->Remove(element);
            return;
        }
    }
}
