#include "game/console/WiiPointer.h"

bool WiiPointer::isEnabled = false;
Vector2 WiiPointer::aimPosition[4];
Vector2 WiiPointer::normalizedAimPosition[4];
Vector2 WiiPointer::aimDelta[4];

namespace {
// Out-of-range controllers read controller 0 rather than past the arrays.
int Clamp(int controller) { return controller >= 0 && controller < 4 ? controller : 0; }
}  // namespace

void WiiPointer::Init() {
    for (int c = 0; c < 4; ++c) {
        aimPosition[c] = normalizedAimPosition[c] = aimDelta[c] = Vector2();
    }
}

void WiiPointer::Exit() {}

void WiiPointer::Update() {}

void WiiPointer::Render() {}

Vector2& WiiPointer::GetNormalizedAimPosition(int controller) { return normalizedAimPosition[Clamp(controller)]; }

void WiiPointer::CalculatePixelAimPosition(int controller, const Vector2& view) {
    const int c = Clamp(controller);
    const Vector2& n = normalizedAimPosition[c];
    aimPosition[c] = Vector2((n.x + 1.0f) * 0.5f * view.x, (n.y + 1.0f) * 0.5f * view.y);
}
