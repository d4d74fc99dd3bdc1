#include "effects/AmbientCubeShaderMaterial.h"

AmbientCubeShaderMaterial::AmbientCubeShaderMaterial() : ShaderMaterial("AmbientCubeShaderMaterial") {}
