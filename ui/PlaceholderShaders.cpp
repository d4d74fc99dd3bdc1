// The UI's shaders that the game precaches, until the UI integration builds
// them: registered under their names, drawing with the engine's default set-up.
#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/Shader.h"

namespace {
class CVeskVeskShader : public Shader {};
class CVeskVeskFilterBlurShaderHorizontal : public Shader {};
class CVeskVeskFilterBlurShaderVertical : public Shader {};
}  // namespace

VORTANE_AUTO_REGISTER_NAMED(Shader, CVeskVeskShader, CVESK_VeskShader, "CVESK_VeskShader")
VORTANE_AUTO_REGISTER_NAMED(Shader, CVeskVeskFilterBlurShaderHorizontal, CVESK_VeskFilterBlurShaderHorizontal,
                            "CVESK_VeskFilterBlurShaderHorizontal")
VORTANE_AUTO_REGISTER_NAMED(Shader, CVeskVeskFilterBlurShaderVertical, CVESK_VeskFilterBlurShaderVertical,
                            "CVESK_VeskFilterBlurShaderVertical")
