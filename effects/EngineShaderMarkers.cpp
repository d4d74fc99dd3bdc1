/*
 * Reads one marker byte from each of five engine shader registrations and stores it in a volatile
 * variable. The values do not matter: naming the symbols makes the linker bring in the modules
 * that define them. Keep may run many times, once for each static initialiser that calls it, and
 * just rewrites the same bytes.
 */
#include "effects/EngineShaderMarkers.h"

namespace VortaneAutoRegister {
// Defined by the engine's shader registrations.
extern unsigned char autoRegisterShaderColorShader;
// Each name must match its definition exactly, or linking fails.
extern unsigned char autoRegisterShaderMissingShader;
extern unsigned char autoRegisterShaderPositionOnlyShader;
extern unsigned char autoRegisterShaderTextureColorShader;
extern unsigned char autoRegisterShaderTextureShader;

// Volatile: the writes are the references the linker must see.
volatile unsigned char force_ColorShader = 0;
volatile unsigned char force_MissingShader = 0;
volatile unsigned char force_PositionOnlyShader = 0;
volatile unsigned char force_TextureColorShader = 0;
volatile unsigned char force_TextureShader = 0;
}  // namespace VortaneAutoRegister

void EngineShaderMarkers::Keep() {
    using namespace VortaneAutoRegister;
    force_ColorShader = autoRegisterShaderColorShader;
    force_MissingShader = autoRegisterShaderMissingShader;
    force_PositionOnlyShader = autoRegisterShaderPositionOnlyShader;
    force_TextureColorShader = autoRegisterShaderTextureColorShader;
    force_TextureShader = autoRegisterShaderTextureShader;
}
