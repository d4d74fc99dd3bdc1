/*
 * Only hands its name to the base material.
 */
#include "engine/shaders/ColorShaderMaterial.h"

ColorShaderMaterial::ColorShaderMaterial() : ShaderMaterial("ColorShaderMaterial") {}
