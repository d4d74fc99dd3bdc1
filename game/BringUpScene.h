#pragma once
// A small test scene that the bring-up application draws until the game's own
// application exists: it exercises the render device, the render engine and
// the graphics and video stand-ins end to end on the demo disc's textures.
class MarrowFile;
class RendererInterface;

// Once, after the frame has started the render device and the application
// has set up the disc, while a material loader is registered; loads the
// static models and files them with the queue's default handler, starts the
// arm's animation (armFile's first model and animation, looping), registers
// the scene's render view (a perspective and an orthographic camera). Draws
// go through renderer, which outlives the scene, as does armFile.
void BringUpSceneInit(RendererInterface* renderer, MarrowFile* armFile);
// Every frame: moves the arm's animation on.
void BringUpSceneUpdate(float timeStep);
// Draws the scene for the current render view at the given running time
// (seconds); the frame holds the device lock.
void BringUpSceneRender(float time);
// Once, before the frame shuts the device down.
void BringUpSceneExit();
