#include "game/console/HomeButton.h"

#include <cstring>
#include <new>

#include "base/core/FatalError.h"
#include "base/files/StdFile.h"
#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryHint.h"
#include "game/services/ResetHandling.h"

namespace {
// The second memory bank, falling back to the default heap.
constexpr unsigned kHeapMem2 = 1;
constexpr unsigned kHeapDefault = 0;
}  // namespace

HomeButton::HomeButton() : eventCallback(&HomeButton::EmptyEventCallback) {
    if (handlesReset) ResetHandling::Init();
}

HomeButton::~HomeButton() { UnloadData(); }

void HomeButton::LoadData(const String& path) {
    dataPath = path;
    state = STATE_LOADING;
}

void HomeButton::UnloadData() {}

void HomeButton::Update(float dt) {
    if (state == STATE_LOADING) {
        state = STATE_READY;
    } else if (state == STATE_READY && isEnabled && iconTimer <= 0.0f && IsButtonPressed()) {
        Show();
    }
    if (state != STATE_SHOWING && iconTimer > 0.0f) iconTimer -= dt;
    if (handlesReset) ResetHandling::Update();
}

void HomeButton::Render() const {}

void HomeButton::Show() {
    if (state != STATE_READY) return;
    state = STATE_SHOWING;
    eventCallback(EVENT_OPENED);
}

void HomeButton::FadeOut() {}

void HomeButton::SetTranslucent(bool translucent) { isTranslucent = translucent; }

void HomeButton::SetEventCallback(const Delegate<void, HomeButton::Event>& callback) {
    eventCallback = callback.IsEmpty() ? Delegate<void, HomeButton::Event>(&HomeButton::EmptyEventCallback)
                                       : callback;
}

u8* HomeButton::ReadDvdFile(const char* path, unsigned int& size) {
    StdFile file;
    if (!file.Open(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY)) {
        // Not read, not measured: the menu cannot work without its data.
        FatalError("HOME Menu data file \"%s\" does not open", path != nullptr ? path : "");
        size = 0;
        return nullptr;
    }
    const u32 length = file.Length();
    size = (length + 31u) & ~31u;
    u8* buffer;
    {
        MemoryHint hint(kHeapMem2, kHeapDefault);
        buffer = new (MemoryAlignment{32}) u8[size > 0 ? size : 32];
    }
    std::memset(buffer, 0, size > 0 ? size : 32);
    if (file.Read(buffer, length) != length) {
        FatalError("HOME Menu data file \"%s\" could not be read", path);
    }
    file.Close();
    return buffer;
}

void HomeButton::FreeDvdBuffer(u8* buffer) { operator delete[](buffer, MemoryAlignment{32}); }

int HomeButton::SoundCallback(int, int) { return 0; }

bool HomeButton::IsButtonPressed() const { return false; }

void HomeButton::EmptyEventCallback(HomeButton::Event) {}
