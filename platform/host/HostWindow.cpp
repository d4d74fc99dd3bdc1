#include "platform/host/HostWindow.h"

#include <SDL.h>

#include <atomic>
#include <bitset>
#include <cstdlib>
#include <cstring>

#include "platform/host/HostOptions.h"
#include "platform/os/OSReset.h"

namespace {

struct WindowState {
    bool videoStarted = false;
    bool videoFailed = false;  // SDL could not start: behave as headless
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // null: pictures go to the window's surface
    SDL_Texture* texture = nullptr;
    SDL_Surface* picture = nullptr;    // without a renderer, a picture the window's size or format does not take
    SDL_Surface* lockedSurface = nullptr;  // the surface handed out by HostWindowLockPicture
    int textureWidth = 0;
    int textureHeight = 0;
    bool locked = false;  // between HostWindowLockPicture and HostWindowPresentPicture
    int pictureWidth = 0;   // size of the last presented picture
    int pictureHeight = 0;
    HostPointerState pointer;
    // Pressed since the reader last took them, even if released again: a
    // tap between two polls still reads as one press.
    u32 mouseTaps = 0;
    std::bitset<SDL_NUM_SCANCODES> keyTaps;
};

WindowState gState;
std::atomic<bool> gPowerOffRequest{false};
std::atomic<bool> gResetRequest{false};
std::atomic<HostRefreshHook> gRefreshHook{nullptr};

// A display exists when SDL is told which video driver to use, or when an X11
// or Wayland display is named. Without one SDL is not even asked: a failed
// probe of every driver is slow and leaves the drivers' allocations behind.
bool DisplayAvailable() {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

bool StartVideo() {
    if (gState.videoStarted) {
        return true;
    }
    if (gState.videoFailed) {
        return false;
    }
    if (!DisplayAvailable()) {
        gState.videoFailed = true;
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        gState.videoFailed = true;
        return false;
    }
    gState.videoStarted = true;
    return true;
}

void DestroyTexture() {
    if (gState.texture != nullptr) {
        if (gState.locked) SDL_UnlockTexture(gState.texture);
        SDL_DestroyTexture(gState.texture);
        gState.texture = nullptr;
    }
    if (gState.lockedSurface != nullptr && SDL_MUSTLOCK(gState.lockedSurface)) SDL_UnlockSurface(gState.lockedSurface);
    gState.lockedSurface = nullptr;
    gState.locked = false;
    if (gState.picture != nullptr) {
        SDL_FreeSurface(gState.picture);
        gState.picture = nullptr;
    }
    gState.textureWidth = 0;
    gState.textureHeight = 0;
}

// Whether the renderer draws through OpenGL done on the processor (Mesa's
// llvmpipe and the like, all there is under Xvfb or without a graphics driver).
bool SoftwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (std::strstr(text, soft) != nullptr) {
            return true;
        }
    }
    return false;
}

bool SoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr &&
           std::strcmp(info.name, "software") == 0;
}

// The best renderer SDL offers, unless that is drawn on the processor
// (OpenGL there costs several times what a plain copy does, and SDL's own
// software renderer copies the picture once more into the window's surface):
// then no renderer, and the picture is drawn straight into the window's
// surface. SDL_RENDER_DRIVER, when set, decides. Sets direct when the
// window's surface is to be used; null then as on failure.
SDL_Renderer* CreateRenderer(SDL_Window* window, bool& direct) {
    direct = false;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr || SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr ||
        !(SoftwareOpenGl(renderer) || SoftwareRenderer(renderer))) {
        return renderer;
    }
    SDL_DestroyRenderer(renderer);
    // The window's own surface, not a texture of the same OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) != nullptr) {
        direct = true;
        return nullptr;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer != nullptr ? renderer : SDL_CreateRenderer(window, -1, 0);
}

