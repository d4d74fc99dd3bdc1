#include "effects/FastParticleSystem.h"

#include "base/serialization/Serializer.h"
#include "engine/device/RendererInterface.h"
#include "engine/render/RenderEngine.h"
#include "engine/render/Renderer.h"

namespace {

// A flag bit through a bool member of the stored settings.
void UpdateParticleFlag(Serializer* serializer, const char* name, unsigned short& flags, unsigned short bit) {
    bool on = (flags & bit) != 0;
    if (serializer->Update(name, &on) && serializer->IsReading()) {
        flags = on ? (flags | bit) : (flags & ~bit);
    }
}

void UpdateParticleBlendFactor(Serializer* serializer, const char* name, int& factor) {
    int stored = factor >= 0 && factor <= 7 ? factor : -1;
    if (serializer->Update(name, &stored) && serializer->IsReading()) factor = stored >= 0 && stored <= 7 ? stored : 1;
}

}  // namespace

void FastParticleSystem::Serialize(Serializer* serializer) {
    UpdateParticleFlag(serializer, "autoGenerateParticles", flags, FLAG_AUTO_GENERATE);
    serializer->Update("Base value for emitter fade", &baseValueForEmitterFade);
    int count = int(numParticles);
    if (serializer->Update("numParticles", &count) && serializer->IsReading()) numParticles = unsigned(count) & 0x1FFFFFFFu;
    serializer->Update("emitter", &emitter);
    serializer->Update("PositionEmitter LifeTime", &positionEmitterLifeTime);
    int orient = int(orientation);
    if (serializer->Update("Particle orientation", &orient) && serializer->IsReading()) orientation = unsigned(orient) & 7u;
    serializer->Update("gravity", &gravity);
    serializer->Update("fadeInTimeFactor", &fadeInTimeFactor);
    serializer->Update("fadeOutTimeFactor", &fadeOutTimeFactor);
    for (int i = 0; i < 4; ++i) serializer->Update(String::Create("Color %d", i + 1).c_str(), &colors[i]);
    serializer->SectionBegin("Billboard");
    serializer->SectionBegin("texture");
    serializer->Update("filename", &textureFilename);
    serializer->SectionEnd();
    UpdateParticleBlendFactor(serializer, "Blend Src", blendSrc);
    UpdateParticleBlendFactor(serializer, "Blend Dest", blendDest);
    UpdateParticleFlag(serializer, "Z Write", flags, FLAG_Z_WRITE);
    UpdateParticleFlag(serializer, "Z Test", flags, FLAG_Z_TEST);
    serializer->SectionEnd();
}

void FastParticleSystem::Render(RendererInterface* renderer) const {
    if (!HasRecords() || liveCount == 0) return;
    DoRender(renderer, RenderEngine::Instance()->GetViewMatrix());
}

void FastParticleSystem::Queue() {
    if (Renderer::activeRenderer != nullptr) Renderer::activeRenderer->Queue(this);
}

void FastParticleSystem::Update(float) {}

void FastParticleSystem::DoRender(RendererInterface*, const Matrix4&) const {}
