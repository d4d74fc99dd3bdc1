#pragma once
// A timeline: the root movie's or a sprite instance's. It reads its tags
// frame by frame, keeps its display list sorted by depth, and stops at a tag
// while the host still loads resources this timeline asked for.
//
// What a frame's tags place under the list's last depth waits in a tree and
// joins the list in one merge when the frame ends (or as soon as anyone reads
// the list): a frame's placements cost n log n in any depth order, not
// placements x list size. What a frame's tags remove goes at once (its unload
// handler queues then) and leaves a hole that keeps its depth in the list;
// the merge closes the holes in one pass. Every reader sees the whole list,
// sorted, without holes.
#include <cstddef>
#include <cstdint>
#include <set>

#include "platform/swf/SObject.h"
#include "platform/swf/SwfMemory.h"

class PlatformPlayer;
namespace swf::script {
class ScriptObject;
}

class ScriptThread {
public:
    enum class Step { Frame, Waiting, Idle, Error };

    ScriptThread(PlatformPlayer* player, SObject* owner, const uint8_t* tags, std::size_t size,
                 std::size_t fileOffset, int nesting, uint32_t serial);
    ~ScriptThread();

    // Plays one frame: the tags up to the next show-frame. Loops to frame 1,
    // rebuilding the display list, after the last frame of a timeline that has
    // more than one.
    Step Advance();

    PlatformPlayer* Player() const { return player_; }
    SObject* Owner() const { return owner_; }
    int Frame() const { return frame_; }  // frames shown since the last (re)start, 0 before the first
    int Nesting() const { return nesting_; }
    uint32_t Serial() const { return serial_; }
    const swf::Vector<SObject*>& DisplayList() const {
        Merge();
        return list_;
    }
    // The label given to the frame shown last, or null.
    const char* FrameLabel() const { return label_.empty() ? nullptr : label_.c_str(); }

    // Moves to frame (from 1) as a goto does: back means a restart; the
    // frames passed over queue no actions, the target frame's do.
    void Seek(int frame);
    // Tag headers read since the timeline was made: what a goto walked is
    // charged to the script's budget.
    uint64_t TagsRead() const { return tagsRead_; }

    uint64_t stamp = 0;
    ScriptThread* parent = nullptr;  // the timeline whose list holds the owner
    bool playing = true;
    bool damaged = false;  // met bad data: not read again until new content replaces it
    bool loadSent = false;           // onLoad has had its turn             // false after stop(): the timeline does not advance
    int totalFrames = 1;
    swf::script::ScriptObject* script = nullptr;  // counted; made on first use  // the play step that placed this timeline (it does not advance again in that step)
    uint32_t movie = 0;        // whose characters the tags name: 0 the main movie
    uint32_t ownedMovie = 0;   // a movie loaded into this timeline, released with its content
    void* movieElement = nullptr;
    void* hiddenElement = nullptr;
    int64_t hiddenName = -1;  // the hidden element's name is "Vesk" and this number
    bool ownsDeviceSound = false;      // a sound tag of this timeline defined a device sound
    int32_t soundMarks[2] = {-1, -1};  // the frame and the loop count of the sound it started; -1 when stopped

    struct PendingFont {
        uint16_t id;
        void* font;
        uint16_t code;
        const char* displayName;  // inside the movie, or null
        bool bold, italic;
    };
    swf::Vector<PendingFont>& PendingFonts() { return pendingFonts_; }

    // The frame (from 1) that carries the label, or 0.
    int FrameOfLabel(const char* label, std::size_t length) const;

    // Display list edits (used by the tags and by the player).
    SObject* Find(uint16_t depth) const;
    // A script's placement: in the list at once. The depth is free.
    void Place(SObject* object) {
        Insert(object);
        Merge();
    }
    // A script's removal: out of the list at once.
    void Remove(uint16_t depth) {
        Unplace(depth);
        Merge();
    }
    void Clear();
    // What the tags placed goes; clips attached by scripts stay (a restart).
    void ClearPlaced();
    // New content (a loaded movie's tags, or none): everything placed goes,
    // fonts still loading are released, and play starts again at frame 1.
    // The timeline's object, name and place stay.
    void Replace(const uint8_t* tags, std::size_t size, std::size_t fileOffset, uint32_t newMovie, int frames);

private:
    // A hole in list_ is no object: an odd value that carries the depth of
    // the object that went (objects are aligned, their addresses even).
    static SObject* Hole(uint16_t depth) { return reinterpret_cast<SObject*>((uintptr_t(depth) << 1) | 1); }
    static bool IsHole(const SObject* entry) { return (reinterpret_cast<uintptr_t>(entry) & 1) != 0; }
    static uint16_t DepthOf(const SObject* entry) {
        return IsHole(entry) ? uint16_t(reinterpret_cast<uintptr_t>(entry) >> 1) : entry->depth;
    }
    static_assert(alignof(SObject) > 1);
    struct ByDepth {
        using is_transparent = void;
        bool operator()(const SObject* a, const SObject* b) const { return DepthOf(a) < DepthOf(b); }
        bool operator()(const SObject* a, uint16_t d) const { return DepthOf(a) < d; }
        bool operator()(uint16_t d, const SObject* b) const { return d < DepthOf(b); }
    };
    using Pending = std::set<SObject*, ByDepth, swf::Allocator<SObject*>>;

    Step Play();
    bool DoTag(uint16_t code, const uint8_t* body, std::size_t length, std::size_t fileOffset);
    bool PlaceObject2(const uint8_t* body, std::size_t length);
    bool StartSound(const uint8_t* body, std::size_t length);
    // Adds object at its depth: appended when it lies above the list's last,
    // else into pending_. Frees it and throws when the heap cannot hold it.
    void Insert(SObject* object);
    // The object at depth goes (freed now) and leaves a hole in list_, or
    // leaves pending_.
    void Unplace(uint16_t depth);
    // Closes list_'s holes, then merges pending_ into it. Allocates nothing:
    // Insert keeps room for it.
    void Merge() const;

    PlatformPlayer* player_;
    SObject* owner_;
    const uint8_t* tags_;
    std::size_t size_;
    std::size_t fileOffset_;
    std::size_t pos_ = 0;
    int nesting_;
    uint32_t serial_;
    int frame_ = 0;
    int framesSeen_ = 0;  // show-frames met since the first start
    mutable uint64_t tagsRead_ = 0;  // label searches count too
    bool quiet_ = false;  // seeking: action blocks are not queued
    bool seeking_ = false;  // a goto runs: the end of the tags does not loop
    // Sorted by depth, holes included; list_'s objects and pending_ hold
    // different depths (a hole's may be in pending_), list_ room for both.
    mutable swf::Vector<SObject*> list_;
    mutable Pending pending_;
    mutable std::size_t holes_ = 0;
    swf::String label_;
    swf::String pendingLabel_;
    swf::Vector<PendingFont> pendingFonts_;
};
