/*
 * Plays a video file by driving the Vorn player through one handle per object. Open creates the
 * handle, has the frame planes made and registered with the player, then enters the object in the
 * shared list that MuteAllAudio walks. Update decodes into those planes when a frame is due, and
 * Render converts and draws whatever was decoded last. A read error seen in Update drops the
 * handle and planes but keeps the file name and frame number, from which the next Update tries to
 * reopen. The player's memory and sound hooks are installed by the static calls.
 */
#include "game/video/VornVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "base/threads/CriticalSection.h"
#include "engine/device/BroadwayHollywoodSync.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/shaders/TextureUnit.h"
#include "game/console/DvdStatusMonitor.h"

namespace {

constexpr unsigned kVornHeapMem2 = 1;
constexpr unsigned kVornHeapFallback = 0;
constexpr u32 kVornOpenFlags = 0x01204400;
constexpr u32 kVornIOSize = 409648;
constexpr int kVornOpenAttempts = 6;
constexpr s32 kVornAppliedStates = 18;

std::vector<VornVideo*> allVideos;
CriticalSection& VornSection() {
    static CriticalSection* section = new CriticalSection;  // outlives every thread at exit
    return *section;
}

// Handed to the sound system by address, so it has static storage and stays valid after
// UseDefaultSound returns.
const VornSoundHooks kVornHooks{&VornAlloc, &VornFree};

// The processor has finished with everything issued so far, so the frame
// textures may be written.
void VornSyncWithProcessor() {
    CriticalSection& device = RenderDevice::Instance()->GetCriticalSection();
    // Held across both the mark and the wait, so no other thread using this lock can issue work
    // between them.
    device.Lock();
    BroadwayHollywoodSync::Label label;
    BroadwayHollywoodSync::MarkLabel(label);
    BroadwayHollywoodSync::WaitForLabel(label);
    device.Unlock();
}

}  // namespace

void* VornAlloc(u32 bytes) {
    const MemoryHint hint(kVornHeapMem2, kVornHeapFallback);
    // A request for 0 bytes becomes 1, so the heap is never asked for an empty block.
    return MemoryAllocation::TryAlloc(bytes > 0 ? bytes : 1, 32);
}

void VornFree(void* block) { MemoryAllocation::Free(block, true); }

void VornVideo::Initialize() { VornSetMemory(&VornAlloc, &VornFree); }

int VornVideo::UseDefaultSound(int) {
    const s32 result = VornSetSoundSystem(&VornOpenAX, reinterpret_cast<uintptr_t>(&kVornHooks));
    if (result == 0) VornGetError();
    return result;
}

void VornVideo::MuteAllAudio(bool mute) {
    CriticalSection& section = VornSection();
    section.Lock();
    // The lock is held for the whole walk, so a video cannot leave the list, and so be destroyed,
    // while its volume is being set. Unmuting gives full volume, not the earlier one.
    for (VornVideo* video : allVideos) video->SetVolume(mute ? 0.0f : 1.0f);
    section.Unlock();
}

VornVideo::VornVideo() = default;

VornVideo::~VornVideo() { Close(); }

bool VornVideo::Open(const char* path, bool withSound) { return Open(path, true, withSound); }

bool VornVideo::Open(const char* path, bool retry, bool withSound) {
    FileSystem* files = FileSystem::Instance();
    if (path == nullptr || !files->FileExists(path)) return false;
    // Opening again replaces the video: the old handle and planes would be lost.
    if (handle != nullptr) Close();
    sound = withSound;
    fileName = path;
    const u32 track = 0;
    // These settings take no handle, so they come before VornOpen. Without sound the track count
    // is 0 and the list null; otherwise only track 0 is asked for.
    VornSetSoundTrack(withSound ? 1 : 0, withSound ? &track : nullptr);
    VornSetIOSize(kVornIOSize);
    const String decoded = files->DecodePath(String(path));
    for (int attempt = 0; attempt < kVornOpenAttempts; ++attempt) {
        handle = VornOpen(decoded.c_str(), kVornOpenFlags);
        if (handle != nullptr) break;
        if (!retry) break;
        // A small read wakes the drive before the next attempt.
        StdFile wake;
        if (wake.Open(path, File::FILE_ACCESS_READ)) {
            alignas(32) u8 block[32];
            wake.Read(block, sizeof(block));
            wake.Close();
        }
    }
    if (handle == nullptr) {
        SetSoundEnabled(false);
        DvdStatusMonitor::ResolveError();
        SetSoundEnabled(sound);
        return false;
    }
    VornSetSoundOnOff(handle, sound ? 1 : 0);
    {
        // The order matters: the player fills in the sizes, Create allocates planes from them, and
        // only then are the planes registered. If Create fails, the handle is closed too, so a
        // video never stays open without planes.
        CriticalSection& device = RenderDevice::Instance()->GetCriticalSection();
        device.Lock();
        VornGetFrameBuffersInfo(handle, &textures.buffers);
        const bool made = Create_Vorn_textures(&textures);
        if (made) {
            VornRegisterFrameBuffers(handle, &textures.buffers);
        } else {
            VornGetError();
            Free_Vorn_textures(&textures);
            VornClose(handle);
            handle = nullptr;
        }
        device.Unlock();
        if (!made) return false;
    }
    CriticalSection& section = VornSection();
    section.Lock();
    // Listed only once handle and planes are complete; the search keeps a video from being entered
    // twice.
    if (std::find(allVideos.begin(), allVideos.end(), this) == allVideos.end()) allVideos.push_back(this);
    section.Unlock();
    return true;
}

