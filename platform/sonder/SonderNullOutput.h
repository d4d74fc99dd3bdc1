#pragma once
// The sink of headless and offline runs: mixed frames are dropped.
#include "platform/sonder/SonderOutput.h"

class SonderNullOutput : public SonderOutput {
public:
    bool Pulls() const override { return false; }
    void Write(const s16*, u32) override {}
};
