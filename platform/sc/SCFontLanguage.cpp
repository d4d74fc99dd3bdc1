// The ROM font's encoding follows the console's language, which comes from
// the program's options: the OS library lies below them, so the settings
// stand-in hands it the source when the program starts.
#include "platform/os/OSFont.h"
#include "platform/sc/SC.h"

namespace {

int SCFontLanguage() { return SCGetLanguage(); }

const bool kSCFontLanguageInstalled = [] {
    OSHostSetFontLanguageSource(&SCFontLanguage);
    return true;
}();

}  // namespace
