#pragma once
// The demo disc's files as the program asks for them, and loaders that make
// a missing or unreadable disc file a fatal error naming the file, never a
// silently empty scene (the managers alone would fall back to the missing
// texture or to nothing).
#include "engine/textures/TextureManager.h"

class GimgModelGroup;
class MarrowFile;

class DemoDisc {
public:
    static constexpr const char* kArchive = "[PP]/datafiles/demo.dat";
    static constexpr const char* kTextureFolder = "[CP]/textures";
    // wii/textures/checker.q5 through the platform mapping (RGB565, levels).
    static constexpr const char* kChecker = "[CP]/textures/checker.png";
    // A member of the archive; the loose copy on the disc has another colour.
    static constexpr const char* kCrate = "[CP]/textures/crate.png";
    // A plain picture: decoded, levels built.
    static constexpr const char* kArmTexture = "[CP]/textures/arm.png";
    // wii/characters/arm.mrrz through the platform mapping.
    static constexpr const char* kArm = "[CP]/characters/arm.mrw";
    // [PFP]/models/demo.gimg through the platform mapping: floor and crate.
    static constexpr const char* kModels = "[CP]/models/demo.gimg";

    // Mounts the archive (read from its file as members are asked for).
    static void MountArchive();
    // One reference for the caller; never the missing texture.
    static TextureBase<TextureImpl>* LoadTexture(const char* path, TextureManager::MipMapFlag flag);
    // One reference for the caller; always a loaded file.
    static MarrowFile* LoadAnimationFile(const char* path);
    // A new group (the caller's) with its models; materials are assembled
    // by whichever material loader is registered.
    static GimgModelGroup* LoadModelGroup(const char* path);
};
