#include "platform/swf/URLStreams.h"

#include <cstring>
#include <mutex>
#include <new>

#include "platform/swf/MovieHeader.h"
#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/SwfMemory.h"

struct SwfURLStream {
    explicit SwfURLStream(void* context) : url(swf::Allocator<char>(context)) {}
    uint16_t id = 0;
    swf::String url;
    int target = SwfTestTargetPresent;
    uint32_t clip = 0;  // the timeline the movie goes into (0: a test's stream, no timeline)
    // The request as the core opened it: this core posts no variables, so
    // there is never post data; the flags are those of the load (getURL2's).
    uint32_t options = 0;
    uint32_t flags = 0;
    bool open = true;
    long closeStatus = -1;  // -1 until closed (a terminated stream keeps it)
};

struct SwfHeldURLBuffer {
    const uint8_t* data;
    uint16_t streamId;
};

// An instance's streams, in the instance's memory like the rest of the core.
struct SwfURLStreamTable {
    explicit SwfURLStreamTable(void* context)
        : streams(swf::Allocator<SwfURLStream*>(context)), held(swf::Allocator<SwfHeldURLBuffer>(context)) {}
    ~SwfURLStreamTable() {
        for (SwfURLStream* stream : streams) {
            swf::Delete(stream);
        }
    }
    SwfURLStreamTable(const SwfURLStreamTable&) = delete;
    SwfURLStreamTable& operator=(const SwfURLStreamTable&) = delete;

    SwfURLStream* Find(uint16_t id) const {
        for (SwfURLStream* stream : streams) {
            if (stream->id == id) {
                return stream;
            }
        }
        return nullptr;
    }

    swf::Vector<SwfURLStream*> streams;
    swf::Vector<SwfHeldURLBuffer> held;
    uint16_t lastId = 0;
};

namespace {

// Callers of the core's entries are serialised per instance; the lock covers
// the tables, never a call to the host.
std::mutex g_lock;

SwfURLStreamTable* TableOf(const PlatformPlayer* player) { return player != nullptr ? player->urlStreams : nullptr; }

PlatformPlayer* Alive(PC_Object* handle) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    if (player == nullptr || player->beingDestroyed || player->destroyPending) {
        return nullptr;
    }
    return player;
}

// A new stream under id (one of an ended stream with that id goes); null
// when memory runs out.
SwfURLStream* NewStream(PlatformPlayer* player, uint16_t id, const char* url) {
    void* context = player->Context();
    try {
        if (player->urlStreams == nullptr) {
            player->urlStreams = swf::New<SwfURLStreamTable>(context, context);
        }
        SwfURLStreamTable& table = *player->urlStreams;
        SwfURLStream* stream = swf::New<SwfURLStream>(context, context);
        try {
            stream->url = url != nullptr ? url : "";
            table.streams.reserve(table.streams.size() + 1);
        } catch (...) {
            swf::Delete(stream);
            throw;
        }
        stream->id = id;
        for (auto it = table.streams.begin(); it != table.streams.end(); ++it) {
            if ((*it)->id == id) {
                swf::Delete(*it);
                *it = stream;
                return stream;
            }
        }
        table.streams.push_back(stream);
        return stream;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The fewest bytes of stream data taken for a movie.
constexpr uint32_t MinStreamMovie = 27;

// Ordinary movies: their data goes through the header check, which refuses
// them while SWF support is off. "KWZ" data skips it.
bool OrdinaryMovie(const uint8_t* data, uint32_t size) {
    return size >= 3 && (std::memcmp(data, "FWS", 3) == 0 || std::memcmp(data, "CWS", 3) == 0);
}

// What the data of a stream into a timeline is: a movie (any of the three
// signatures, once MinStreamMovie bytes are there), other content such as an
// image, or undecided (too short to tell).
enum class StreamType { Undecided = 0, Movie = 1, Other = 2 };

StreamType ClassifyStream(const uint8_t* data, uint32_t size) {
    if (size < 3) {
        return StreamType::Undecided;
    }
    if (std::memcmp(data, "KWZ", 3) == 0 || OrdinaryMovie(data, size)) {
        return size >= MinStreamMovie ? StreamType::Movie : StreamType::Undecided;
    }
    return StreamType::Other;
}

// Takes one held buffer of the stream (or of any, with all) out of the
// table; false when there is none. One at a time: the host is called with
// the lock dropped and nothing needs memory.
bool TakeOne(const PlatformPlayer* player, bool all, uint16_t streamId, SwfHeldURLBuffer& out) {
    std::lock_guard<std::mutex> hold(g_lock);
    SwfURLStreamTable* table = TableOf(player);
    if (table == nullptr) {
        return false;
    }
    auto& held = table->held;
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (all || it->streamId == streamId) {
            out = *it;
            held.erase(it);
            return true;
        }
    }
    return false;
}

// A new stream of the instance; when memory runs out, error 14 is reported
// and there is none.
SwfURLStream* CreatePlatformURLStream(PlatformPlayer* player, uint16_t streamId, const char* url, uint32_t clip,
                                int target, uint32_t flags) {
    SwfURLStream* stream = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        stream = NewStream(player, streamId, url);
        if (stream != nullptr) {
            stream->clip = clip;
            stream->target = target;
            stream->flags = flags;
        }
    }
    if (stream == nullptr) {
        player->NotifyError(14);  // out of memory: no stream
    }
    return stream;
}

