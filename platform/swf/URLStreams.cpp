#include "platform/swf/URLStreams.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/swf/MovieHeader.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"

namespace {

struct Stream {
    std::string url;
    int target = SwfTestTargetPresent;
    uint32_t clip = 0;  // the timeline the movie goes into (0: a test's stream, no timeline)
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
    uint16_t lastId = 0;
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

// Data that starts like a movie of any signature.
bool LooksLikeMovie(const uint8_t* data, uint32_t size) {
    return size >= 3 && (std::memcmp(data, "KWZ", 3) == 0 || std::memcmp(data, "FWS", 3) == 0 ||
                         std::memcmp(data, "CWS", 3) == 0);
}

// What a stream delivered. Every stream of ours loads a movie into a
// timeline: only a "KWZ" movie of at least MinStreamMovie bytes whose header
// passes is taken. Ordinary movies ("FWS", "CWS") fail the header check while
// SWF support is off.
bool AcceptedMovie(const uint8_t* data, uint32_t size) {
    return size >= MinStreamMovie && std::memcmp(data, "KWZ", 3) == 0 && data[3] == 8 &&
           swf::CheckMovieHeader(data, size);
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
    if (player == nullptr || player->stopped || size == 0 || data == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    StreamTable& table = g_tables[player];
    auto found = table.streams.find(streamId);
    if (found == table.streams.end() || !found->second.open) {
        return 0;
    }
    Stream& stream = found->second;
    stream.open = false;
    if (stream.target == SwfTestTargetGone || (stream.clip != 0 && player->FindThread(stream.clip) == nullptr)) {
        return 3;
    }
    if (!LooksLikeMovie(data, size)) {
        // Other content (an image): held like any delivery and answered 2;
        // this core decodes no images, so the timeline keeps what it shows.
        table.held.push_back(HeldBuffer{data, streamId});
        stream.closeStatus = 0;
        return 2;
    }
    if (!AcceptedMovie(data, size)) {
        return 0;
    }
    if (stream.clip != 0 && !player->DeliverMovie(stream.clip, data, size)) {
        return 0;
    }
    table.held.push_back(HeldBuffer{data, streamId});
    stream.closeStatus = 0;
    return 1;
}

int SwfOpenClipStream(PlatformPlayer* player, const char* url, uint32_t clip) {
    uint16_t streamId = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        StreamTable& table = g_tables[player];
        // The next id no open stream uses (ids of ended streams come round again).
        for (int tries = 0; tries < 65536; ++tries) {
            table.lastId = uint16_t(table.lastId + 1 == 0 ? 1 : table.lastId + 1);
            auto found = table.streams.find(table.lastId);
            if (found == table.streams.end() || !found->second.open) {
                streamId = table.lastId;
                break;
            }
        }
        if (streamId == 0) {
            return 0;
        }
        Stream& stream = table.streams[streamId];
        stream = Stream{};
        stream.url = url;
        stream.clip = clip;
    }
    FI_URLStreamInfo info{url, nullptr, "_level0"};
    // The host may deliver at once, from inside this call.
    if (PC_SI_OpenURLStream(player, &info, streamId) != 0) {
        return 1;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    auto table = g_tables.find(player);
    if (table != g_tables.end()) {
        auto found = table->second.streams.find(streamId);
        if (found != table->second.streams.end() && found->second.open) {
            table->second.streams.erase(found);
        }
    }
    return 0;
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
