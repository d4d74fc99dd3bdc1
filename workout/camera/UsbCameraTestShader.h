#pragma once
// The camera picture's shader: the tiled YUY2 frame (IA8, luma in alpha,
// chroma in intensity) on texture map 0 and the even/odd column mask on map 1
// become RGB in seven TEV stages. The caller binds the mask itself.
#include "engine/shaders/Shader.h"

class UsbCameraTestShader : public Shader {
public:
    ~UsbCameraTestShader() override = default;
    // Binds the material's slot-0 texture to map 0 and programs the conversion.
    void PreRender(const ShaderMaterial* material) const override;
    // Unbinds map 0 and restores one stage, one coordinate, no channels and
    // the default swap tables of stages 0-2.
    void PostRender(const ShaderMaterial* material) const override;
};
