/*
 * Defines the null bridge and null sound mixer that NullObject hands out.
 */
#include "ui_middleware/ActionScriptBridge.h"
#include "ui_middleware/SoundMixer.h"

namespace vesk {

NullActionScriptBridge NullActionScriptBridge::ms_instance;
NullSoundMixer NullSoundMixer::ms_instance;

}  // namespace vesk
