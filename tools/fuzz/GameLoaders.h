#pragma once
// Fuzzing bodies that load a file the way the program does, where no halctool
// command does the same: each takes the input's host path and returns 0 when
// the file was used, 1 when it was refused. They may move the disc root; the
// caller (FuzzTargets::RunInput) puts it back.
#include <string>

namespace fuzz {

class GameLoaders {
public:
    // An archive mounted as the game mounts its own (read from the file as
    // needed, or its data area loaded at once into MEM2), then every member
    // read whole through the file system, the way the loaders read a file:
    // its length, a buffer of that length, one read.
    static int Archive(const char* path);
    static int ArchiveLoaded(const char* path);
    // A picture through the engine's texture manager (engine texture files
    // first, then the image readers), mipmaps built as the game asks.
    static int Picture(const char* path);
    // An animation file through the engine's resource manager (the form by
    // its extension), then every model made animated and every animation
    // played on it, sampled and its meshes deformed as before drawing.
    static int Animation(const char* path);
    // A cast file (".bml" binary XML, else ".xml") read into a cast as a game
    // state reads its own, the members made by class name; the members that
    // are scene elements then run three frames.
    static int CastFile(const char* path);
    // A workout definition ("wo_definition.xml") read by the catalogue over
    // the demo disc, its sound prepared as the workout state prepares it and
    // the workout run on the sound clock: nine frames spread over its length.
    static int WorkoutDefinition(const char* path);
    // A menu movie as the UI host runs a panel (GameLoadersUi.cpp): made and
    // loaded by the host, a second of frames, its commands reaching the
    // state-machine script through the panel's bridge, then deleted; the
    // host is started before the input and stopped after it.
    static int UiPanelMovie(const char* path);

    // The demo disc the build writes: bin/../disc beside this program.
    static std::string DemoDisc();
};

}  // namespace fuzz
