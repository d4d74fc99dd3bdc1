/*
 * Ties a target's lifetime and its begin and end calls to the implementation that does the
 * copying. BeginRender enters the target in a static slot table and remembers the slot, which
 * EndRender then uses, so the two must be paired. GetTexture hands out one lazily made texture
 * over the result, and registered observers hear of a target at both ends of its life.
 */
#include "engine/device/RenderTarget.h"

#include <algorithm>

#include "engine/device/RenderDevice.h"
#include "engine/device/RenderTargetImpl.h"
#include "engine/device/RenderTargetObserver.h"
#include "engine/textures/TextureBase.h"

namespace {

std::vector<RenderTargetObserver*>& Observers() {
    static std::vector<RenderTargetObserver*> observers;
    return observers;
}

}  // namespace

RenderTarget::RenderTarget(unsigned width_, unsigned height_, RenderTargetFormat format, RenderTargetFlag flag,
                           bool hasDepth_, const char*)
    : width(width_), height(height_), hasDepth(hasDepth_) {
    impl = new RenderTargetImpl(this, format, flag);
    for (RenderTargetObserver* o : Observers()) o->OnRenderTargetCreated(this);
}

RenderTarget::~RenderTarget() {
    // The notice goes out first, while the textures and impl still exist for an observer to look
    // at.
    for (RenderTargetObserver* o : Observers()) o->OnRenderTargetDestroyed(this);
    for (const RenderTarget*& active : activeRenderTarget) {
        if (active == this) active = nullptr;
    }
    if (depthTexture) depthTexture->RemoveReference();
    if (texture) texture->RemoveReference();
    delete impl;
}

void RenderTarget::BeginRender(unsigned slot_) const {
    if (slot_ >= kSlots) return;
    activeRenderTarget[slot_] = this;
    slot = slot_;
    impl->BeginRender(slot_);
}

void RenderTarget::EndRender() const {
    // Another target may have taken the slot since; its entry is then left alone.
    if (activeRenderTarget[slot] == this) activeRenderTarget[slot] = nullptr;
    impl->EndRender(slot);
}

TextureBase<TextureImpl>* RenderTarget::GetTexture() const {
    CriticalSection& lock = RenderDevice::Instance()->GetCriticalSection();
    lock.Lock();
    if (texture == nullptr) texture = new TextureBase<TextureImpl>(this, false);
    // Runs on each call, not just the first, because the target may have been rendered again
    // since.
    impl->FinalizeRender();
    lock.Unlock();
    return texture;
}

void RenderTarget::AddObserver(RenderTargetObserver* observer) { Observers().push_back(observer); }

void RenderTarget::RemoveObserver(RenderTargetObserver* observer) {
    auto it = std::find(Observers().begin(), Observers().end(), observer);
    if (it != Observers().end()) Observers().erase(it);
}
