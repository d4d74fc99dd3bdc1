#include "ui/CVeskFactory.h"

#include "ui/CVeskFileReader.h"
#include "ui/CVeskSound.h"
#include "ui_middleware/DataProvider.h"
#include "ui_middleware/Gradient.h"
#include "ui_middleware/Texture.h"

// Lacks, until the host's textures, gradients and provider route land
// (CMain::MakeTexture, CMain::DeleteTexture, CVeskGradient,
// CMain::CreateDataProvider): MakeTexture, MakeGradient and MakeDataProvider
// answer null, so movies get no texture, gradient or provider; the two
// Deletes of those kinds have nothing of ours to delete.

namespace CVesk {

vesk::FileReader* CVeskFactory::MakeFileReader() const { return new CVeskFileReader(); }

vesk::Texture* CVeskFactory::MakeTexture() const { return nullptr; }

vesk::Gradient* CVeskFactory::MakeGradient() const { return nullptr; }

vesk::Sound* CVeskFactory::MakeSound() const { return new CVeskSound(); }

vesk::DataProvider* CVeskFactory::MakeDataProvider(vesk::Player* player, const char16_t* name) const {
    (void)player;
    (void)name;
    return nullptr;
}

void CVeskFactory::Delete(vesk::FileReader* object) const { delete object; }

void CVeskFactory::Delete(vesk::Gradient* object) const { delete object; }

void CVeskFactory::Delete(vesk::Texture* object) const { (void)object; }

void CVeskFactory::Delete(vesk::Sound* object) const { delete object; }

void CVeskFactory::Delete(vesk::DataProvider* object) const { delete object; }

}  // namespace CVesk
