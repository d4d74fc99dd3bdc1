#pragma once
// The calls the running workout makes into layers linked above it: the UI's
// broadcast to every panel, the UI data providers' current workout and the
// disc monitor's dummy read. The UI and
// the game install them from their own static initialisers, so the workout
// never links upward; a hook not installed (tools, the workout's own tests)
// does nothing.
class Workout;

class WorkoutHooks {
public:
    using BroadcastCommandFunction = void (*)(const char* command, const char* parameter);
    using CheckDiscFunction = void (*)();
    using SetCurrentWorkoutFunction = void (*)(const Workout* workout);

    static void BroadcastCommand(const char* command, const char* parameter);
    static void CheckErrorWithDummyIO();
    // The workout the UI's data providers read (null: none).
    static void SetCurrentWorkout(const Workout* workout);

    static inline BroadcastCommandFunction broadcastCommand = nullptr;
    static inline CheckDiscFunction checkErrorWithDummyIO = nullptr;
    static inline SetCurrentWorkoutFunction setCurrentWorkout = nullptr;
};
