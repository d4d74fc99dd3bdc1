#pragma once
// The animated coach of a running workout.
//
// Lacks, until the trainer work lands: everything but the shared render
// targets' statics, which only note that they are prepared.
class Trainer {
public:
    static void InitRenderTargets();
    static void ExitRenderTargets();
    static bool AreRenderTargetsInitialised();

private:
    static bool targetsInitialised;
};