void UpdatePointer(int windowX, int windowY) {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(gState.window, &w, &h);
    int pw = gState.pictureWidth > 0 ? gState.pictureWidth : w;
    int ph = gState.pictureHeight > 0 ? gState.pictureHeight : h;
    if (w > 0 && h > 0) {
        gState.pointer.x = static_cast<float>(windowX) * static_cast<float>(pw) / static_cast<float>(w);
        gState.pointer.y = static_cast<float>(windowY) * static_cast<float>(ph) / static_cast<float>(h);
    }
}

u32 ButtonBit(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1u;
        case SDL_BUTTON_RIGHT: return 2u;
        case SDL_BUTTON_MIDDLE: return 4u;
        default: return 0u;
    }
}

}  // namespace

bool HostWindowOpen(int width, int height, const char* title) {
    if (gState.window != nullptr) {
        return true;
    }
    if (HostGetOptions().headless || width <= 0 || height <= 0 || !StartVideo()) {
        return false;
    }
    gState.window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, SDL_WINDOW_RESIZABLE);
    if (gState.window == nullptr) {
        return false;
    }
    bool direct = false;
    gState.renderer = CreateRenderer(gState.window, direct);
    if (gState.renderer == nullptr && !direct) {
        SDL_DestroyWindow(gState.window);
        gState.window = nullptr;
        return false;
    }
    gState.pointer = HostPointerState{};
    return true;
}

bool HostWindowIsOpen() { return gState.window != nullptr; }

void HostWindowClose() {
    DestroyTexture();
    if (gState.renderer != nullptr) {
        SDL_DestroyRenderer(gState.renderer);
        gState.renderer = nullptr;
    }
    if (gState.window != nullptr) {
        SDL_DestroyWindow(gState.window);
        gState.window = nullptr;
    }
    gState.pointer = HostPointerState{};
    gState.mouseTaps = 0;
    gState.keyTaps.reset();
}

namespace {

// Without a renderer: the window's surface itself when it has the picture's
// width and layout (0x00RRGGBB words) and at least its height (the picture
// in its top rows, stretched down at the present), else a picture surface
// blitted into it at the present (scaled, converted).
u32* LockWindowSurface(int width, int height, int& pitch) {
    SDL_Surface* window = SDL_GetWindowSurface(gState.window);  // a new one after a resize
    if (window == nullptr) {
        return nullptr;
    }
    SDL_Surface* target = window;
    if (window->w != width || window->h < height || window->format->format != SDL_PIXELFORMAT_RGB888) {
        if (gState.picture == nullptr || gState.picture->w != width || gState.picture->h != height) {
            if (gState.picture != nullptr) SDL_FreeSurface(gState.picture);
            gState.picture = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
            if (gState.picture == nullptr) {
                return nullptr;
            }
        }
        target = gState.picture;
    }
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
        return nullptr;
    }
    gState.lockedSurface = target;
    gState.locked = true;
    gState.pictureWidth = width;
    gState.pictureHeight = height;
    pitch = target->pitch;
    return static_cast<u32*>(target->pixels);
}

// Stretches the picture in the surface's top rows over all of them, each row
// the picture's row nearest its centre (as SDL's scaling picks them). From the
// bottom up every row reads a row above it that is still the picture's.
void StretchRowsDown(SDL_Surface* surface, int rows) {
    const u32 step = (u32(rows) << 16) / u32(surface->h);
    u8* pixels = static_cast<u8*>(surface->pixels);
    for (int y = surface->h - 1; y > 0; --y) {
        const int from = int((step / 2 + u32(y) * step) >> 16);
        if (from != y) {
            std::memcpy(pixels + size_t(y) * surface->pitch, pixels + size_t(from) * surface->pitch,
                        size_t(surface->w) * 4);
        }
    }
}

void PresentWindowSurface() {
    SDL_Surface* target = gState.lockedSurface;
    gState.lockedSurface = nullptr;
    if (target != gState.picture && gState.pictureHeight < target->h) StretchRowsDown(target, gState.pictureHeight);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (target == gState.picture) {
        SDL_Surface* window = SDL_GetWindowSurface(gState.window);
        if (window == nullptr) {
            return;
        }
        SDL_BlitScaled(target, nullptr, window, nullptr);
    }
    SDL_UpdateWindowSurface(gState.window);
}

}  // namespace