void VornVideo::Forget() {
    CriticalSection& section = VornSection();
    section.Lock();
    // Does nothing when the video is not listed, as after a failed open.
    allVideos.erase(std::remove(allVideos.begin(), allVideos.end(), this), allVideos.end());
    section.Unlock();
}

void VornVideo::Close() {
    Free_Vorn_textures(&textures);
    VornClose(handle);
    handle = nullptr;
    Forget();
}

void VornVideo::Restart() {
    if (handle != nullptr && handle->Frames != 0) VornGoto(handle, 0, 0);
}

IVector2 VornVideo::GetVideoSize() const {
    return handle ? IVector2(int(handle->Width), int(handle->Height)) : IVector2(0, 0);
}

// Whole frames per second, rounded down: 30000 / 1001 gives 29.
int VornVideo::GetFps() const { return handle ? int(handle->FrameRate / handle->FrameRateDiv) : 0; }

void VornVideo::SetSoundEnabled(bool on) {
    if (error) return;
    // A video opened without sound cannot be switched on later; switching off is still passed on.
    if (on && !sound) return;
    VornSetSoundOnOff(handle, on ? 1 : 0);
}

void VornVideo::SetVolume(float value) {
    if (handle == nullptr || !sound) return;
    // NaN passes std::clamp unchanged and has no integer volume.
    volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // The player's scale has 65536 as full volume, so 0.5 becomes 32768.
    VornSetVolume(handle, 0, s32(volume * 65536.0f));
}

bool VornVideo::IsFinished() const {
    // A broken video still counts as unfinished, because Update will try to reopen it.
    if (error) return false;
    // Without a video there is nothing left to play: waiting callers go on.
    if (handle == nullptr) return true;
    return handle->LastFrameNum == handle->Frames;
}

bool VornVideo::IsInErrorState() const { return error; }

bool VornVideo::HandleVornDvdErrors() {
    if (handle != nullptr && handle->ReadError) {
        OnError();
        return false;
    }
    return true;
}

void VornVideo::OnError() {
    error = true;
    // Read before the handle is closed below; RecoverFromError resumes from it.
    errorFrame = int(handle->FrameNum);
    if (sound) {
        volume = 0.0f;
        VornSetVolume(handle, 0, 0);
    }
    VornSetSoundOnOff(handle, 0);
    Free_Vorn_textures(&textures);
    VornClose(handle);
    handle = nullptr;
    Forget();
}

bool VornVideo::RecoverFromError() {
    if (!error) return true;
    std::printf("Reopening Vorn File '%s' after error\n", fileName.c_str());
    // A copy, because Open assigns to fileName and would otherwise be reading from the string it
    // is changing.
    const String path = fileName;
    // Open itself reads error: it must not think itself broken while reopening.
    error = false;
    // Without retry this makes a single open attempt per call; on failure error is set again and
    // errorFrame is kept for the next Update.
    if (!Open(path.c_str(), false, sound)) {
        error = true;
        return false;
    }
    // With errorFrame 120 playback resumes at the key frame at or before 119. Zero is skipped,
    // since 0 - 1 would wrap to a huge unsigned number, and the video simply starts from its
    // beginning.
    if (errorFrame != 0) VornGoto(handle, VornGetKeyFrame(handle, u32(errorFrame - 1), VORN_KEY_AT_OR_BEFORE), 0);
    if (sound) {
        volume = 1.0f;
        VornSetVolume(handle, 0, 65536);
    }
    errorFrame = 0;
    return true;
}

void VornVideo::Update(float) {
    if (!RecoverFromError()) return;
    if (handle == nullptr) return;
    // Non-zero means the next frame is not due yet, so the last picture stays.
    if (VornWait(handle)) return;
    VornSyncWithProcessor();
    VornDoFrame(handle);
    // When playback is behind, late frames are decoded and passed over without being drawn. The
    // error check must come before the next decode, because OnError leaves handle null.
    while (VornShouldSkip(handle)) {
        VornNextFrame(handle);
        if (!HandleVornDvdErrors()) return;
        VornDoFrame(handle);
    }
    VornNextFrame(handle);
    HandleVornDvdErrors();
}

void VornVideo::Render(float x, float y, float scaleX, float scaleY) {
    if (error || handle == nullptr) return;
    VornSyncWithProcessor();
    Draw_Vorn_textures(&textures, nullptr, nullptr, handle->Width, handle->Height, x, y, scaleX, scaleY, 1.0f, 0);
    Wait_for_Vorn_textures(&textures);
    // The quad set the processor directly: every cached state must reach it again.
    for (s32 i = 0; i < kVornAppliedStates; ++i) RenderStatesCacheBase::states[i].appliedValue = -1;
    // Raised to at least 17, the last of the 18 states reset above, and never lowered if a higher
    // state is already marked.
    RenderStatesCacheBase::lastDirty = std::max(RenderStatesCacheBase::lastDirty, kVornAppliedStates - 1);
    VertexDeclaration::InvalidateCache();
    TextureUnit::InvalidateCache();
}
