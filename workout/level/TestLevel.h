#pragma once
// The workout's environment level.
//
// Lacks, until the environment level lands: everything but the shared render
// targets' statics, which only note that they are prepared.
class TestLevel {
public:
    static void InitRenderTargets();
    static void ExitRenderTargets();
    static bool AreRenderTargetsInitialised();

private:
    static bool targetsInitialised;
};
