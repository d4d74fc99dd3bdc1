#pragma once
// The ocean surfaces' shader: reflection, normal and fresnel maps shared by every ocean material.
#include "effects/ReflectiveSurfaceMaps.h"
#include "engine/shaders/Shader.h"

class OceanShader : public Shader, public ReflectiveSurfaceMaps<OceanShader> {};
