/*
 * Polls the remotes once per Update and keeps the results for the getters. Update probes and reads
 * each channel, settles which buttons stay held back, then moves the pointer and stick history on.
 * Buttons and acceleration come from the newest sample and read 0 when the last read gave none,
 * while pointer and stick come from the history and keep their last values. PadAlloc and PadFree
 * serve the WPAD library and share the slot table under PadAllocLock.
 */
#include "base/input/GamepadInputWii.h"

#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"

// Blocks the WPAD library currently holds, recorded so that Exit can free those left after
// shutdown.
void* GamepadInputWii::padAllocs[PAD_ALLOC_SLOTS] = {};

namespace {

// Errors during which the last good sample stands in. WPAD_ERR_NO_CONTROLLER is not among them, so
// a missing remote leaves the history as it was.
bool IsStandInError(s32 probe) {
    return probe == WPAD_ERR_BUSY || probe == WPAD_ERR_TRANSFER || probe == WPAD_ERR_INVALID ||
           probe == WPAD_ERR_CORRUPTED;
}

bool HasNunchuk(const KPADStatus& s) {
    return s.data_format == WPAD_FMT_FREESTYLE || s.data_format == WPAD_FMT_FREESTYLE_ACC ||
           s.data_format == WPAD_FMT_FREESTYLE_ACC_DPD;
}

constexpr unsigned kPadAlignment = 128;

}  // namespace

GamepadInputWii::GamepadInputWii() = default;

GamepadInputWii::~GamepadInputWii() {
    if (initialised) {
        Exit();
    }
}

void GamepadInputWii::Init() {
    if (initialised) {
        return;
    }
    // Registered before KPADInit, so that the allocator is in place when the library starts.
    WPADRegisterAllocator(&GamepadInputWii::PadAlloc, &GamepadInputWii::PadFree);
    KPADInit();
    connectedCount = 0;
    initialised = true;
}

void GamepadInputWii::Exit() {
    // Shutdown comes first, since the library may use its blocks until then.
    WPADShutdown();
    for (int i = 0; i < PAD_ALLOC_SLOTS; ++i) {
        void* block = nullptr;
        {
            // The lock covers only this read: PadFree takes the same mutex, which is not
            // recursive, and would deadlock if called with it held.
            std::lock_guard<std::mutex> guard(PadAllocLock());
            block = padAllocs[i];
        }
        if (block != nullptr) {
            PadFree(block);
        }
    }
    initialised = false;
}

void GamepadInputWii::Update(float /*dt*/) {
    // Counts the channels found by this update (not a running total).
    connectedCount = 0;
    for (int ch = 0; ch < CHANNELS; ++ch) {
        probeResult[ch] = WPADProbe(ch, &deviceType[ch]);
        sampleCount[ch] = KPADRead(ch, samples[ch], SAMPLES);
        releasedBack[ch] = 0;
        if (sampleCount[ch] > 0) {
            lastGoodSample[ch] = samples[ch][0];
            // Must be computed before heldBack is narrowed below. With heldBack 0x0C and hold
            // 0x04, releasedBack becomes 0x08 and heldBack 0x04.
            releasedBack[ch] = heldBack[ch] & ~samples[ch][0].hold;
            heldBack[ch] &= samples[ch][0].hold;
        }
        bool history = false;
        if (IsStandInError(probeResult[ch])) {
            // Keep the pointer steady while the controller is briefly unreachable.
            samples[ch][0] = lastGoodSample[ch];
            history = true;
        } else if (probeResult[ch] == WPAD_ERR_NONE) {
            history = true;
        }
        if (history) {
            const KPADStatus& newest = samples[ch][0];
            aim[ch].previousX = aim[ch].currentX;
            aim[ch].previousY = aim[ch].currentY;
            aim[ch].currentX = newest.pos.x;
            aim[ch].currentY = newest.pos.y;
            stick[ch].previousX = stick[ch].currentX;
            stick[ch].previousY = stick[ch].currentY;
            // The stick is read only when the data format says a Nunchuk delivered it; otherwise
            // it is centred, so no old deflection remains.
            if (HasNunchuk(newest)) {
                stick[ch].currentX = newest.ex_status.fs.stick.x;
                stick[ch].currentY = newest.ex_status.fs.stick.y;
            } else {
                stick[ch].currentX = 0.0f;
                stick[ch].currentY = 0.0f;
            }
        }
        if (deviceType[ch] != WPAD_DEV_NOT_FOUND) {
            ++connectedCount;
        }
    }
}

// Common gate of the button and acceleration getters: a bad channel or an empty last read gives
// null, which they turn into 0.
const KPADStatus* GamepadInputWii::Newest(unsigned ch) const {
    if (ch >= unsigned(CHANNELS) || sampleCount[ch] <= 0) {
        return nullptr;
    }
    return &samples[ch][0];
}

u32 GamepadInputWii::GetButtons(unsigned ch) const {
    const KPADStatus* s = Newest(ch);
    return s != nullptr ? s->hold & ~heldBack[ch] : 0;
}

u32 GamepadInputWii::GetButtonDownEvents(unsigned ch) const {
    const KPADStatus* s = Newest(ch);
    return s != nullptr ? s->trig & ~heldBack[ch] : 0;
}

u32 GamepadInputWii::GetButtonUpEvents(unsigned ch) const {
    const KPADStatus* s = Newest(ch);
    // Update has already taken a button let go just now out of heldBack, so releasedBack is needed
    // to hide its up event.
    return s != nullptr ? s->release & ~(heldBack[ch] | releasedBack[ch]) : 0;
}

