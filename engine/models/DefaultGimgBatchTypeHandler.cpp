/*
 * PostRender resets the same buffer PreRender set, so they pair.
 */
#include "engine/models/DefaultGimgBatchTypeHandler.h"

void DefaultGimgBatchTypeHandler::PreRender() { states.Set(RenderState::BlendMode, s32(0)); }

void DefaultGimgBatchTypeHandler::PostRender() { states.Reset(); }