// The request of a stream (RequestUrl): the URL, no post data, the stream's
// options and flags. The URL is the caller's: the host may destroy the
// stream (FI_URLStreamClosed) while it still reads the request.
FI_URLStreamInfo RequestInfo(const SwfURLStream& stream, const char* url, const char* target) {
    return FI_URLStreamInfo{url, nullptr, target, 0, stream.options, stream.flags};
}

void GiveBack(PlatformPlayer* player, bool all, uint16_t streamId) {
    SwfHeldURLBuffer b{};
    while (TakeOne(player, all, streamId, b)) {
        PC_SI_ReleaseURLStreamDataBuffer(player, b.data);
    }
}

}  // namespace

void SwfURLStreamsDestroy(PlatformPlayer* player) {
    GiveBack(player, true, 0);
    SwfURLStreamTable* table = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        table = player->urlStreams;
        player->urlStreams = nullptr;
    }
    swf::Delete(table);
}

int FI_SetURLStreamDataBuffer(PC_Object* handle, uint16_t streamId, int, const uint8_t* data, uint32_t size) {
    PlatformPlayer* player = Alive(handle);
    if (player == nullptr || player->stopped || size == 0 || data == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    SwfURLStreamTable* table = TableOf(player);
    SwfURLStream* stream = table != nullptr ? table->Find(streamId) : nullptr;
    if (stream == nullptr || !stream->open) {
        return 0;
    }
    // From here on every answer ends the stream: terminated (no status) or
    // closed with 200.
    stream->open = false;
    if (stream->target == SwfTestTargetGone || (stream->clip != 0 && player->FindThread(stream->clip) == nullptr)) {
        return 3;
    }
    if (OrdinaryMovie(data, size) && !swf::CheckMovieHeader(data, size)) {
        return 0;
    }
    // Room to hold the buffer first: a delivery the table cannot keep is refused.
    try {
        table->held.reserve(table->held.size() + 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const StreamType type = ClassifyStream(data, size);
    if (stream->clip != 0) {
        // A delivery without memory is refused like any other; the entry never throws.
        try {
            if (type == StreamType::Movie && !player->DeliverMovie(stream->clip, data, size)) {
                return 0;
            }
            if (type == StreamType::Other && !player->DeliverImage(stream->clip, stream->url.c_str(), data, size)) {
                return 0;
            }
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    table->held.push_back(SwfHeldURLBuffer{data, streamId});
    stream->closeStatus = 200;
    return type == StreamType::Other ? 2 : 1;
}

int SwfOpenClipStream(PlatformPlayer* player, const char* url, uint32_t clip, uint32_t flags) {
    uint16_t streamId = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        SwfURLStreamTable* table = TableOf(player);
        uint16_t last = table != nullptr ? table->lastId : 0;
        // The next id no open stream uses (ids of ended streams come round again).
        for (int tries = 0; tries < 65536; ++tries) {
            last = uint16_t(last + 1 == 0 ? 1 : last + 1);
            const SwfURLStream* found = table != nullptr ? table->Find(last) : nullptr;
            if (found == nullptr || !found->open) {
                streamId = last;
                break;
            }
        }
        if (streamId == 0) {
            return 0;
        }
    }
    SwfURLStream* stream = CreatePlatformURLStream(player, streamId, url, clip, SwfTestTargetPresent, flags);
    if (stream == nullptr) {
        return 0;
    }
    FI_URLStreamInfo info{};
    {
        std::lock_guard<std::mutex> hold(g_lock);
        player->urlStreams->lastId = streamId;
        info = RequestInfo(*stream, url, "_level0");
    }
    // The host may deliver at once, from inside this call.
    if (PC_SI_OpenURLStream(player, &info, streamId) != 0) {
        return 1;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    SwfURLStreamTable* table = TableOf(player);
    if (table != nullptr) {
        for (auto it = table->streams.begin(); it != table->streams.end(); ++it) {
            if ((*it)->id == streamId && (*it)->open) {
                swf::Delete(*it);
                table->streams.erase(it);
                break;
            }
        }
    }
    return 0;
}

int FI_URLStreamClosed(PC_Object* handle, uint16_t streamId, int mode, uint32_t status) {
    PlatformPlayer* player = Alive(handle);
    if (player == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    SwfURLStreamTable* table = TableOf(player);
    if (table == nullptr) {
        return 0;
    }
    for (auto it = table->streams.begin(); it != table->streams.end(); ++it) {
        SwfURLStream* stream = *it;
        if (stream->id != streamId) {
            continue;
        }
        stream->open = false;
        stream->closeStatus = long(status);
        if (mode != 1) {
            // Destroyed: the id names no stream any more. Buffers it
            // delivered stay held until their target or the instance goes.
            swf::Delete(stream);
            table->streams.erase(it);
        }
        return 1;
    }
    return 0;
}

int SwfTest_OpenURLStream(PC_Object* handle, const char* url, uint16_t streamId, int target) {
    PlatformPlayer* player = Alive(handle);
    if (player == nullptr) {
        return -1;
    }
    SwfURLStream* stream = CreatePlatformURLStream(player, streamId, url, 0, target, 0);
    if (stream == nullptr) {
        return 0;
    }
    FI_URLStreamInfo info{};
    {
        std::lock_guard<std::mutex> hold(g_lock);
        info = RequestInfo(*stream, url, target != SwfTestTargetGone ? "_level0" : nullptr);
    }
    return PC_SI_OpenURLStream(player, &info, streamId);
}

void SwfTest_RemoveURLStreamTarget(PC_Object* handle, uint16_t streamId) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    if (player == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        SwfURLStreamTable* table = TableOf(player);
        SwfURLStream* stream = table != nullptr ? table->Find(streamId) : nullptr;
        if (stream != nullptr) {
            stream->target = SwfTestTargetGone;
        }
    }
    GiveBack(player, false, streamId);
}

bool SwfTest_IsURLStreamOpen(PC_Object* handle, uint16_t streamId) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    SwfURLStreamTable* table = TableOf(player);
    const SwfURLStream* stream = table != nullptr ? table->Find(streamId) : nullptr;
    return stream != nullptr && stream->open;
}

long SwfTest_URLStreamCloseStatus(PC_Object* handle, uint16_t streamId) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    SwfURLStreamTable* table = TableOf(player);
    const SwfURLStream* stream = table != nullptr ? table->Find(streamId) : nullptr;
    return stream != nullptr ? stream->closeStatus : -1;
}

std::size_t SwfTest_HeldURLBuffers(PC_Object* handle) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    SwfURLStreamTable* table = TableOf(player);
    return table != nullptr ? table->held.size() : 0;
}
