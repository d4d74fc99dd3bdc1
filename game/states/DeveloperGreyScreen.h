#pragma once
// The developer states' grey screen: the back buffer cleared to grey under
// culling none, no depth and blending on; a picture given is drawn over the
// whole 640 x 480 screen through the state's 2D camera.
#include "engine/textures/TextureBase.h"

class GameState;
class TextureImpl;

void RenderDeveloperGreyScreen(const GameState& state, const TextureBase<TextureImpl>* picture);
