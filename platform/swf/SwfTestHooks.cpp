/*
 * Lets a test look up clips, capture traces, inject errors and list script members. The sink and
 * the table of pending errors are process-wide and guarded by g_hookLock: the test's side fills
 * them and the core's side picks them up through SwfTest_ApplyTraceSink and
 * SwfTest_ReportInjectedError.
 */
#include "platform/swf/SwfTestHooks.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/script/ScriptObject.h"

namespace {

std::mutex g_hookLock;
void (*g_sink)(void*, const char*) = nullptr;
void* g_sinkUser = nullptr;

struct Pending {
    PlatformPlayer* player;
    int error;
};
constexpr int MaxPending = 16;
// A slot with a null player is free.
Pending g_pending[MaxPending] = {};
std::atomic<int> g_pendingCount{0};  // the play step's check stays lock-free

// The name must match in length and in every byte, case included; objects without a thread are
// passed over, and the first match wins.
ScriptThread* Child(ScriptThread* parent, const char* name, std::size_t length) {
    for (SObject* object : parent->DisplayList()) {
        if (object->thread != nullptr && object->name.size() == length &&
            std::memcmp(object->name.data(), name, length) == 0) {
            return object->thread;
        }
    }
    return nullptr;
}

}  // namespace

ScriptThread* SwfTest_FindClip(PC_Object* handle, const char* path) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    ScriptThread* clip = player != nullptr ? player->Root() : nullptr;
    if (clip == nullptr || path == nullptr) return nullptr;
    // The prefix counts only as a whole segment, so a clip named "_rootling" is still looked up as
    // a child.
    if (std::strncmp(path, "_root", 5) == 0 && (path[5] == 0 || path[5] == '.' || path[5] == '/')) path += 5;
    while (*path != 0 && clip != nullptr) {
        while (*path == '.' || *path == '/') ++path;
        const char* end = path;
        while (*end != 0 && *end != '.' && *end != '/') ++end;
        // An empty segment, as after a trailing separator, keeps the current clip. A missing child
        // makes clip null, which ends the loop.
        if (end != path) clip = Child(clip, path, std::size_t(end - path));
        path = end;
    }
    return clip;
}

void SwfTest_SetTraceSink(void (*sink)(void*, const char*), void* user) {
    std::lock_guard<std::mutex> hold(g_hookLock);
    g_sink = sink;
    g_sinkUser = user;
}

void SwfTest_ApplyTraceSink(PlatformPlayer* player) {
    std::lock_guard<std::mutex> hold(g_hookLock);
    // Sink and user pointer are read under one lock, so they belong to the same
    // SwfTest_SetTraceSink call.
    if (g_sink != nullptr) player->Script().SetTraceSink(g_sink, g_sinkUser);
}

void SwfTest_InjectError(PC_Object* handle, int error) {
    PlatformPlayer* player = handle != nullptr ? handle->player : nullptr;
    if (player == nullptr) return;
    std::lock_guard<std::mutex> hold(g_hookLock);
    for (Pending& p : g_pending) {
        if (p.player == nullptr || p.player == player) {
            // Overwriting the player's own entry leaves the count alone. If other players hold all
            // 16 slots, the error is dropped.
            if (p.player == nullptr) ++g_pendingCount;
            p = Pending{player, error};
            return;
        }
    }
}

void SwfTest_ReportInjectedError(PlatformPlayer* player) {
    // With nothing pending this costs one atomic load; the table itself is read only under the
    // lock.
    if (g_pendingCount.load(std::memory_order_relaxed) == 0) return;
    int error = 0;
    {
        std::lock_guard<std::mutex> hold(g_hookLock);
        for (Pending& p : g_pending) {
            if (p.player == player) {
                error = p.error;
                p = Pending{};
                --g_pendingCount;
                break;
            }
        }
    }
    // Called after the lock is released, because g_hookLock is not recursive and code run by Fail
    // could come back to these hooks.
    if (error != 0) player->Fail(error);
}

std::vector<std::string> SwfTest_ListMembers(const void* object) {
    std::vector<std::string> names;
    if (object == nullptr) return names;
    // The void pointer must be a ScriptObject, as nothing here can check it. Names are copied, so
    // the result outlives the object.
    const auto* o = static_cast<const swf::script::ScriptObject*>(object);
    names.reserve(o->members.size());
    for (const swf::script::Member& member : o->members) names.emplace_back(member.name.data(), member.name.size());
    return names;
}
