#pragma once
// The scene's and the skin's ambient colour cubes ("AmbientCube",
// "AmbientSkinCube"): one colour per axis direction, made by the environment
// level and filled from its level file through its cast.
#include "base/core/Object.h"
#include "base/math/Color.h"

class AmbientCube : public Object {
public:
    // Makes both shared cubes; one that exists is kept.
    static void CreateAmbientCubes();
    static AmbientCube* Get();          // the scene's cube, null when none exists
    static AmbientCube* GetSkinCube();  // the skin's cube, null when none exists
    // Deletes the cube referred to and nulls the reference; the shared
    // pointer that named it is cleared too, so Get never hands out a dead cube.
    static void Destroy(AmbientCube*& cube);

    // "Color X+", "Color X-", "Color Y+", "Color Y-", "Color Z+", "Color Z-".
    void Serialize(Serializer* serializer) override;

    Color colors[6] = {Color::WHITE, Color::BLACK, Color::RED, Color::GREEN, Color::BLUE, Color::YELLOW};

private:
    explicit AmbientCube(const char* name);
    static AmbientCube* scene;
    static AmbientCube* skin;
};
