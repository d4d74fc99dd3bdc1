#pragma once
// A modal text viewer for error conditions: draws with the fail-safe renderer
// and reads the fail-safe input, so it works without the render device and
// the input controller. Page 0 shows a text line by line, page 1 the log
// (the program keeps no log lines). The player holds Home and B and presses
// one of the viewer's buttons.
#include "platform/os/OSTypes.h"

class ErrorConditionHandler {
public:
    enum Page : u32 { PAGE_ERROR_TEXT = 0, PAGE_LOG = 1 };

    // Button bits of the fail-safe input (remote controller mask).
    static constexpr u32 kButtonLeft = 0x0001;
    static constexpr u32 kButtonRight = 0x0002;
    static constexpr u32 kButtonDown = 0x0004;
    static constexpr u32 kButtonUp = 0x0008;
    static constexpr u32 kButtonPlus = 0x0010;
    static constexpr u32 kButtonB = 0x0400;
    static constexpr u32 kButtonA = 0x0800;
    static constexpr u32 kButtonHome = 0x8000;

    ErrorConditionHandler(const u32* inputOptions, u32 inputOptionCount, const char* headerText, const char* helpText);

    // False when already installed; otherwise marks it installed.
    bool Install();
    // Page 0 from its first line; its scroll bound is the text's line count.
    void Initialize(const char* text);
    // Polls until A or plus (with Home and B held) leaves the loop; plus sets
    // callOldHandler. Closing the host window leaves it too, and so does a
    // scripted input timeline once it has ended.
    void HandleInput(const char* text);
    bool IsHandlerModifierActive() const;
    bool HandlesInputOption(u32 button) const;

    // Number of line feeds.
    static u32 GetNumLines(const char* text);
    // Line index (ended by a line feed): at most size - 2 of its characters,
    // a line feed and a terminating zero.
    static void GetLine(const char* text, u32 index, char* out, u32 size);
    // Clamped to [0, maxScroll of the page].
    void Scroll(Page page, int delta);

    void RenderErrorCondition(const char* text) const;
    void RenderRingBuffer() const;

    bool installed = false;
    bool callOldHandler = false;
    bool unusedOption1 = false;  // viewer options the fatal-error screen does not enable
    bool unusedOption2 = false;
    Page page = PAGE_ERROR_TEXT;
    int scroll[2] = {0, 0};
    int maxScroll[2] = {0, 0};
    const u32* inputOptions;
    u32 inputOptionCount;
    const char* headerText;
    const char* helpText;

private:
    // Background, title bar, header and help of either page.
    void RenderFrame() const;
};
