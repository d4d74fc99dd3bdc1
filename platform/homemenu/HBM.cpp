/*
 * Draws a pointer-driven menu of three boxes and turns controller input into a choice. All state
 * sits in one object behind S(), shared by the HBM calls and by the HBMHost calls that observe or
 * steer them. HBMCreate must supply a record before HBMCalc or HBMDraw does more than log its
 * name. Then each HBMCalc stores the cursors, advances any black-out and returns a choice, and
 * HBMDraw paints from that stored state. Hit tests and drawing both take their boxes from
 * HBMHostGetBox, so what lights up is what a press selects.
 */
#include "platform/homemenu/HBM.h"

#include <algorithm>
#include <cstring>

#include "platform/gx/GX.h"
#include "platform/homemenu/HBMHost.h"

namespace {

constexpr f32 kHalfWidth = 304.0f;      // layout units, 4:3
constexpr f32 kHalfWidthWide = 416.0f;  // 16:9
constexpr f32 kHalfHeight = 228.0f;
constexpr f32 kBoxWidth = 176.0f;
// Left edge to left edge, so neighbouring boxes are 200 - 176 = 24 units apart.
constexpr f32 kBoxStep = 200.0f;
constexpr f32 kBoxHalfHeight = 68.0f;
constexpr f32 kCursorHalf = 8.0f;
constexpr u32 kBlackOutSteps = 30;

constexpr u32 kBackdrop = 0x1C2430FFu;
constexpr u32 kBox = 0x3C78C8FFu;
constexpr u32 kBoxHovered = 0x78B4F0FFu;
constexpr u32 kCursorColours[4] = {0xFFFFFFFFu, 0xF04040FFu, 0x40D040FFu, 0xF0D040FFu};

struct HbmState {
    bool created = false;
    bool soundCreated = false;
    // The caller's record, read live: it changes fields between frames.
    const HBMDataInfo* info = nullptr;
    BOOL wide = 0;
    // The last real choice; an HBMCalc that finds none leaves it alone.
    s32 selected = HBM_SELECT_NONE;
    // Waits for the next HBMCalc on a created menu, which uses it once and clears it.
    s32 forced = HBM_SELECT_NONE;
    bool blackOut = false;
    u32 blackOutStep = 0;
    bool present[4] = {};
    // As the controller data gave them, not in layout units; meaningful only where present is set.
    Vec2 cursor[4] = {};
    bool recording = false;
    std::vector<std::string> calls;
};

HbmState& S() {
    static HbmState state;
    return state;
}

void Rec(const char* name) {
    if (S().recording) S().calls.emplace_back(name);
}

f32 HalfWidth() { return S().wide ? kHalfWidthWide : kHalfWidth; }

// Scales a position whose edges are at -1 and 1 and flips y, since layout y grows upwards: (0.5,
// -0.5) becomes (152, 114) in 4:3.
Vec2 ToLayout(const Vec2& cursor) { return Vec2{cursor.x * HalfWidth(), -cursor.y * kHalfHeight}; }

// Edges count as inside. The gaps between boxes mean that at most one can match.
s32 BoxAt(const Vec2& p) {
    for (s32 i = 0; i < 3; ++i) {
        const HBMHostBox b = HBMHostGetBox(i);
        if (p.x >= b.left && p.x <= b.right && p.y >= b.bottom && p.y <= b.top) return i;
    }
    return HBM_SELECT_NONE;
}

// Each vertex sends position, then colour, the order and formats HBMDraw sets up for GX_VTXFMT7.
void Quad(f32 left, f32 bottom, f32 right, f32 top, u32 rgba) {
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    GXPosition3f32(left, top, -1.0f);
    GXColor1u32(rgba);
    GXPosition3f32(right, top, -1.0f);
    GXColor1u32(rgba);
    GXPosition3f32(right, bottom, -1.0f);
    GXColor1u32(rgba);
    GXPosition3f32(left, bottom, -1.0f);
    GXColor1u32(rgba);
    GXEnd();
}

}  // namespace

// Keeps the pointer, not a copy, so the record must stay alive until HBMDelete. A null record is
// logged but changes nothing else.
void HBMCreate(const HBMDataInfo* info) {
    Rec("HBMCreate");
    if (info == nullptr) return;
    S().info = info;
    S().created = true;
    S().selected = HBM_SELECT_NONE;
}

void HBMDelete() {
    Rec("HBMDelete");
    S().created = false;
    S().info = nullptr;
}

void HBMCreateSound(void*, void*, u32) {
    Rec("HBMCreateSound");
    S().soundCreated = true;
}

void HBMDeleteSound() {
    Rec("HBMDeleteSound");
    S().soundCreated = false;
}

void HBMUpdateSound() { Rec("HBMUpdateSound"); }

// A forced choice set beforehand survives this and is returned by the first HBMCalc.
void HBMInit() {
    Rec("HBMInit");
    S().selected = HBM_SELECT_NONE;
    S().blackOut = false;
    S().blackOutStep = 0;
    // A new showing knows no controller until its first HBMCalc: the last
    // showing's cursors (where its A was) are neither drawn nor lit.
    for (bool& present : S().present) present = false;
}

