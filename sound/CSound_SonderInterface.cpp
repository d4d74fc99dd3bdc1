#include "sound/CSound_SonderInterface.h"

#include "sound/CSound_Functor.h"

namespace CSound {

const char* const s_SoundbankUiName = "/SOUNDBANKS/UI.SDSBNK";
const char* const s_Artist = "Ondravel";

}  // namespace CSound
