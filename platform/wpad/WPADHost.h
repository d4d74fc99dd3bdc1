#pragma once
// Where the remote controllers' readings come from on the host.
//
// Sources, first match wins:
//  1. A scripted input timeline, when one is loaded (WPADHostLoadScript; the
//     programs' --input FILE hands its remote lines to WPADHostLoadScriptText).
//     Used by headless runs and tests.
//  2. The host window's mouse and keyboard, while the window is open, as
//     remote 0: pointer = mouse position over the picture; left button = A,
//     right button = B; arrow keys = +Control Pad; Return or Space = A;
//     Backspace = B; 1, 2 = 1, 2; '=' or keypad '+' = Plus; '-' or keypad '-' =
//     Minus; H = HOME; C, Z = the Nunchuk's C and Z. A press reads as held
//     for at least two reads (KPADRead) however short it was.
//  3. Otherwise remote 0 is connected and idle (pointer at the centre), and
//     channels 1..3 are empty.
//
// Timeline file: text, one line per change, '#' starts a comment:
//     FRAME CHANNEL BUTTONS [X Y] [KEY=VALUE ...]
//   FRAME    frame number from 0 (see "Frames" below)
//   CHANNEL  0..3
//   BUTTONS  a 0x hex mask of KPAD_BUTTON_ bits, or names joined by '+':
//            up down left right a b 1 2 plus minus home c z (any case);
//            "none" or 0 for no button
//   X Y      pointer position, -1..1 from the left/top to the right/bottom edge
//   dev=N    device type: 0 remote, 1 remote with Nunchuk, 2 with Classic
//            Controller, 3 balance board, 253 (0xFD) no controller
//   probe=N  result WPADProbe reports for the channel (for example -2 busy,
//            -3 transfer error); while it is not 0 KPADRead delivers no reading
//   stick=X,Y   Nunchuk stick          acc=X,Y,Z   acceleration in g
//   dpd=0|1     whether the pointer is seen (default 1)
// A line takes effect at its frame and holds until a later line for the same
// channel; fields it omits keep their values, except probe=, which lasts only
// until the channel's next line. A line for an empty channel connects a
// remote (dev=0) unless it gives dev=. Before its first line a channel is in
// the idle state of source 3. Lines need not be in frame order; lines of the
// same frame apply in file order. Example:
//     0  0 none 0 0
//     30 0 a    0.5 -0.25      # hold A, pointer right of centre, a bit up
//     32 0 none                # release A, pointer stays
//     40 1 b+home 0 0 dev=1 stick=0,1
//
// Frames: with a frame source (WPADHostSetFrameSource; the programs use the
// count of presented frames) a poll is at the source's frame, so a line holds
// from the first poll of its frame. Without one the timeline advances by one
// frame per poll cycle. A cycle begins
// with a call on channel 0 (WPADProbe or KPADRead) that follows a KPADRead of
// channel 0; the very first call is frame 0. So each GamepadInputWii::Update
// (probe then read, channels 0..3) and each FailSafeInput::Update (one read)
// is one frame. No other hook is needed.
#include "platform/os/OSTypes.h"

#include <string>

// Loads a timeline file (host path), replacing any loaded timeline, and
// starts it at frame 0. False, with a one-line message on stderr naming the
// line, for a missing, oversized or malformed file; the old state then stays.
bool WPADHostLoadScript(const char* path);

// The same over text in memory; on failure *error (when given) gets the message.
bool WPADHostLoadScriptText(const std::string& text, std::string* error);

// Forgets the timeline; sources 2 and 3 apply again.
void WPADHostUnloadScript();
bool WPADHostHasScript();
// True once every line of the loaded timeline has taken effect: from then on
// the readings never change again (false without a timeline).
bool WPADHostScriptEnded();

// The clock of the timeline (null: poll cycles, below). Cleared by WPADHostReset.
void WPADHostSetFrameSource(s64 (*source)());

// The current timeline frame (-1 before the first poll).
s64 WPADHostGetFrame();

// Size of the presented picture that the window pointer is scaled to
// (default 640 x 480).
void WPADHostSetPointerArea(int width, int height);

// Observation for tests and diagnostics.
bool WPADHostIsMotorOn(s32 chan);
u32 WPADHostGetMotorCommandCount(s32 chan);  // WPADControlMotor calls since reset
u32 WPADHostGetDisconnectCount(s32 chan);    // WPADDisconnect calls since reset
bool WPADHostIsDpdEnabled(s32 chan);

// Back to the power-on state: no timeline, frame counter and counters cleared,
// library not initialised, allocator forgotten.
void WPADHostReset();
