#pragma once
// The disc-error monitor: polled every frame; an error takes over the main
// thread until the disc reads again.
//
// Lacks, until the disc-error work lands: asking the drive, the messages,
// the modal error loop and its drawing, the probe reads. The disc never
// fails here; Update reports a resolved error only for a stream error the
// sound system raised or when a test asked for it (HostReportResolvedErrors).
class DvdStatusMonitor {
public:
    static void Init();
    static void Exit();
    // True when an error was seen and resolved (the game then runs extra updates).
    static bool Update();
    static bool CheckDvdError();
    static void CheckErrorWithDummyIO();
    static void ResolveError();
    // May run on the sound worker thread.
    static void OnSoundStreamError();
    static void Render();

    static int regionIndex;  // 0 Europe, 1 America, 2 Japan
    static int language;     // column of the message table
    static const char* message;

    // Tests: the next `count` Updates each report one resolved error.
    static void HostReportResolvedErrors(int count);
    static bool HasStreamError();
};
