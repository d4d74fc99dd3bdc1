#pragma once
// The trainer's eyes: binds and programs nothing; the batch uses the state the previous batch left.
#include "engine/shaders/Shader.h"

class EyeShader : public Shader {};
