#pragma once
// Rendering constants of the platform.
struct Constants {
    // Added to the corners of 2D quads; the host's pixel centres need none.
    static constexpr float rasterizationOffset = 0.0f;
};
