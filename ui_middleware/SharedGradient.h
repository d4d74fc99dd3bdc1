#pragma once
// A game gradient built from a description, shared per description.
#include "ui_middleware/SharedGameObject.h"

namespace vesk {

class SharedGradient : public SharedGameObject<GradientInfo, SharedGradient, Gradient> {
public:
    explicit SharedGradient(const GradientInfo& info) : SharedGameObject(info) {}
    Gradient* GetGradient() const { return GetObject(); }
};

}  // namespace vesk
