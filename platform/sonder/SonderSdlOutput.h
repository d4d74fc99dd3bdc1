#pragma once
// The sink of window runs: an SDL audio device at 32,028 Hz 16-bit stereo
// whose callback thread runs the mixer (SDL converts to the device's format).
#include "platform/sonder/SonderOutput.h"

class SonderSdlOutput : public SonderOutput {
public:
    // Null when no device opens.
    static SonderSdlOutput* Open(HDIGDRIVER d);
    ~SonderSdlOutput() override;
    bool Pulls() const override { return true; }
    void Write(const s16*, u32) override {}

private:
    explicit SonderSdlOutput(u32 device) : Device(device) {}
    u32 Device;
};
