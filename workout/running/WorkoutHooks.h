#pragma once
// The two calls the running workout makes into layers linked above it: the
// UI's broadcast to every panel and the disc monitor's dummy read. The UI and
// the game install them from their own static initialisers, so the workout
// never links upward; a hook not installed (tools, the workout's own tests)
// does nothing.
class WorkoutHooks {
public:
    using BroadcastCommandFunction = void (*)(const char* command, const char* parameter);
    using CheckDiscFunction = void (*)();

    static void BroadcastCommand(const char* command, const char* parameter);
    static void CheckErrorWithDummyIO();

    static inline BroadcastCommandFunction broadcastCommand = nullptr;
    static inline CheckDiscFunction checkErrorWithDummyIO = nullptr;
};
