#pragma once
// The game's factory of files, textures, gradients, sounds and data
// providers. The base answers null and deletes nothing; the null factory is
// the engine's default. Slot order is part of the interface.

namespace vesk {

class DataProvider;
class FileReader;
class Gradient;
class Player;
class Sound;
class Texture;

class Factory {
public:
    constexpr Factory() = default;
    virtual ~Factory() = default;
    virtual FileReader* MakeFileReader() const { return nullptr; }
    virtual Texture* MakeTexture() const { return nullptr; }
    virtual Gradient* MakeGradient() const { return nullptr; }
    virtual Sound* MakeSound() const { return nullptr; }
    // name: what the movie passed to its data-provider constructor.
    virtual DataProvider* MakeDataProvider(Player* player, const char16_t* name) const {
        (void)player;
        (void)name;
        return nullptr;
    }
    virtual void Delete(FileReader* object) const { (void)object; }
    virtual void Delete(Gradient* object) const { (void)object; }
    virtual void Delete(Texture* object) const { (void)object; }
    virtual void Delete(Sound* object) const { (void)object; }
    virtual void Delete(DataProvider* object) const { (void)object; }
};

}  // namespace vesk
