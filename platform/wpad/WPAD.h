#pragma once
// Remote controller library stand-in (WPAD): probing, disconnection, rumble
// and the allocator hook, with the console's names and values. The readings
// themselves come through KPAD (platform/wpad/KPAD.h); where they come from on
// the host is set up in platform/wpad/WPADHost.h.
#include "platform/os/OSTypes.h"

constexpr s32 WPAD_MAX_CONTROLLERS = 4;

// Channels.
constexpr s32 WPAD_CHAN0 = 0;
constexpr s32 WPAD_CHAN1 = 1;
constexpr s32 WPAD_CHAN2 = 2;
constexpr s32 WPAD_CHAN3 = 3;

// Results of WPADProbe and friends.
constexpr s32 WPAD_ERR_NONE = 0;
constexpr s32 WPAD_ERR_NO_CONTROLLER = -1;
constexpr s32 WPAD_ERR_BUSY = -2;
constexpr s32 WPAD_ERR_TRANSFER = -3;
constexpr s32 WPAD_ERR_INVALID = -4;
constexpr s32 WPAD_ERR_CORRUPTED = -7;

// Device types reported by WPADProbe.
constexpr u32 WPAD_DEV_CORE = 0;             // remote alone
constexpr u32 WPAD_DEV_FREESTYLE = 1;        // remote with Nunchuk
constexpr u32 WPAD_DEV_CLASSIC = 2;          // remote with Classic Controller
constexpr u32 WPAD_DEV_BALANCE_CHECKER = 3;  // balance board
constexpr u32 WPAD_DEV_NOT_FOUND = 0xFD;     // no controller on the channel
constexpr u32 WPAD_DEV_UNKNOWN = 0xFF;

// Data formats of a reading (KPADStatus::data_format); 3..5 carry the Nunchuk.
constexpr u8 WPAD_FMT_CORE = 0;
constexpr u8 WPAD_FMT_CORE_ACC = 1;
constexpr u8 WPAD_FMT_CORE_ACC_DPD = 2;
constexpr u8 WPAD_FMT_FREESTYLE = 3;
constexpr u8 WPAD_FMT_FREESTYLE_ACC = 4;
constexpr u8 WPAD_FMT_FREESTYLE_ACC_DPD = 5;
constexpr u8 WPAD_FMT_CLASSIC = 6;
constexpr u8 WPAD_FMT_CLASSIC_ACC = 7;
constexpr u8 WPAD_FMT_CLASSIC_ACC_DPD = 8;

// Rumble commands.
constexpr u32 WPAD_MOTOR_STOP = 0;
constexpr u32 WPAD_MOTOR_RUMBLE = 1;

// The library's memory comes from the program through these.
using WPADAlloc = void* (*)(u32 size);
using WPADFree = u8 (*)(void* ptr);
void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free);

// Device type of the channel into *type (may be null) and WPAD_ERR_NONE, or an
// error: WPAD_ERR_NO_CONTROLLER for an empty channel, a channel outside 0..3
// or before KPADInit (type then WPAD_DEV_NOT_FOUND), or the error the host
// source reports for the channel (busy, transfer, ...).
s32 WPADProbe(s32 chan, u32* type);

// Drops the connection; the channel reads as empty until the controller is
// used again (a button press, or a later timeline line for the channel).
void WPADDisconnect(s32 chan);

// Switches the rumble motor (WPAD_MOTOR_STOP / WPAD_MOTOR_RUMBLE).
void WPADControlMotor(s32 chan, u32 command);

// Ends the library: every channel reads as empty until KPADInit runs again.
void WPADShutdown();
