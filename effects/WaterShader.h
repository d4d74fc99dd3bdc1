#pragma once
// The water surfaces' shader: reflection, normal and fresnel maps shared by every water material.
#include "effects/ReflectiveSurfaceMaps.h"
#include "engine/shaders/Shader.h"

class WaterShader : public Shader, public ReflectiveSurfaceMaps<WaterShader> {};