u32* HostWindowLockPicture(int width, int height, int& pitch) {
    if (gState.window == nullptr || gState.locked || width <= 0 || height <= 0 ||
        (SDL_GetWindowFlags(gState.window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) {
        return nullptr;
    }
    if (gState.renderer == nullptr) {
        return LockWindowSurface(width, height, pitch);
    }
    if (gState.texture == nullptr || gState.textureWidth != width || gState.textureHeight != height) {
        DestroyTexture();
        // RGB888 is 0x00RRGGBB words: the X server's own layout, so the
        // software renderer shows it with a plain copy.
        gState.texture =
            SDL_CreateTexture(gState.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (gState.texture == nullptr) {
            return nullptr;
        }
        gState.textureWidth = width;
        gState.textureHeight = height;
    }
    void* pixels = nullptr;
    if (SDL_LockTexture(gState.texture, nullptr, &pixels, &pitch) != 0) {
        return nullptr;
    }
    gState.locked = true;
    gState.pictureWidth = width;
    gState.pictureHeight = height;
    return static_cast<u32*>(pixels);
}

void HostWindowPresentPicture() {
    if (!gState.locked) {
        return;
    }
    gState.locked = false;
    if (gState.renderer == nullptr) {
        PresentWindowSurface();
        return;
    }
    SDL_UnlockTexture(gState.texture);
    // The picture covers the whole window: no clear first.
    SDL_RenderCopy(gState.renderer, gState.texture, nullptr, nullptr);
    SDL_RenderPresent(gState.renderer);
}

void HostPumpEvents() {
    if (!gState.videoStarted) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                gPowerOffRequest = true;
                OSHostPressPower();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    gPowerOffRequest = true;
                    OSHostPressPower();
                } else if (event.window.event == SDL_WINDOWEVENT_ENTER) {
                    gState.pointer.inside = true;
                } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                    gState.pointer.inside = false;
                }
                break;
            case SDL_KEYDOWN:
                if (event.key.repeat == 0 && event.key.keysym.scancode >= 0 &&
                    event.key.keysym.scancode < SDL_NUM_SCANCODES) {
                    gState.keyTaps.set(std::size_t(event.key.keysym.scancode));
                }
                if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE && event.key.repeat == 0) {
                    gResetRequest = true;
                    OSHostPressReset();
                }
                break;
            case SDL_MOUSEMOTION:
                gState.pointer.inside = true;
                UpdatePointer(event.motion.x, event.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
                gState.pointer.mouseButtons |= ButtonBit(event.button.button);
                gState.mouseTaps |= ButtonBit(event.button.button);
                UpdatePointer(event.button.x, event.button.y);
                break;
            case SDL_MOUSEBUTTONUP:
                gState.pointer.mouseButtons &= ~ButtonBit(event.button.button);
                UpdatePointer(event.button.x, event.button.y);
                break;
            default:
                break;
        }
    }
    if (gState.window != nullptr) {
        if (HostRefreshHook hook = gRefreshHook.load()) hook();
    }
}

void HostSetRefreshHook(HostRefreshHook hook) { gRefreshHook.store(hook); }

HostPointerState HostGetPointer() { return gState.pointer; }

u32 HostTakeMouseTaps() {
    const u32 taps = gState.mouseTaps;
    gState.mouseTaps = 0;
    return taps;
}

bool HostTakeKeyTap(int sdlScancode) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES || !gState.keyTaps.test(std::size_t(sdlScancode))) {
        return false;
    }
    gState.keyTaps.reset(std::size_t(sdlScancode));
    return true;
}

bool HostIsKeyDown(int sdlScancode) {
    if (gState.window == nullptr || sdlScancode < 0) {
        return false;
    }
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return keys != nullptr && sdlScancode < count && keys[sdlScancode] != 0;
}

void HostPressPower() {
    gPowerOffRequest = true;
    OSHostPressPower();
}

bool HostTakePowerOffRequest() { return gPowerOffRequest.exchange(false); }

bool HostTakeResetRequest() { return gResetRequest.exchange(false); }
