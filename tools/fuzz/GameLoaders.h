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
    // needed, or its data area loaded at once into MEM2), by its name in its
    // own folder (so a member may name the archive itself), then every
    // member read to its end through the file system in 64 KB pieces (a
    // compressed member's length is a claim; the loaders that size a buffer
    // by it have harnesses of their own).
    static int Archive(const char* path);
    static int ArchiveLoaded(const char* path);
    // A picture through the engine's texture manager (engine texture files
    // first, then the image readers), mipmaps built as the game asks.
    static int Picture(const char* path);
    // An animation file through the engine's resource manager (the form by
    // its extension), then every model made animated at once (instances and
    // poses together, as a level's props hold them) and every animation
    // played on each, sampled, its meshes deformed as before drawing and its
    // bounds computed.
    static int Animation(const char* path);
    // A cast file (".bml" binary XML, else ".xml") read into a cast as a game
    // state reads its own, the members made by class name; the members that
    // are scene elements then run three frames.
    static int CastFile(const char* path);
    // A cast file read into a game state's cast and the cast then destroyed,
    // both on a thread with the Loader's stack (GameLoadersCast.cpp).
    static int CastTreeFile(const char* path);
    // A workout definition ("wo_definition.xml") read by the catalogue over
    // the demo disc, its sound prepared as the workout state prepares it and
    // the workout run on the sound clock: nine frames spread over its length.
    static int WorkoutDefinition(const char* path);
    // A logo or credits video as the game plays it (GameLoadersVideo.cpp):
    // the player on the game's memory hooks with its sound, opened once,
    // then played on the virtual clock a field per update (restarted at its
    // end, as the credits loop), drawn every eighth update.
    static int Video(const char* path);

    // A model image (".gimg") as the level loads one: a model group, its
    // names searched, its batches sorted into the render queue, its light
    // option normalised; then taken out and deleted.
    static int ModelGroup(const char* path);
    // An engine texture file (".q5") through the texture manager, as a loose
    // file and as the zlib member of an archive whose index claims more than
    // the member holds.
    static int EngineTexture(const char* path);
    static int EngineTextureMember(const char* path);
    // A sound bank opened by the sound-event system and its events played
    // (sounds loaded, decoded and mixed) for a fifth of a second; and a sound
    // file (Vorn audio or WAV) set up as an in-memory sample and mixed. The
    // runtime's memory is bounded as the heap "Sonder" bounds it
    // (GameLoadersSound.cpp).
    static int SoundBank(const char* path);
    static int SoundSample(const char* path);
    // The same bank with its checksums written anew first (BankChecksums;
    // GameLoadersSoundSealed.cpp), so that a changed byte reaches the
    // bank's parsers and the events behind them.
    static int SoundBankSealed(const char* path);
    // A menu movie as the UI host runs a panel (GameLoadersUi.cpp): made and
    // loaded by the host, a second of frames, its commands reaching the
    // state-machine script through the panel's bridge, then deleted; the
    // host is started before the input and stopped after it.
    static int UiPanelMovie(const char* path);
    // The workout-class menu's "Classes" tab (GameLoadersUi.cpp): the input
    // is a packed catalogue, class definitions and workout meta files
    // separated by lines "%%" (a piece starting "<C" is a class), written to
    // a disc of its own and read by the workout catalogue as start-up reads
    // it; the game's classes provider, bound to a menu movie's player, then
    // answers the tab with every class's count of workouts.
    static int ClassesTab(const char* path);

    // The trainer's voice archive ("ALLVOICES.BIN") read as the sound worker
    // reads it at start-up, its names looked up; and an exercise's link file
    // ("EXA_RRZ.LINK") loaded as a workout's steps ask for it, the workout's
    // voice timeline built from it and played through (GameLoadersVoice.cpp).
    static int VoiceArchive(const char* path);
    static int AnimationLinkFile(const char* path);

    // A localisation file read as start-up reads the global one (the input
    // is "palvo__global.xml" in "[LOCADB]"), every language then chosen and
    // every line looked up by key and by id (GameLoadersWorkout.cpp).
    static int LocaFile(const char* path);
    // A workout's fitness test ("wo_fitnesstest.xml") read as the catalogue
    // reads it, its values to reach then looked up by age.
    static int FitnessTest(const char* path);
    // The trainer's face settings (a cast file, ".bml" or ".xml") read as a
    // generated trainer initialises, a workout's moods registered and planned
    // and the face played over them.
    static int FaceSettings(const char* path);
    // A packed exercise animation (".mrwz" or ".mrrz") loaded by a generated
    // trainer as the workout loads its steps: cached, decoded as steps play.
    static int TrainerAnimation(const char* path);

    // The demo disc the build writes: bin/../disc beside this program.
    static std::string DemoDisc();
};

}  // namespace fuzz
