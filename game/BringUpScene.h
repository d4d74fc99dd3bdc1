#pragma once
// A small test scene that the bring-up application draws until the game's own
// application exists: it exercises the graphics and video stand-ins end to end.

// Once, after the frame has started video.
void BringUpSceneInit();
// Draws the scene for the given running time (seconds) into the embedded frame buffer.
void BringUpSceneRender(float time);
// Copies the picture out and hands it to video output; in headless runs this
// also advances the virtual time base by one retrace.
void BringUpScenePresent();
// Once, before the frame shuts video down.
void BringUpSceneExit();
