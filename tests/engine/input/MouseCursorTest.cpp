/*
 * Runs a real application frame loop with a probe as its user application and checks when mouse
 * movement reaches the cursor service. The probe injects one movement and logs the cursor position
 * at each update, and the test compares that log and the registrations with what remains after the
 * frame is destroyed. A separate test passes a rectangle through the pointer area correction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/input/InputController.h"
#include "base/input/MouseInput.h"
#include "engine/frame/HalcyrumApplication.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "engine/input/MouseCursor.h"
#include "platform/os/OSTime.h"

namespace {

// Counts its own deletion.
class Picture : public ReferenceCounted {
public:
    explicit Picture(int* deleted) : deleted(deleted) {}
    ~Picture() override { ++*deleted; }
    // Not owned: the counter must outlive the picture, since the destructor writes through it.
    int* deleted;
};

// Moves the mouse in its first update, gives the cursor service a picture at
// Init, and records what the frame had registered.
class CursorProbe : public HalcyrumUserApplication {
public:
    void Init(const HalcyrumApplication*) override {
        halcyrumAtInit = InputController::Instance()->FindInputMapper("halcyrum") != nullptr;
        MouseCursor::Instance()->cursors.emplace(String("arrow"), new Picture(&picturesDeleted));
    }
    void Exit() override {}
    void Update(float) override {
        if (updates++ == 0) {
            MouseInput::Instance()->SetIncoming(0, 12, -34, 0, 0, 0);
        }
        // The cursor is updated after this hook: it still shows the last frame's.
        positionsSeen.push_back(MouseCursor::Instance()->GetPosition().x);
    }
    void Render() const override {}
    bool IsFinished() const override { return updates >= 3; }
    const char* GetProjectPath() const override { return ""; }
    const char* GetShaderPath() const override { return ""; }
    const char* GetSettings() const override { return "<Config/>"; }
    void SetFinished() override {}

    bool halcyrumAtInit = false;
    int updates = 0;
    int picturesDeleted = 0;
    std::vector<float> positionsSeen;
};

const char* kCursorArgs[] = {"fitness", "--headless"};

}  // namespace

TEST(MouseCursorTest, FrameRegistersTheMapperAndUpdatesTheCursorAfterTheUserUpdate) {
    OSSetVirtualTime(true);
    MouseCursor::AtExit();
    MouseInput::AtExit();
    // Declared outside the block so that its counters are still there when the frame's destruction
    // releases the picture, and can be read afterwards.
    CursorProbe user;
    {
        HalcyrumApplication frame(2, kCursorArgs, &user);
        frame.Run();
        EXPECT_EQ(12.0f, MouseCursor::Instance()->GetPosition().x);
        EXPECT_EQ(-34.0f, MouseCursor::Instance()->GetPosition().y);
    }
    EXPECT_TRUE(user.halcyrumAtInit);
    // The movement set in update 1 reaches the cursor only after the hook of update 2, so update 3
    // is the first to see 12.
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 12.0f}), user.positionsSeen);
    EXPECT_EQ(nullptr, InputController::Instance()->FindInputMapper("halcyrum")) << "unregistered at shutdown";
    EXPECT_TRUE(MouseCursor::Instance()->cursors.empty());
    EXPECT_EQ(1, user.picturesDeleted) << "the cursor's picture is released by Exit";
    // The checks above are EXPECT, not ASSERT, so a failure still gets here and virtual time does
    // not leak into later tests.
    OSSetVirtualTime(false);
}

TEST(MouseCursorTest, PointerAreaCorrectionKeepsTheArea) {
    // Four different values, one negative and two with fractions or signs to lose, so a swapped,
    // rounded or clamped field shows up.
    const FRect area(1.5f, -2.0f, 640.0f, 480.0f);
    const FRect out = MouseCursor::Instance()->correctPointerArea(area);
    EXPECT_EQ(area.x, out.x);
    EXPECT_EQ(area.y, out.y);
    EXPECT_EQ(area.width, out.width);
    EXPECT_EQ(area.height, out.height);
}
