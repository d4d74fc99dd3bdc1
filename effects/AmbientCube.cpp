/*
 * Keeps two shared cubes in static pointers that stay null until CreateAmbientCubes runs, and
 * serialises a cube's six colours under fixed names.
 */
#include "effects/AmbientCube.h"

#include "base/serialization/Serializer.h"

AmbientCube* AmbientCube::scene = nullptr;
AmbientCube* AmbientCube::skin = nullptr;

AmbientCube::AmbientCube(const char* name) { SetName(name); }

void AmbientCube::CreateAmbientCubes() {
    if (scene == nullptr) scene = new AmbientCube("AmbientCube");
    if (skin == nullptr) skin = new AmbientCube("AmbientSkinCube");
}

AmbientCube* AmbientCube::Get() { return scene; }

AmbientCube* AmbientCube::GetSkinCube() { return skin; }

void AmbientCube::Destroy(AmbientCube*& cube) {
    if (cube == nullptr) return;
    if (cube == scene) scene = nullptr;
    if (cube == skin) skin = nullptr;
    delete cube;
    cube = nullptr;
}

void AmbientCube::Serialize(Serializer* serializer) {
    static const char* const names[6] = {"Color X+", "Color X-", "Color Y+", "Color Y-", "Color Z+", "Color Z-"};
    // The index ties name to slot: colors[2] goes under "Color Y+", so the two orders must change
    // together.
    for (int i = 0; i < 6; ++i) serializer->Update(names[i], &colors[i]);
}