s32 HBMCalc(const HBMControllerData* data) {
    Rec("HBMCalc");
    HbmState& s = S();
    if (!s.created) return HBM_SELECT_NONE;
    for (int c = 0; c < 4; ++c) {
        // With null data no controller is present, which is what keeps the button loop below from
        // dereferencing it.
        s.present[c] = data != nullptr && data->controllers[c].kpad != nullptr;
        if (s.present[c]) s.cursor[c] = data->controllers[c].pos;
    }
    s32 choice = HBM_SELECT_NONE;
    if (s.forced != HBM_SELECT_NONE) {
        choice = s.forced;
        s.forced = HBM_SELECT_NONE;
    }
    if (s.blackOut) {
        // The controllers no longer choose; a forced choice still counts.
        if (s.blackOutStep < kBlackOutSteps) ++s.blackOutStep;
        if (choice != HBM_SELECT_NONE) s.selected = choice;
        return choice;
    }
    // The lowest-numbered controller with a choice wins, and a forced choice skips the loop. A
    // press of A outside the boxes yields none, so the next controller still gets its turn.
    for (int c = 0; c < 4 && choice == HBM_SELECT_NONE; ++c) {
        if (!s.present[c]) continue;
        const u32 trig = data->controllers[c].kpad->trig;
        // Tested before A: pressing both at once closes, even over a box.
        if (trig & (KPAD_BUTTON_B | KPAD_BUTTON_HOME)) {
            choice = HBM_SELECT_CLOSE;
        } else if (trig & KPAD_BUTTON_A) {
            choice = BoxAt(ToLayout(s.cursor[c]));
        }
    }
    if (choice != HBM_SELECT_NONE) s.selected = choice;
    return choice;
}

s32 HBMGetSelectBtnNum() {
    Rec("HBMGetSelectBtnNum");
    return S().selected;
}

BOOL HBMIsReassignedControllers() {
    Rec("HBMIsReassignedControllers");
    return 0;
}

void HBMSetAdjustFlag(BOOL wide) {
    Rec("HBMSetAdjustFlag");
    S().wide = wide ? 1 : 0;
}

void HBMDraw() {
    Rec("HBMDraw");
    const HbmState& s = S();
    if (!s.created) return;
    GXSetNumIndStages(0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetCullMode(GX_CULL_NONE);
    // No depth test or write, so later quads cover earlier ones: backdrop, boxes, cursors,
    // black-out.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    // Only the black-out needs blending; the other colours have full alpha and come out opaque.
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_FALSE);

    // Beyond the layout on every side: the projection may show a margin.
    const f32 w = HalfWidth() * 1.5f, h = kHalfHeight * 1.5f;
    // info is non-null here, as it is set and cleared together with created.
    if (s.info->backgroundFlag == 1) Quad(-w, -h, w, h, kBackdrop);
    for (s32 i = 0; i < 3; ++i) {
        bool hovered = false;
        for (int c = 0; c < 4; ++c) hovered = hovered || (s.present[c] && BoxAt(ToLayout(s.cursor[c])) == i);
        const HBMHostBox b = HBMHostGetBox(i);
        Quad(b.left, b.bottom, b.right, b.top, hovered ? kBoxHovered : kBox);
    }
    for (int c = 3; c >= 0; --c) {  // controller 0 on top
        if (!s.present[c]) continue;
        const Vec2 p = ToLayout(s.cursor[c]);
        Quad(p.x - kCursorHalf, p.y - kCursorHalf, p.x + kCursorHalf, p.y + kCursorHalf, kCursorColours[c]);
    }
    const u32 level = HBMHostGetBlackOutLevel();
    if (level > 0) Quad(-w, -h, w, h, level);  // black with that alpha
}

// Only arms the fade: HBMCalc advances it one step per call, and a repeated call does not restart
// it.
void HBMStartBlackOut() {
    Rec("HBMStartBlackOut");
    S().blackOut = true;
}

// Values outside the range cancel a choice still waiting.
void HBMHostForceSelect(s32 select) {
    S().forced = select >= HBM_SELECT_CLOSE && select <= HBM_SELECT_RESET ? select : HBM_SELECT_NONE;
}

void HBMHostStartRecording() { S().recording = true; }

// The swap leaves the log empty, so the next recording starts afresh.
std::vector<std::string> HBMHostTakeRecording() {
    std::vector<std::string> calls;
    calls.swap(S().calls);
    S().recording = false;
    return calls;
}

bool HBMHostIsCreated() { return S().created; }

bool HBMHostIsSoundCreated() { return S().soundCreated; }

HBMDataInfo HBMHostGetDataInfo() { return S().info != nullptr ? *S().info : HBMDataInfo{}; }

BOOL HBMHostGetAdjustFlag() { return S().wide; }

u32 HBMHostGetBlackOutLevel() {
    const HbmState& s = S();
    if (!s.blackOut) return 0;
    // Rounds down: step 1 gives 8, step 15 gives 127 and step 30 the full 255. HBMCalc stops at
    // 30, so it stays within a byte.
    return s.blackOutStep * 255u / kBlackOutSteps;
}

// The row is 3 * 176 + 2 * 24 = 576 wide and centred on 0, putting the left edges at -288, -88 and
// 112. An index out of range gets the nearest end box.
HBMHostBox HBMHostGetBox(s32 i) {
    const s32 k = std::clamp(i, 0, 2);
    const f32 left = -(3.0f * kBoxWidth + 2.0f * (kBoxStep - kBoxWidth)) * 0.5f + f32(k) * kBoxStep;
    return HBMHostBox{left, left + kBoxWidth, -kBoxHalfHeight, kBoxHalfHeight};
}

// Assigns in place, so references from S() stay valid; the recording and any forced choice are
// dropped too.
void HBMHostReset() { S() = HbmState(); }
