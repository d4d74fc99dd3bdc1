#pragma once
// One prepared look of a stage effect ("StageSettings"); the kinds of effect
// derive their own.
#include "base/core/Object.h"

class FxSettings : public Object {
public:
    FxSettings() { SetName(String("StageSettings")); }
    ~FxSettings() override = default;

    void Serialize(Serializer*) override {}
    virtual void Update(float) {}
};
