#pragma once
// The headless host of the core: fills the call-out table with functions that
// log every call-out (name, arguments, floats %.6g, host objects numbered by
// creation, never an address), serve textures, fonts, sounds and gradients
// as loaded, loading for some steps or failed, keep the movie clock, count
// memory and can fail the Nth allocation. Tests, halctool and the benchmarks
// use it in place of the middleware. One host is active at a time.
//
// The host's own bookkeeping (its log, its objects, what it copies) is the
// caller's, not the movie's: a host made with an OwnWork runs every call-out
// and every trace line between enter() and leave(), so that a tool can put
// that work on its own memory. The core's blocks come from SI_VeskMalloc
// either way.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/swf/SICallouts.h"

namespace swf {

class RecordingHost {
public:
    // Both set or both null; leave() undoes the enter() before it on the
    // same thread.
    struct OwnWork {
        void (*enter)() = nullptr;
        void (*leave)() = nullptr;
    };

    RecordingHost() : RecordingHost(OwnWork{}) {}
    explicit RecordingHost(OwnWork ownWork);
    ~RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    static RecordingHost* Active();
    const SI_CalloutTable& Table() const { return table_; }

    // A core instance with this host as allocation context and host object.
    PC_Object* CreatePlayer(uint32_t flags = 0x511);

    // Settings.
    int loadSteps = 0;               // resources asked for stay loading this many Step()s
    std::set<std::string> failing;   // resource names that cannot be had
    bool recording = true;           // false: call-outs are only counted
    int64_t failAllocation = -1;     // this allocation (counted from 0) fails
    // PC_SI_IsVertexCacheCleanupRequired: the renderer flag is set when
    // cleanupRequired or rendererOver is, or when more texts than textBudget
    // (when not negative) are alive; the memory flag when cleanupRequired or
    // memoryOver is.
    bool cleanupRequired = false;
    bool rendererOver = false;
    bool memoryOver = false;
    int64_t textBudget = -1;
    int soundFailure = -3;           // PC_SI_CacheSound's answer for a failing name
    int openStreamAnswer = 1;        // PC_SI_OpenURLStream's answer
    std::vector<uint16_t> openedStreams;  // stream ids the core asked for, in order
    // The script bridge (RecordingBridge.cpp): what "get" answers by name (a
    // name not here answers 0), what "send" and "set" answer, and the records
    // each "DataProvider" serves.
    std::map<std::string, std::string> answers;
    int bridgeAnswer = 1;
    std::vector<std::string> providerRecords{"first", "second", "third"};
    int64_t liveNatives = 0;

    // The movie clock (microseconds) and the interval the core reported.
    uint64_t clockUs = 0;
    uint32_t intervalMs = 0;
    uint32_t timeMs = 0;             // SI_GetTime
    void Step();                     // loading resources move on one step

    // What the core did. The log keeps at most MaxLines lines until it is
    // cleared or taken: a movie that loops on a call-out would otherwise fill
    // memory within one step. Its last line then says so; calls still counts
    // every call.
    static constexpr std::size_t MaxLines = 100000;
    static constexpr const char* FullLine = "(log full: later call-outs counted, not recorded)";
    std::vector<std::string> lines;
    uint64_t calls = 0;
    // Whether a new line would be kept.
    bool Records() const { return recording && lines.size() < MaxLines; }
    // Keeps the line when Records(); the line that fills the log becomes FullLine.
    void Record(std::string line);
    std::vector<int> errors;         // core errors in order
    std::vector<uint8_t> fileBuffer; // the last PC_SI_CreateVeskFileBuffer
    std::vector<std::string> TakeLines();

    // Memory through SI_VeskMalloc / SI_VeskFree.
    uint64_t allocations = 0;
    int64_t liveBlocks = 0;
    int64_t liveBytes = 0;
    int64_t liveStackBlocks() const { return int64_t(stack_.size()); }
    int64_t LiveObjects() const;     // textures, fonts, caches, texts... not yet handed back
    int64_t LiveObjects(char kind) const;

    // The DefineFont3 body every served font carries: count codes from first
    // (by default 32-126), advance 20 x (400 + 50 x (code % 4)) units, ascent
    // 16000, descent 4000. At most 16,383 glyphs (16-bit offsets).
    static std::vector<uint8_t> MakeFontTag(uint16_t first = 32, uint16_t count = 127 - 32);
    uint16_t fontFirst = 32, fontCount = 127 - 32;  // the fonts served from now on

    // Internal: a host object and the log line under construction.
    struct Object {
        int id;
        char kind;  // t texture, f font, s sound, g gradient, v vertex cache, x text, b text buffer, p pool
        std::string name;
        int loading = 0;
        int status = 2;
        uint32_t clip = 0;  // serial of the timeline that asked for it
        int refs = 1;
        std::vector<uint8_t> tag;
        std::size_t poolSize = 0;
        std::vector<Object*> buffers;  // a text's buffers
    };
    Object* NewObject(char kind, const std::string& name, int loading = 0);
    Object* Find(const void* pointer) const;
    void Release(const void* pointer);
    bool Waiting(uint32_t clip) const;   // a resource asked for by that timeline is still loading
    void ReleaseBuffers(Object* text);   // the text buffers of a text
    void Loaded(Object* object);         // an object stops loading
    std::vector<void*> stack_;

private:
    SI_CalloutTable table_{};
    OwnWork ownWork_;
    // Installed in place of table_ under an OwnWork: each entry enters,
    // calls table_'s and leaves (null where table_'s is).
    SI_CalloutTable scoped_{};
    const SI_CalloutTable* previous_;
    RecordingHost* previousActive_;
    std::set<Object*> objects_;
    int loading_ = 0;  // objects still loading
    int nextId_ = 1;
};

}  // namespace swf
