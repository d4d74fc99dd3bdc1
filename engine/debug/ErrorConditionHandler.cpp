/*
 * Runs the error viewer as a polling loop that redraws only in answer to a button. Initialize sets
 * the page and scroll bounds from the text, after which RenderErrorCondition draws it and
 * HandleInput polls until told to leave. All three must get the same text, since the bounds are
 * not recomputed. Input changes the page and scroll values, and the text page is drawn from its
 * scroll value.
 */
#include "engine/debug/ErrorConditionHandler.h"

#include <cstring>

#include "base/input/FailSafeInput.h"
#include "base/math/IRect.h"
#include "engine/device/FailSafeRenderer.h"
#include "engine/device/FailSafeRendererBase.h"
#include "platform/host/HostWindow.h"
#include "platform/vi/VI.h"
#include "platform/wpad/WPADHost.h"

namespace {

using Text = FailSafeRendererBase<FailSafeRenderer>;

constexpr unsigned kFirstLineY = 112;
// GetLine keeps two bytes back, so a line shows at most 254 characters.
constexpr u32 kLineBufferSize = 256;

}  // namespace

ErrorConditionHandler::ErrorConditionHandler(const u32* inputOptions_, u32 inputOptionCount_, const char* headerText_,
                                             const char* helpText_)
    : inputOptions(inputOptions_), inputOptionCount(inputOptionCount_), headerText(headerText_), helpText(helpText_) {}

// Changes only the flag; the caller hooks its handler in when this returns true.
bool ErrorConditionHandler::Install() {
    if (installed) return false;
    installed = true;
    return true;
}

void ErrorConditionHandler::Initialize(const char* text) {
    callOldHandler = false;
    page = PAGE_ERROR_TEXT;
    scroll[PAGE_ERROR_TEXT] = 0;
    maxScroll[PAGE_ERROR_TEXT] = int(GetNumLines(text));
    // A bound of 0 pins the log page: Scroll clamps every move there back to 0.
    maxScroll[PAGE_LOG] = 0;
}

void ErrorConditionHandler::HandleInput(const char* text) {
    for (;;) {
        FailSafeInput::Update();
        if (HostTakePowerOffRequest()) return;
        // Leaving by A or plus is tested first; of the four direction buttons at most one acts per
        // poll, left before right, up and down.
        if (IsHandlerModifierActive()) {
            if (HandlesInputOption(kButtonA) && FailSafeInput::IsPressed(kButtonA)) return;
            if (HandlesInputOption(kButtonPlus) && FailSafeInput::IsPressed(kButtonPlus)) {
                // Tells the caller, once this returns, to run the handler it had replaced.
                callOldHandler = true;
                return;
            }
            if (HandlesInputOption(kButtonLeft) && FailSafeInput::IsPressed(kButtonLeft)) {
                page = PAGE_ERROR_TEXT;
                RenderErrorCondition(text);
            } else if (HandlesInputOption(kButtonRight) && FailSafeInput::IsPressed(kButtonRight)) {
                page = PAGE_LOG;
                RenderRingBuffer();
            } else if (HandlesInputOption(kButtonUp) && FailSafeInput::IsPressed(kButtonUp)) {
                Scroll(page, -1);
                if (page == PAGE_LOG) RenderRingBuffer(); else RenderErrorCondition(text);
            } else if (HandlesInputOption(kButtonDown) && FailSafeInput::IsPressed(kButtonDown)) {
                Scroll(page, +1);
                if (page == PAGE_LOG) RenderRingBuffer(); else RenderErrorCondition(text);
            }
        }
        // A timeline that has ended can press nothing any more.
        if (WPADHostScriptEnded()) return;
        // One poll a field, as on the console, the shown picture presented
        // again each field: the host's clock is the count of presented
        // frames, and the scripted remotes follow it.
        if (void* shown = VIGetCurrentFrameBuffer()) {
            VISetNextFrameBuffer(shown);
            VIFlush();
        }
        if (HostWindowIsOpen()) VIWaitForRetrace();
    }
}

bool ErrorConditionHandler::IsHandlerModifierActive() const {
    return FailSafeInput::IsPressed(kButtonHome) && FailSafeInput::IsPressed(kButtonB);
}

bool ErrorConditionHandler::HandlesInputOption(u32 button) const {
    // Buttons left out of the list are ignored, even when pressed.
    for (u32 i = 0; i < inputOptionCount; ++i) {
        if (inputOptions[i] == button) return true;
    }
    return false;
}

u32 ErrorConditionHandler::GetNumLines(const char* text) {
    // A line counts only by its line feed: two lines of which just the first ends in one give 1. A
    // null text gives 0.
    u32 lines = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p == '\n') ++lines;
    }
    return lines;
}

void ErrorConditionHandler::GetLine(const char* text, u32 index, char* out, u32 size) {
    if (out == nullptr || size == 0) return;
    // Set first, so an index past the last line leaves an empty string.
    out[0] = '\0';
    if (text == nullptr || size < 2) return;
    const char* line = text;
    for (u32 i = 0; i < index; ++i) {
        line = std::strchr(line, '\n');
        if (line == nullptr) return;
        ++line;
    }
    const char* end = std::strchr(line, '\n');
    const size_t length = end != nullptr ? size_t(end - line) : std::strlen(line);
    // size is at least 2 here, so the unsigned size - 2 cannot wrap round.
    const size_t take = length < size - 2 ? length : size - 2;
    std::memcpy(out, line, take);
    out[take] = '\n';
    out[take + 1] = '\0';
}

void ErrorConditionHandler::Scroll(Page which, int delta) {
    int& value = scroll[which];
    value += delta;
    if (value < 0) value = 0;
    // At the upper bound the text page is empty: with 10 lines, scroll 10 leaves none to draw.
    if (value > maxScroll[which]) value = maxScroll[which];
}

void ErrorConditionHandler::RenderFrame() const {
    const u32 width = FailSafeRenderer::width, height = FailSafeRenderer::height;
    Text::ClearScreen(ColorRGBA::BLUE);
    // Multiplied before dividing, as 10 / 100 alone is 0 in integers; 640 x 480 gives a frame at
    // (64, 48) of 512 x 384.
    const IRect frame(s32(width * 10 / 100), s32(height * 10 / 100), s32(width * 80 / 100), s32(height * 80 / 100));
    Text::RenderSolidRectangle(IRect(frame.x, frame.y, frame.width, 16), ColorRGBA::BLACK);
    Text::RenderString(headerText != nullptr ? headerText : "headertext is NULL", 0, 0, ColorRGBA::RED);
    Text::RenderString(helpText != nullptr ? helpText : "help is NULL", 0, 48, ColorRGBA::GREEN);
}

void ErrorConditionHandler::RenderErrorCondition(const char* text) const {
    RenderFrame();
    unsigned y = kFirstLineY;
    for (int index = scroll[PAGE_ERROR_TEXT]; index < maxScroll[PAGE_ERROR_TEXT]; ++index) {
        // The text area ends on the screen: lines below it draw nothing.
        if (y >= FailSafeRenderer::height) break;
        char line[kLineBufferSize] = {};
        GetLine(text, u32(index), line, kLineBufferSize);
        y += Text::RenderString(line, 0, y, ColorRGBA::WHITE);
    }
}

// The log page is the bare frame, with nothing drawn below the help.
void ErrorConditionHandler::RenderRingBuffer() const { RenderFrame(); }
