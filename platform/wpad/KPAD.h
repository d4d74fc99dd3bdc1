#pragma once
// Controller reading library stand-in (KPAD): one status record per reading,
// newest first.
#include "platform/wpad/WPAD.h"

// Button bits of KPADStatus::hold / trig / release.
constexpr u32 KPAD_BUTTON_LEFT = 0x0001;
constexpr u32 KPAD_BUTTON_RIGHT = 0x0002;
constexpr u32 KPAD_BUTTON_DOWN = 0x0004;
constexpr u32 KPAD_BUTTON_UP = 0x0008;
constexpr u32 KPAD_BUTTON_PLUS = 0x0010;
constexpr u32 KPAD_BUTTON_2 = 0x0100;
constexpr u32 KPAD_BUTTON_1 = 0x0200;
constexpr u32 KPAD_BUTTON_B = 0x0400;
constexpr u32 KPAD_BUTTON_A = 0x0800;
constexpr u32 KPAD_BUTTON_MINUS = 0x1000;
constexpr u32 KPAD_BUTTON_Z = 0x2000;  // Nunchuk
constexpr u32 KPAD_BUTTON_C = 0x4000;  // Nunchuk
constexpr u32 KPAD_BUTTON_HOME = 0x8000;

constexpr u32 KPAD_MAX_READ_BUFS = 16;

// KPADRead results below 1.
constexpr s32 KPAD_READ_ERR_NONE = 0;
constexpr s32 KPAD_READ_ERR_NO_DATA = -1;
constexpr s32 KPAD_READ_ERR_NO_CONTROLLER = -2;
constexpr s32 KPAD_READ_ERR_INIT = -5;

struct KPADVec2 {
    f32 x;
    f32 y;
};

struct KPADVec {
    f32 x;
    f32 y;
    f32 z;
};

// One reading of one controller.
struct KPADStatus {
    u32 hold;     // buttons held
    u32 trig;     // pressed since the previous reading
    u32 release;  // released since the previous reading
    KPADVec acc;  // acceleration in g
    f32 acc_value;
    f32 acc_speed;
    KPADVec2 pos;  // pointer, -1..1 left/top to right/bottom of the screen
    KPADVec2 vec;
    f32 speed;
    KPADVec2 horizon;
    KPADVec2 hori_vec;
    f32 hori_speed;
    f32 dist;
    f32 dist_vec;
    f32 dist_speed;
    KPADVec2 acc_vertical;
    u8 dev_type;
    s8 wpad_err;
    s8 dpd_valid_fg;  // > 0 when pos comes from a pointer reading of this sample
    u8 data_format;
    union {
        struct {  // Nunchuk (data formats 3..5)
            KPADVec2 stick;
            KPADVec acc;
            f32 acc_value;
            f32 acc_speed;
        } fs;
        struct {  // Classic Controller
            u32 hold;
            u32 trig;
            u32 release;
            KPADVec2 lstick;
            KPADVec2 rstick;
            f32 ltrigger;
            f32 rtrigger;
        } cl;
    } ex_status;
};

void KPADInit();

// Copies up to length readings of the channel into samples, newest first, and
// returns how many; 0 or a KPAD_READ_ERR_ value when there is none (empty
// channel, a probe error on the channel, before KPADInit, bad arguments).
s32 KPADRead(s32 chan, KPADStatus* samples, u32 length);

// Pointer (DPD) processing on or off; while off, readings keep the last
// pointer position and report it as not valid.
void KPADEnableDPD(s32 chan);
void KPADDisableDPD(s32 chan);

// Pointer smoothing parameters; recorded (the host pointer is not smoothed).
void KPADSetPosParam(s32 chan, f32 playRadius, f32 sensitivity);
// The recorded parameters (0 and 1 until set); untouched for a bad channel.
void KPADGetPosParam(s32 chan, f32* playRadius, f32* sensitivity);
