#pragma once
// Offsets (colour units / 255) then multipliers, each red, green, blue,
// alpha. The identity is offsets 0, multipliers 1.
namespace vesk {

struct ColorTransform {
    float addRed = 0, addGreen = 0, addBlue = 0, addAlpha = 0;
    float mulRed = 1, mulGreen = 1, mulBlue = 1, mulAlpha = 1;
};

}  // namespace vesk
