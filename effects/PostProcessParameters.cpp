#include "effects/PostProcessParameters.h"

#include "base/serialization/Serializer.h"

PostProcessParameters* PostProcessParameters::shared = nullptr;

PostProcessParameters::PostProcessParameters() { SetName("PostProcessParameters"); }

PostProcessParameters* PostProcessParameters::CreatePostProcessParameters() {
    if (shared == nullptr) shared = new PostProcessParameters();
    return shared;
}

PostProcessParameters* PostProcessParameters::Get() { return shared; }

void PostProcessParameters::DestroyPostProcessParameters() {
    delete shared;
    shared = nullptr;
}

void PostProcessParameters::Serialize(Serializer* serializer) {
    serializer->Update("Enabled", &enabled);
    serializer->Update("Blend factor", &blendFactor);
    serializer->Update("Mode", &mode);
}
