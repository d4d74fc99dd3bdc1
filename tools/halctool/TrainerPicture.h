#pragma once
// The engine brought up headless for halctool trainer (device, renderers,
// textures, shaders, materials, animation runtime), and the trainer drawn
// into a 640 x 480 picture from 4 units before the front of its box.
class Trainer;

class TrainerPicture {
public:
    TrainerPicture();
    ~TrainerPicture();
    TrainerPicture(const TrainerPicture&) = delete;
    TrainerPicture& operator=(const TrainerPicture&) = delete;

    // False when the picture cannot be written.
    bool Render(Trainer& trainer, const char* path);
};
