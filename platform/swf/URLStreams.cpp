#include "platform/swf/URLStreams.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"

namespace {

struct Stream {
    std::string url;
    int target = SwfTestTargetPresent;
    bool open = true;
    long closeStatus = -1;
};

struct HeldBuffer {
    const uint8_t* data;
    uint16_t streamId;
};

struct StreamTable {
    std::map<uint16_t, Stream> streams;
    std::vector<HeldBuffer> held;
};

// Tables by instance. Callers of the core's entries are serialised per
// instance; the lock covers the map itself, never a call to the host.
std::mutex g_lock;
std::map<const PlatformPlayer*, StreamTable> g_tables;

PlatformPlayer* Alive(PC_Object* handle) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    if (player == nullptr || player->beingDestroyed || player->destroyPending) {
        return nullptr;
    }
    return player;
}

// The fewest bytes of a "KWZ" stream the core accepts as a movie.
constexpr uint32_t MinStreamMovie = 27;

bool LooksLikeMovie(const uint8_t* data, uint32_t size) {
    return size >= 3 && (std::memcmp(data, "KWZ", 3) == 0 || std::memcmp(data, "FWS", 3) == 0 ||
                         std::memcmp(data, "CWS", 3) == 0);
}

// Takes the held buffers of one stream (or all) out of the table.
std::vector<HeldBuffer> Take(const PlatformPlayer* player, bool all, uint16_t streamId) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<HeldBuffer> out;
    auto found = g_tables.find(player);
    if (found == g_tables.end()) {
        return out;
    }
    auto& held = found->second.held;
    for (auto it = held.begin(); it != held.end();) {
        if (all || it->streamId == streamId) {
            out.push_back(*it);
            it = held.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

}  // namespace

void SwfURLStreamsDestroy(PlatformPlayer* player) {
    for (const HeldBuffer& b : Take(player, true, 0)) {
        PC_SI_ReleaseURLStreamDataBuffer(player, b.data);
    }
    std::lock_guard<std::mutex> hold(g_lock);
    g_tables.erase(player);
}

int FI_SetURLStreamDataBuffer(PC_Object* handle, uint16_t streamId, int, const uint8_t* data, uint32_t size) {
    PlatformPlayer* player = Alive(handle);
    if (player == nullptr || size == 0 || data == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    StreamTable& table = g_tables[player];
    auto found = table.streams.find(streamId);
    if (found == table.streams.end() || !found->second.open) {
        return 0;
    }
    Stream& stream = found->second;
    if (stream.target == SwfTestTargetGone) {
        stream.open = false;
        return 3;
    }
    if (LooksLikeMovie(data, size)) {
        // Ordinary movies ("FWS", "CWS") fail the header check while SWF
        // support is off; ours are taken from 27 bytes on. Either failure
        // ends the stream as bad data.
        if (std::memcmp(data, "KWZ", 3) != 0 || size < MinStreamMovie) {
            stream.open = false;
            return 0;
        }
    }
    table.held.push_back(HeldBuffer{data, streamId});
    stream.open = false;
    stream.closeStatus = 0;
    return stream.target == SwfTestTargetComplete ? 2 : 1;
}

int FI_URLStreamClosed(PC_Object* handle, uint16_t streamId, int, uint32_t status) {
    PlatformPlayer* player = Alive(handle);
    if (player == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    auto table = g_tables.find(player);
    if (table == g_tables.end()) {
        return 0;
    }
    auto found = table->second.streams.find(streamId);
    if (found == table->second.streams.end() || !found->second.open) {
        return 0;
    }
    found->second.open = false;
    found->second.closeStatus = long(status);
    return 1;
}

int SwfTest_OpenURLStream(PC_Object* handle, const char* url, uint16_t streamId, int target) {
    PlatformPlayer* player = Alive(handle);
    if (player == nullptr) {
        return -1;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        Stream& stream = g_tables[player].streams[streamId];
        stream = Stream{};
        stream.url = url != nullptr ? url : "";
        stream.target = target;
    }
    FI_URLStreamInfo info{url, nullptr, target != SwfTestTargetGone ? "_level0" : nullptr};
    return PC_SI_OpenURLStream(player, &info, streamId);
}

void SwfTest_RemoveURLStreamTarget(PC_Object* handle, uint16_t streamId) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    if (player == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto table = g_tables.find(player);
        if (table != g_tables.end()) {
            auto found = table->second.streams.find(streamId);
            if (found != table->second.streams.end()) {
                found->second.target = SwfTestTargetGone;
            }
        }
    }
    for (const HeldBuffer& b : Take(player, false, streamId)) {
        PC_SI_ReleaseURLStreamDataBuffer(player, b.data);
    }
}

bool SwfTest_IsURLStreamOpen(PC_Object* handle, uint16_t streamId) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    auto table = g_tables.find(player);
    if (table == g_tables.end()) {
        return false;
    }
    auto found = table->second.streams.find(streamId);
    return found != table->second.streams.end() && found->second.open;
}

long SwfTest_URLStreamCloseStatus(PC_Object* handle, uint16_t streamId) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    auto table = g_tables.find(player);
    if (table == g_tables.end()) {
        return -1;
    }
    auto found = table->second.streams.find(streamId);
    return found != table->second.streams.end() ? found->second.closeStatus : -1;
}

std::size_t SwfTest_HeldURLBuffers(PC_Object* handle) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    auto table = g_tables.find(player);
    return table != g_tables.end() ? table->second.held.size() : 0;
}
