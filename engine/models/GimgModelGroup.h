#pragma once
// A group of static models loaded from one model image (".gimg"): owns the
// file image and the models and options made over it. A group whose file
// failed to load has no models. Filed into the render queue with
// GimgRenderQueue::Filter(group, null); leaves it (Remove) before it dies.
#include <vector>

#include "engine/render/RenderObject.h"

class GimgModel;
struct GimgOption;

class GimgModelGroup : public RenderObject {
public:
    // Loads path; a failed load leaves an empty group.
    explicit GimgModelGroup(const char* path);
    // Leaves the render queue, then unloads.
    ~GimgModelGroup() override;
    GimgModelGroup(const GimgModelGroup&) = delete;
    GimgModelGroup& operator=(const GimgModelGroup&) = delete;

    // Reads the whole file into one 32-byte-aligned block and imports it.
    bool Load(const char* path);
    // Deletes models and options, then frees the image.
    void Unload();
    // Drawn through the render queue only.
    void Render(RendererInterface*) const override {}
    void Queue() override {}

    std::vector<GimgModel*> models;
    std::vector<GimgOption*> options;
    unsigned char* image = nullptr;
};
