/*
 * Defines the state table that the stack writes and Flush reads.
 */
#include "engine/device/RenderStatesCacheBase.h"

RenderStatesCacheBase::InternalRenderState RenderStatesCacheBase::states[RenderStatesCacheBase::kEntryCount];
s32 RenderStatesCacheBase::lastDirty = -1;
