/*
 * Pairs each display name with its number and sets the list as the serializer's hint, so it must
 * be called before the Update it is meant for.
 */
#include "effects/DecalBlendModeHint.h"

#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintCombobox.h"

void HintDecalBlendModes(Serializer* serializer) {
    SerializerHintCombobox choices(SerializerHint::SCOPE_DEFAULT);
    choices.Add(String("Normal"), 0);
    choices.Add(String("Multiply x2"), 1);
    choices.Add(String("Multiply"), 2);
    serializer->SetHint(choices);
}
