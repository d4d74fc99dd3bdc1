// fitness: the game. The host front end reads the command line; the game's
// own entry then runs the application inside the engine frame.
#include "base/memory/MemoryStartup.h"
#include "game/GameApplication.h"
#include "game/main/HostFrontEnd.h"

int main(int argc, char** argv) {
    MemoryStartup::StaticInitializersDone();
    // The start-up chain's state machine comes from this archive: without it
    // the folder is no disc of this game.
    const int status = HostFrontEndStart(argc, argv, "fitness", {"datafiles/definitions.dat"});
    if (status >= 0) return status;
    const int result = GameMain(argc, argv, &HostFrontEndWrap);
    const int exitStatus = HostFrontEndFinish();
    return result != 0 ? result : exitStatus;
}
