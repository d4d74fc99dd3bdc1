#pragma once
// The core's call-outs. The host fills one table of function pointers (the
// port later, a recording stub in tests and tools) and installs it; the core's
// PC_SI_ wrappers forward to it (87), answer for themselves (40 fixed
// answers), or, for time and memory, the core calls the table directly.
#include "platform/swf/FI.h"

#define SWF_SI_WITH_HANDLE(...) (PC_Object * handle __VA_OPT__(, ) __VA_ARGS__)
#define SWF_SI_PARAMS_P(params) SWF_SI_WITH_HANDLE params
#define SWF_SI_PARAMS_H(params) SWF_SI_WITH_HANDLE params
#define SWF_SI_PARAMS_N(params) params
#define SWF_SI_PARAMS_D(params) params

struct SI_CalloutTable {
#define SWF_SI(form, result, callout, entry, params, args) result(*entry) SWF_SI_PARAMS_##form(params);
#include "platform/swf/SICallouts.def"
#undef SWF_SI
};

// The buffer SI_GetPlatform fills: up to 127 characters and a zero.
constexpr int kPlatformNameBuffer = 128;

// Installs the table every core instance of the process calls (null: none;
// every call-out then does nothing and answers 0).
void SI_SetCalloutTable(const SI_CalloutTable* table);
const SI_CalloutTable* SI_GetCalloutTable();

#define SWF_SI_PLAYER_WITH(...) (PlatformPlayer * player __VA_OPT__(, ) __VA_ARGS__)
#define SWF_SI_DECL_P(params) SWF_SI_PLAYER_WITH params
#define SWF_SI_DECL_H(params) SWF_SI_WITH_HANDLE params
#define SWF_SI_DECL_N(params) params

extern "C" {
#define SWF_SI_DECLARE_P(result, callout, params) result callout SWF_SI_DECL_P(params);
#define SWF_SI_DECLARE_H(result, callout, params) result callout SWF_SI_DECL_H(params);
#define SWF_SI_DECLARE_N(result, callout, params) result callout SWF_SI_DECL_N(params);
#define SWF_SI_DECLARE_D(result, callout, params)
#define SWF_SI(form, result, callout, entry, params, args) SWF_SI_DECLARE_##form(result, callout, params)
#include "platform/swf/SICallouts.def"
#undef SWF_SI

// Fixed answers: no such facility on the console. Each ignores its arguments.
int PC_SI_GetScreenInfo(PlatformPlayer* player, ...);
int PC_SI_GetLanguage(PlatformPlayer* player, ...);
int PC_SI_GetMaxAvailablePlayerMemory(PlatformPlayer* player, ...);
int PC_SI_GetMaxBatteryLevel(PlatformPlayer* player, ...);
int PC_SI_GetMaxVolumeLevel(PlatformPlayer* player, ...);
int PC_SI_Launch(PlatformPlayer* player, ...);
int PC_SI_SetVars(PlatformPlayer* player, ...);
int PC_SI_GetCallerInfo(PlatformPlayer* player, ...);
int PC_SI_Quit(PlatformPlayer* player, ...);
int PC_SI_SetFullScreen(PlatformPlayer* player, ...);
int PC_SI_SetSoftkeys(PlatformPlayer* player, ...);
int PC_SI_GetSoftKeyLocation(PlatformPlayer* player, ...);
int PC_SI_ResetSoftkeys(PlatformPlayer* player, ...);
int PC_SI_GetNumberOfSoftkeys(PlatformPlayer* player, ...);
int PC_SI_StopVibrate(PlatformPlayer* player, ...);
int PC_SI_GetNetworkInfo(PlatformPlayer* player, ...);
int PC_SI_GetNetworkInfoString(PlatformPlayer* player, ...);
int PC_SI_GetDevice(PlatformPlayer* player, ...);
int PC_SI_GetDeviceID(PlatformPlayer* player, ...);
int PC_SI_GetBatteryLevel(PlatformPlayer* player, ...);
int PC_SI_FormatDate(PlatformPlayer* player, ...);
int PC_SI_FormatTimeOfDay(PlatformPlayer* player, ...);
int PC_SI_GetPowerSource(PlatformPlayer* player, ...);
int PC_SI_GetVolumeLevel(PlatformPlayer* player, ...);
int PC_SI_ExtendBacklightDuration(PlatformPlayer* player, ...);
int PC_SI_GetVars(PlatformPlayer* player, ...);
int PC_SI_CancelImageRequest(PlatformPlayer* player, ...);
int PC_SI_GetImageInfo(PlatformPlayer* player, ...);
int PC_SI_DoFCFsCommand(PlatformPlayer* player, ...);
int PC_SI_DoFsCommand(PlatformPlayer* player, ...);
int PC_SI_GetLockedFrameBuffer(PlatformPlayer* player, ...);
int PC_SI_DestroyFont(PlatformPlayer* player, ...);
int PC_SI_SelectFont(PlatformPlayer* player, ...);
int PC_SI_CreateFont(PlatformPlayer* player, ...);
int PC_SI_GetTextWidth(PlatformPlayer* player, ...);
int PC_SI_DeviceTextOut(PlatformPlayer* player, ...);
int PC_SI_StartVibrate(PlatformPlayer* player, ...);
void PC_SI_UnlockFrameBuffer(PlatformPlayer* player, ...);
void PC_SI_BeginTextDraw(PlatformPlayer* player, ...);
void PC_SI_EndTextDraw(PlatformPlayer* player, ...);
}  // extern "C"
