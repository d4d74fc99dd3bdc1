#pragma once
// Host side of the audio output: what it pulls, the headless clock, the
// dump file and the handshake with the program's sound worker.
//
// Headless (--headless) the output is stepped: each step is one millisecond.
// A step first lets the registered sound worker run one tick at the current
// clock, then mixes the frames due (32,028 a second exactly, across steps)
// and moves the clock on by 1 ms. The host front end calls
// AudioHostFramePresented after each frame the program presents, which mixes the frame
// as 16 or 17 steps: the clock is at n x 1000 / 60 ms after n frames, as the
// virtual time base is when every frame is one 60 Hz retrace.
// The worker's 1 ms sleep (AudioHostWorkerSleep) ends at the next step, at
// AudioHostWakeWorker (work handed to it), or after 1 ms of wall time at an
// unchanged clock, so a thread waiting on the worker never deadlocks and a
// stop is seen. It answers whether to tick: in virtual-time runs only for a
// step or a wake (a wall-clock tick would make the run depend on the host's
// timing); the sleep counts as idle for their settle (OSHost.h), so work
// handed over with a wake has run before the frame ends.
// A step that waits 10 s for a tick is fatal (226).
#include "platform/os/OSTypes.h"

// Renders count stereo frames (interleaved) into frames.
using AudioHostMix = void (*)(s16* frames, u32 count, void* user);

// Sets what the output pulls; null: silence. Returns once a pull in
// progress has finished, so the previous mix is no longer called.
void AudioHostSetMix(AudioHostMix mix, void* user);
// A second source (the video player's sound), added to the first with
// saturation; the same contract as AudioHostSetMix.
void AudioHostSetSecondMix(AudioHostMix mix, void* user);

// True when the output is stepped (headless runs).
bool AudioHostStepped();
// The stepped clock: milliseconds mixed since the start of the run.
u32 AudioHostMs();

// Front end: opens the dump file (empty path: none; false when it cannot be
// created). Finish writes the dump's final sizes and closes the device.
bool AudioHostStart(const char* dumpPath);
void AudioHostFinish();

// Runs ms steps (headless runs and tests).
void AudioHostStep(u32 ms);
// One presented frame: steps until the clock is at frames x 1000 / 60 ms.
void AudioHostFramePresented();

// The sound worker: registers itself, sleeps between its ticks, leaves.
void AudioHostWorkerBegin();
bool AudioHostWorkerSleep();
// Ends the worker's current sleep (or its next one) for a tick at once. In a
// virtual-time run the caller goes on once that tick has run: the main thread
// settles, any other thread but the worker waits (idle) for the tick.
void AudioHostWakeWorker();
void AudioHostWorkerEnd();

// Frames written to the dump so far (0 without one).
u32 AudioHostDumpedFrames();
// Tests: back to the state before AudioHostStart (clock 0, no dump, no mix).
void AudioHostReset();
