// The PC_SI_ call-outs: forwarders into the host's table and the fixed
// answers for what the console does not have.
#include <utility>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"

namespace {

// Borrowed, not copied: the host's table has to stay alive for as long as call-outs are made. Null
// until it is set.
const SI_CalloutTable* g_table = nullptr;

// Calls the host's entry, or answers a value-initialised R when there is none: 0, a null pointer,
// or nothing for void. Output arguments are then untouched, so a caller that reads them has to set
// them first.
template <typename R, typename F, typename... A>
R Forward(F function, A&&... arguments) {
    if (function == nullptr) {
        return R();
    }
    return function(std::forward<A>(arguments)...);
}

}  // namespace

// Each forwarder reads g_table afresh, so a new table counts from the next call-out, and null
// brings back the default answers.
void SI_SetCalloutTable(const SI_CalloutTable* table) { g_table = table; }
const SI_CalloutTable* SI_GetCalloutTable() { return g_table; }

#define SWF_SI_ARGS_WITH(first, ...) (first __VA_OPT__(, ) __VA_ARGS__)
// Form P takes a player and hands the host that player's handle instead. The conditional gives a
// missing table the entry's own pointer type, so Forward can deduce F and test it for null.
#define SWF_SI_DEFINE_P(result, callout, entry, params, args)                                   \
    result callout SWF_SI_DECL_P(params) {                                                      \
        return Forward<result> SWF_SI_ARGS_WITH(g_table ? g_table->entry : nullptr, PlatformPlayer::HandleOf(player) \
                                                    SWF_SI_COMMA_ARGS args);                    \
    }
#define SWF_SI_DEFINE_H(result, callout, entry, params, args)                                    \
    result callout SWF_SI_DECL_H(params) {                                                       \
        return Forward<result> SWF_SI_ARGS_WITH(g_table ? g_table->entry : nullptr, handle SWF_SI_COMMA_ARGS args); \
    }
// With no handle to lead the list, the whole expanded text, commas included, arrives as the
// macro's first argument.
#define SWF_SI_DEFINE_N(result, callout, entry, params, args)                   \
    result callout SWF_SI_DECL_N(params) {                                      \
        return Forward<result> SWF_SI_ARGS_WITH(g_table ? g_table->entry : nullptr SWF_SI_COMMA_ARGS args); \
    }
// A D entry generates no body, so a definition for it has to be written out by hand.
#define SWF_SI_DEFINE_D(result, callout, entry, params, args)
// Unwraps a parenthesised list behind a comma: (a, b) becomes ", a, b" and () becomes nothing,
// which leaves no stray comma in the call.
#define SWF_SI_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__

extern "C" {
// The form letter is pasted onto SWF_SI_DEFINE_, so an entry marked P goes through
// SWF_SI_DEFINE_P.
#define SWF_SI(form, result, callout, entry, params, args) SWF_SI_DEFINE_##form(result, callout, entry, params, args)
#include "platform/swf/SICallouts.def"
#undef SWF_SI

// The ellipsis accepts whatever a caller passes and none of it is read, so output pointers among
// the arguments keep their old contents.
int PC_SI_GetScreenInfo(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetLanguage(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetMaxAvailablePlayerMemory(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetMaxBatteryLevel(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetMaxVolumeLevel(PlatformPlayer*, ...) { return -1; }
int PC_SI_Launch(PlatformPlayer*, ...) { return -1; }
int PC_SI_SetVars(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetCallerInfo(PlatformPlayer*, ...) { return -1; }
int PC_SI_Quit(PlatformPlayer*, ...) { return -1; }
int PC_SI_SetFullScreen(PlatformPlayer*, ...) { return -1; }
int PC_SI_SetSoftkeys(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetSoftKeyLocation(PlatformPlayer*, ...) { return -1; }
int PC_SI_ResetSoftkeys(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetNumberOfSoftkeys(PlatformPlayer*, ...) { return -1; }
int PC_SI_StopVibrate(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetNetworkInfo(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetNetworkInfoString(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetDevice(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetDeviceID(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetBatteryLevel(PlatformPlayer*, ...) { return -1; }
int PC_SI_FormatDate(PlatformPlayer*, ...) { return -1; }
int PC_SI_FormatTimeOfDay(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetPowerSource(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetVolumeLevel(PlatformPlayer*, ...) { return -1; }
int PC_SI_ExtendBacklightDuration(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetVars(PlatformPlayer*, ...) { return -1; }
int PC_SI_CancelImageRequest(PlatformPlayer*, ...) { return -1; }
int PC_SI_GetImageInfo(PlatformPlayer*, ...) { return -1; }
int PC_SI_DoFCFsCommand(PlatformPlayer*, ...) { return 0; }
int PC_SI_DoFsCommand(PlatformPlayer*, ...) { return 0; }
int PC_SI_GetLockedFrameBuffer(PlatformPlayer*, ...) { return 0; }
int PC_SI_DestroyFont(PlatformPlayer*, ...) { return 0; }
int PC_SI_SelectFont(PlatformPlayer*, ...) { return 0; }
// HostFont turns this 0 into a null pointer, which CreatePlatformFont takes as a name that yielded
// no font.
int PC_SI_CreateFont(PlatformPlayer*, ...) { return 0; }
int PC_SI_GetTextWidth(PlatformPlayer*, ...) { return 0; }
int PC_SI_DeviceTextOut(PlatformPlayer*, ...) { return 0; }
// Answers 1 although nothing is started.
int PC_SI_StartVibrate(PlatformPlayer*, ...) { return 1; }
void PC_SI_UnlockFrameBuffer(PlatformPlayer*, ...) {}
void PC_SI_BeginTextDraw(PlatformPlayer*, ...) {}
void PC_SI_EndTextDraw(PlatformPlayer*, ...) {}
}  // extern "C"