float GamepadInputWii::GetAccelerationX(unsigned ch) const {
    const KPADStatus* s = Newest(ch);
    return s != nullptr ? s->acc.x : 0.0f;
}

float GamepadInputWii::GetAccelerationY(unsigned ch) const {
    const KPADStatus* s = Newest(ch);
    return s != nullptr ? s->acc.y : 0.0f;
}

float GamepadInputWii::GetAccelerationZ(unsigned ch) const {
    const KPADStatus* s = Newest(ch);
    return s != nullptr ? s->acc.z : 0.0f;
}

float GamepadInputWii::GetStickX(unsigned ch) const {
    return ch < unsigned(CHANNELS) ? stick[ch].currentX : 0.0f;
}

float GamepadInputWii::GetStickY(unsigned ch) const {
    return ch < unsigned(CHANNELS) ? stick[ch].currentY : 0.0f;
}

float GamepadInputWii::GetAimPositionX(unsigned ch) const {
    return ch < unsigned(CHANNELS) ? aim[ch].currentX : 0.0f;
}

float GamepadInputWii::GetAimPositionY(unsigned ch) const {
    return ch < unsigned(CHANNELS) ? aim[ch].currentY : 0.0f;
}

float GamepadInputWii::GetAimDeltaX(unsigned ch) const {
    // Previous minus current: a pointer moving from 0.2 to 0.5 gives -0.3.
    return ch < unsigned(CHANNELS) ? aim[ch].previousX - aim[ch].currentX : 0.0f;
}

float GamepadInputWii::GetAimDeltaY(unsigned ch) const {
    return ch < unsigned(CHANNELS) ? aim[ch].previousY - aim[ch].currentY : 0.0f;
}

void GamepadInputWii::HoldBackHeldButtons() {
    for (unsigned ch = 0; ch < unsigned(CHANNELS); ++ch) {
        const KPADStatus* s = Newest(ch);
        // Adds to the buttons already held back; a channel without a current sample is left
        // unchanged.
        if (s != nullptr) heldBack[ch] |= s->hold | s->trig;
    }
}

bool GamepadInputWii::IsControllerConnected(unsigned ch) const {
    return ch < unsigned(CHANNELS) && deviceType[ch] != WPAD_DEV_NOT_FOUND;
}

void GamepadInputWii::DisconnectController(unsigned ch) {
    if (!IsControllerConnected(ch)) {
        return;
    }
    if (ch == 3) {
        u32 type = WPAD_DEV_NOT_FOUND;
        // Probes again instead of using the type stored by Update, and disconnects only when the
        // probe succeeds and shows something other than a balance board.
        if (WPADProbe(s32(ch), &type) == WPAD_ERR_NONE && type != WPAD_DEV_BALANCE_CHECKER) {
            WPADDisconnect(s32(ch));
        }
        return;
    }
    WPADDisconnect(s32(ch));
}

void GamepadInputWii::EnableDpd(unsigned ch, bool enable) {
    if (ch >= unsigned(CHANNELS)) {
        return;
    }
    pointerEnabled[ch] = enable;
    if (enable) {
        KPADEnableDPD(s32(ch));
    } else {
        KPADDisableDPD(s32(ch));
    }
}

void GamepadInputWii::StartMotor(int ch) {
    // Repeated starts send no further command until StopMotor clears the flag.
    if (ch < 0 || ch >= CHANNELS || motorOn[ch]) {
        return;
    }
    motorOn[ch] = true;
    WPADControlMotor(ch, WPAD_MOTOR_RUMBLE);
}

void GamepadInputWii::StopMotor(int ch) {
    if (ch < 0 || ch >= CHANNELS) {
        return;
    }
    motorOn[ch] = false;
    WPADControlMotor(ch, WPAD_MOTOR_STOP);
}

const KPADStatus* GamepadInputWii::GetKPADStatusRaw(unsigned ch, int i) const {
    // Only the index range is checked, not sampleCount, so entries beyond the last read's count
    // can be older samples.
    if (ch >= unsigned(CHANNELS) || i < 0 || i >= SAMPLES) {
        return nullptr;
    }
    return &samples[ch][i];
}

s32 GamepadInputWii::GetProbeResultRaw(unsigned ch) const {
    return ch < unsigned(CHANNELS) ? probeResult[ch] : WPAD_ERR_NO_CONTROLLER;
}

std::mutex& GamepadInputWii::PadAllocLock() {
    // Never destroyed: Exit may run from an exit handler.
    static auto* lock = new std::mutex();
    return *lock;
}

void* GamepadInputWii::PadAlloc(u32 size) {
    void* block = nullptr;
    {
        // The hint's scope ends right after the allocation, so it does not affect the code below.
        MemoryHint hint(1, 0);  // second bank, falling back to the first
        block = MemoryAllocation::Alloc(size, __FILE__, __LINE__, false, kPadAlignment);
    }
    if (block == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(PadAllocLock());
    // When all four slots are taken the block is still returned, only unrecorded; PadFree releases
    // it all the same.
    for (void*& slot : padAllocs) {
        if (slot == nullptr) {
            slot = block;
            break;
        }
    }
    return block;
}

u8 GamepadInputWii::PadFree(void* block) {
    {
        // The slot is cleared before the memory is freed. In the other order, another thread could
        // be given the same address and record it, and this loop might then erase that new entry.
        std::lock_guard<std::mutex> guard(PadAllocLock());
        for (void*& slot : padAllocs) {
            if (slot == block) {
                slot = nullptr;
                break;
            }
        }
    }
    MemoryAllocation::Free(block, false);
    return 1;
}
