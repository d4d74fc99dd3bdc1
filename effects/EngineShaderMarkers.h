#pragma once
// The registration markers of the five engine shaders the game's shaders and
// materials stand in for (colour, missing, position-only, texture-colour and
// texture). Every family shader and material file's initialiser copies them
// into the force_ references, so a linker that drops unreferenced modules
// still keeps those engine registrations.
class EngineShaderMarkers {
public:
    static void Keep();
};

// A static initialiser for a family file: Name only makes the object unique.
#define HALC_KEEP_ENGINE_SHADERS(Name)                    \
    namespace {                                           \
    struct KeepEngineShaders##Name {                      \
        KeepEngineShaders##Name() { EngineShaderMarkers::Keep(); } \
    };                                                    \
    const KeepEngineShaders##Name keepEngineShaders##Name; \
    }
