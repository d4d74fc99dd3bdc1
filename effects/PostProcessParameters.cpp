/*
 * Keeps a single shared settings object between an explicit create and destroy, and stores its
 * three values.
 */
#include "effects/PostProcessParameters.h"

#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintCombobox.h"

PostProcessParameters* PostProcessParameters::shared = nullptr;

PostProcessParameters::PostProcessParameters() { SetName("PostProcessParameters"); }

PostProcessParameters* PostProcessParameters::CreatePostProcessParameters() {
    // A second call returns the existing object with its current values, not fresh defaults.
    if (shared == nullptr) shared = new PostProcessParameters();
    return shared;
}

PostProcessParameters* PostProcessParameters::Get() { return shared; }

void PostProcessParameters::DestroyPostProcessParameters() {
    delete shared;
    // Without this Get would return a dangling pointer and the next create would keep it.
    shared = nullptr;
}

void PostProcessParameters::Serialize(Serializer* serializer) {
    serializer->Update("Enabled", &enabled);
    serializer->Update("Blend factor", &blendFactor);
    SerializerHintCombobox modes(SerializerHint::SCOPE_DEFAULT);
    modes.Add(String("Lighten"), 0);
    modes.Add(String("Screen"), 1);
    modes.Add(String("Overlay"), 2);
    // Set just before "Mode", the member it describes.
    serializer->SetHint(modes);
    serializer->Update("Mode", &mode);
}
