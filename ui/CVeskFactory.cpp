#include "ui/CVeskFactory.h"

#include "ui/CMain.h"
#include "ui/CVeskFileReader.h"
#include "ui/CVeskGradient.h"
#include "ui/CVeskTexture.h"
#include "ui/CVeskSound.h"
#include "ui_middleware/DataProvider.h"
#include "ui_middleware/Gradient.h"
#include "ui_middleware/Texture.h"

namespace CVesk {

vesk::FileReader* CVeskFactory::MakeFileReader() const { return new CVeskFileReader(); }

vesk::Texture* CVeskFactory::MakeTexture() const { return CMain::Instance()->MakeTexture(); }

vesk::Gradient* CVeskFactory::MakeGradient() const { return new CVeskGradient(); }

vesk::Sound* CVeskFactory::MakeSound() const { return new CVeskSound(); }

vesk::DataProvider* CVeskFactory::MakeDataProvider(vesk::Player* player, const char16_t* name) const {
    return CMain::Instance()->CreateDataProvider(player, name);
}

void CVeskFactory::Delete(vesk::FileReader* object) const { delete object; }

void CVeskFactory::Delete(vesk::Gradient* object) const { delete object; }

// Every texture of ours is a CVeskTexture; the host deletes it once the
// texture streamer has let go of it.
void CVeskFactory::Delete(vesk::Texture* object) const {
    CMain::Instance()->DeleteTexture(static_cast<CVeskTexture*>(object));
}

void CVeskFactory::Delete(vesk::Sound* object) const { delete object; }

void CVeskFactory::Delete(vesk::DataProvider* object) const { delete object; }

}  // namespace CVesk
