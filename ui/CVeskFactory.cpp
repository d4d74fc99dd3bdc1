/*
 * Makes and destroys the objects the middleware asks for. File readers, gradients and sounds are
 * plain new and delete here, while textures and data providers come from the CMain host. Textures
 * also go back to the host for deletion, whereas a provider is deleted directly. Requests for
 * providers are written to the trace while one is open.
 */
#include "ui/CVeskFactory.h"

#include <string>

#include "ui/CMain.h"
#include "ui/CVeskFileReader.h"
#include "ui/CVeskGradient.h"
#include "ui/CVeskPlayer.h"
#include "ui/CVeskTexture.h"
#include "ui/CVeskSound.h"
#include "ui/UiHooks.h"
#include "ui/Utils.h"
#include "ui_middleware/DataProvider.h"
#include "ui_middleware/Gradient.h"
#include "ui_middleware/Texture.h"

namespace CVesk {

vesk::FileReader* CVeskFactory::MakeFileReader() const { return new CVeskFileReader(); }

vesk::Texture* CVeskFactory::MakeTexture() const { return CMain::Instance()->MakeTexture(); }

vesk::Gradient* CVeskFactory::MakeGradient() const { return new CVeskGradient(); }

vesk::Sound* CVeskFactory::MakeSound() const { return new CVeskSound(); }

vesk::DataProvider* CVeskFactory::MakeDataProvider(vesk::Player* player, const char16_t* name) const {
    vesk::DataProvider* provider = CMain::Instance()->CreateDataProvider(player, name);
    if (UiHooks::IsTraceOpen()) {
        // Which screen asked for which provider, and whether it got one.
        const auto* panelPlayer = dynamic_cast<const CVeskPlayer*>(player);
        // The id is 0 when the player is null or not a CVeskPlayer, since the dynamic_cast then
        // yields null.
        const unsigned id = panelPlayer != nullptr ? panelPlayer->GetPanelId() : 0;
        std::string line = "panel provider " + std::to_string(id) + " ";
        UiHooks::AppendQuoted(line, name != nullptr ? Utils::ConvertWCharToUTF8(name).c_str() : "");
        // Ends in 1 when the host returned a provider and in 0 when it returned null, so failed
        // requests are traced too.
        UiHooks::TraceLine(line + (provider != nullptr ? " 1" : " 0"));
    }
    return provider;
}

void CVeskFactory::Delete(vesk::FileReader* object) const { delete object; }

void CVeskFactory::Delete(vesk::Gradient* object) const { delete object; }

// Every texture of ours is a CVeskTexture; the host deletes it once the
// texture streamer has let go of it.
void CVeskFactory::Delete(vesk::Texture* object) const {
    // The downcast is unchecked, so the object must really be a CVeskTexture.
    CMain::Instance()->DeleteTexture(static_cast<CVeskTexture*>(object));
}

void CVeskFactory::Delete(vesk::Sound* object) const { delete object; }

void CVeskFactory::Delete(vesk::DataProvider* object) const { delete object; }

}  // namespace CVesk
