// The camera picture's shader, registered for the start-up precache.
// Lacks, until the camera work lands: the even/odd column colour conversion;
// it draws with the engine's default set-up.
#include "base/core/VortaneAutoRegister.h"
#include "engine/shaders/Shader.h"

namespace {
class UsbCameraTestShader : public Shader {};
}  // namespace

VORTANE_AUTO_REGISTER(Shader, UsbCameraTestShader)
