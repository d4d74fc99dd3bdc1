/*
 * Passes six direction colours to the serialiser under the same names that AmbientCube uses, but
 * from separate members, so each name is paired with its colour by hand.
 */
#include "effects/AmbientCubeShaderMaterial.h"

#include "base/serialization/Serializer.h"

AmbientCubeShaderMaterial::AmbientCubeShaderMaterial() : ShaderMaterial("AmbientCubeShaderMaterial") {}

void AmbientCubeShaderMaterial::Serialize(Serializer* serializer) {
    serializer->Update("Color X+", &colorXPositive);
    serializer->Update("Color X-", &colorXNegative);
    serializer->Update("Color Y+", &colorYPositive);
    serializer->Update("Color Y-", &colorYNegative);
    serializer->Update("Color Z+", &colorZPositive);
    serializer->Update("Color Z-", &colorZNegative);
}
