/*
 * Pushes a base value for each state that Flush can send, so that popping every other scope leaves
 * a full set of wanted values. Reset pops them, restoring what stood before Set.
 */
#include "engine/device/RenderStatesDefault.h"

RenderStatesBuffer& RenderStatesDefault::states = *new RenderStatesBuffer();

void RenderStatesDefault::Set() {
    // None of these values is -1, the initial applied value, so the first flush sends them.
    states.Set(RenderState::CullMode, 2);
    states.Set(RenderState::ColorWrite, 1);
    states.Set(RenderState::DepthTest, 1);
    states.Set(RenderState::DepthWrite, 1);
    states.Set(RenderState::DepthFunc, 3);
    states.Set(RenderState::AlphaTest, 0);
    states.Set(RenderState::AlphaFunc, 7);
    states.Set(RenderState::AlphaRef, 128);
    states.Set(RenderState::BlendMode, 0);
    states.Set(RenderState::BlendSrc, 4);
    states.Set(RenderState::BlendDst, 5);
    states.Set(RenderState::Fog, 0);
    states.Set(RenderState::FogType, 0);
    states.Set(RenderState::FogColor, 0);
    // The float argument selects the overload that stores the bit pattern.
    states.Set(RenderState::FogStart, 0.0f);
    states.Set(RenderState::FogEnd, 0.0f);
    states.Set(RenderState::Dither, 0);
    states.Set(RenderState::ClipMode, 0);
}

void RenderStatesDefault::Reset() { states.Reset(); }
