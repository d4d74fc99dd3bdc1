/*
 * Polls two input ids into position, which keeps its last reading until the next Update.
 */
#include "engine/input/MouseCursor.h"

#include "base/input/InputController.h"

namespace {

constexpr unsigned kMousePositionX = 0x40014001;
constexpr unsigned kMousePositionY = 0x40014002;

}  // namespace

MouseCursor::MouseCursor() = default;

// Clearing destroys the cursors, which drops their picture references; after Exit the map is
// already empty.
MouseCursor::~MouseCursor() { cursors.clear(); }

void MouseCursor::Init() {}

void MouseCursor::Exit() { cursors.clear(); }

void MouseCursor::Update(float) {
    InputController* controller = InputController::Instance();
    position.x = controller->ReadInput(kMousePositionX, -1, 0);
    position.y = controller->ReadInput(kMousePositionY, -1, 0);
}

FRect MouseCursor::CorrectPointerArea(const FRect& area) { return area; }
