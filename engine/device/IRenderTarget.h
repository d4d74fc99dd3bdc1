#pragma once
// Something that can be drawn into: the back buffer, through a holder.
class TextureImpl;
template <class Impl>
class TextureBase;

class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;
    // A texture with the target's current contents.
    virtual TextureBase<TextureImpl>* GetTexture() const = 0;
    virtual unsigned GetWidth() const = 0;
    virtual unsigned GetHeight() const = 0;
    virtual void BeginRender() const = 0;
    virtual void EndRender() const = 0;
};
