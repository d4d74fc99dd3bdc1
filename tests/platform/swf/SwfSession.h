#pragma once
// A core instance on the recording host, stepped as the middleware does:
// the clock moves one frame interval, then a play step and a draw.
#include <string>
#include <vector>

#include "platform/swf/FI.h"
#include "platform/swf/RecordingHost.h"

namespace swftest {

struct Session {
    swf::RecordingHost host;
    PC_Object* core = nullptr;
    std::vector<uint8_t> movie;

    explicit Session(uint32_t flags = 0x511) { core = host.CreatePlayer(flags); }
    ~Session() {
        if (core != nullptr) {
            FI_DestroyPlayer(core);
        }
    }
    int Load(const std::vector<uint8_t>& bytes, int copy = 0) {
        movie = bytes;
        const int taken = FI_SetSWFDataBuffer(core, "", movie.data(), uint32_t(movie.size()), 0, copy, 2,
                                              uint32_t(movie.size()));
        FI_InitHardwareRendering(core, 640, 480, 54);
        return taken;
    }
    // One tick; answers the play status and leaves the draw status in drawn.
    int Step(int* drawn = nullptr) {
        host.clockUs += uint64_t(host.intervalMs) * 1000;
        const int played = FI_DoPlayNoUpdate(core, false, 1);
        const int update = FI_Update(core, 0);
        if (drawn != nullptr) {
            *drawn = update;
        }
        host.Step();
        return played;
    }
    std::vector<std::string> StepLines() {
        host.lines.clear();
        Step();
        return host.TakeLines();
    }
};

// Lines starting with prefix.
inline std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace swftest
