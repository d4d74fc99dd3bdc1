#pragma once
// The game's factory of the middleware's files, textures, gradients, sounds
// and data providers. The engine holds it from the host's Init to its Exit.
#include "ui_middleware/Factory.h"

namespace CVesk {

class CVeskFactory : public vesk::Factory {
public:
    CVeskFactory() = default;
    ~CVeskFactory() override = default;
    CVeskFactory(const CVeskFactory&) = delete;
    CVeskFactory& operator=(const CVeskFactory&) = delete;

    vesk::FileReader* MakeFileReader() const override;
    vesk::Texture* MakeTexture() const override;
    vesk::Gradient* MakeGradient() const override;
    vesk::Sound* MakeSound() const override;
    // Null when no provider has that name.
    vesk::DataProvider* MakeDataProvider(vesk::Player* player, const char16_t* name) const override;
    // Every Delete ignores null.
    void Delete(vesk::FileReader* object) const override;
    void Delete(vesk::Gradient* object) const override;
    // The host deletes textures once the texture streamer has let go of them.
    void Delete(vesk::Texture* object) const override;
    void Delete(vesk::Sound* object) const override;
    void Delete(vesk::DataProvider* object) const override;
};

}  // namespace CVesk
