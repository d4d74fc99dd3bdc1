#pragma once
// The disc-error monitor: polled every frame; a drive error (or a stream
// error of the sound system) takes over the main thread in a modal loop that
// silences the game, shows the console's message for the region and language
// on a black screen and polls the drive and the reset buttons until a probe
// read of a small disc file completes; then it restores what it silenced.
//
// Headless runs must not hang: the loop ends when the probe completes or when
// an exit was recorded (reset, power); with the host's input schedule
// installed, a loop still running when the schedule has nothing ahead is
// fatal. A probe file that does not open while the drive reports no error is
// fatal, naming it.
#include <atomic>

class OrthogonalCamera;
class RomFont;

class DvdStatusMonitor {
public:
    static constexpr int kRegions = 3;
    static constexpr int kLanguages = 7;
    static constexpr int kMessages = 4;

    static void Init();
    static void Exit();
    // The per-frame poll: true when an error was seen and resolved (the game
    // then runs two extra updates).
    static bool Update();
    // Reads the drive; picks message, picture and indicator. True for a
    // disc status 1-4.
    static bool CheckDvdError();
    // For callers that suspect the disc: a 32-byte read of the probe file;
    // not done within 1.0 s (100 polls of 10 ms) enters ResolveError.
    static void CheckErrorWithDummyIO();
    // The modal loop; returns when the probe read completed or the program
    // is leaving (reset, power). It runs on the thread that ran Init: called
    // on any other, it asks that thread's next Update for the loop and waits
    // until a loop has run (or ReleaseWaiters).
    static void ResolveError();
    // The program is ending: threads waiting for the loop go on without it,
    // and later requests return at once (until the next Init).
    static void ReleaseWaiters();
    // May run on the sound worker thread.
    static void OnSoundStreamError();
    // One frame of the error screen.
    static void Render();
    static void PrepareJpDiscErrorRt();
    static void RenderJpDiscErrorIntoRt(int index, const char* text);

    static int regionIndex;  // 0 Europe, 1 America, 2 Japan
    static int language;     // 0 English, 1 French, 2 Spanish, 3 German, 4 Italian, 5 Dutch, 6 Japanese
    static RomFont* romFont;
    static OrthogonalCamera* orthoCamera;
    static unsigned char* asyncSeekBuffer;  // 32 bytes, 32-byte aligned
    static std::atomic<bool> hasStreamError;
    static bool showLoadingAnimation;
    static const char* message;
    // Windows-1252 (Latin rows) and Shift-JIS (the Japanese row) bytes.
    static const char* const ERROR_MESSAGE[kRegions][kLanguages][kMessages];
    static const char* const DUMMY_FILE;

    // Host side. The input schedule answers whether any line is still ahead;
    // once installed, headless, an error loop running with nothing ahead is
    // fatal (nothing could ever end it).
    using ScheduleAheadFunction = bool (*)();
    static void HostSetScheduleAhead(ScheduleAheadFunction ahead);
    // Tests: called at the start of every error frame with the loop's entry
    // count (from 1) and the frame's number in the loop (from 0).
    using FrameHook = void (*)(unsigned entry, unsigned frame);
    static void HostSetFrameHook(FrameHook hook);
    static bool HasStreamError();

private:
    static void ResolveErrorHere();
};
