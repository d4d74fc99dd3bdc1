/*
 * Plays a stream of SWF tags one frame at a time and keeps the objects those tags place in depth
 * order. Play reads a header, hands the body to DoTag and returns at a show-frame tag; Advance
 * then merges the frame's edits into the display list. Insert and Unplace leave that list in a
 * deferred state, split between list_, its holes and pending_, which Merge settles before entries
 * are walked directly. Placing a sprite creates a child timeline that plays its first frame inside
 * the parent's tag. Seek reuses Advance, with quiet_ and seeking_ changing how tags and the end of
 * the stream are treated.
 */
#include "platform/swf/ScriptThread.h"

#include <algorithm>
#include <cstring>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/SwfReader.h"

namespace {

// The resource definitions read even while the host is still loading.
bool ReadWhileWaiting(uint16_t code) { return code == 248 || (code >= 250 && code <= 254); }

}  // namespace

// Only the pointer to the tags is kept, so the bytes must stay valid until Replace supplies others
// or the thread goes.
ScriptThread::ScriptThread(PlatformPlayer* player, SObject* owner, const uint8_t* tags, std::size_t size,
                           std::size_t fileOffset, int nesting, uint32_t serial)
    : player_(player),
      owner_(owner),
      tags_(tags),
      size_(size),
      fileOffset_(fileOffset),
      nesting_(nesting),
      serial_(serial),
      list_(swf::Allocator<SObject*>(player->Context())),
      pending_(ByDepth{}, swf::Allocator<SObject*>(player->Context())),
      label_(swf::Allocator<char>(player->Context())),
      pendingLabel_(swf::Allocator<char>(player->Context())),
      pendingFonts_(swf::Allocator<PendingFont>(player->Context())) {}

// The owned movie goes last: placed objects point at its characters and child timelines read its
// sprites' tags, so Clear has to come first. script is nulled before ClipGone, so code reached
// from that call no longer finds the object through this thread.
ScriptThread::~ScriptThread() {
    player_->soundMixer.RemoveThread(this);
    Clear();
    if (script != nullptr) {
        swf::script::ScriptObject* object = script;
        script = nullptr;
        player_->ClipGone(object);
    }
    PC_Object* handle = player_->Handle();
    if (movieElement != nullptr) {
        PC_SI_UnregisterMovieElement(handle, movieElement);
    }
    if (hiddenElement != nullptr) {
        PC_SI_UnregisterHiddenMovieElement(handle, hiddenElement, true);
    }
    player_->ClipDestroyed(this);
    player_->ForgetThread(this);
    for (const PendingFont& pending : pendingFonts_) {
        PC_SI_ReleaseFont(handle, pending.font);
    }
    if (ownedMovie != 0) {
        player_->ReleaseMovie(ownedMovie);
    }
}

void ScriptThread::Replace(const uint8_t* tags, std::size_t size, std::size_t fileOffset, uint32_t newMovie,
                           int frames) {
    // Unlike the ClearPlaced of a restart, this also frees clips that scripts attached.
    Clear();
    for (const PendingFont& pending : pendingFonts_) {
        PC_SI_ReleaseFont(player_->Handle(), pending.font);
    }
    pendingFonts_.clear();
    const uint32_t old = ownedMovie;
    tags_ = tags;
    size_ = size;
    fileOffset_ = fileOffset;
    pos_ = 0;
    frame_ = 0;
    framesSeen_ = 0;
    label_.clear();
    pendingLabel_.clear();
    movie = newMovie;
    ownedMovie = newMovie;
    // At least 1, because Seek clamps its target to this value and frames count from 1.
    totalFrames = frames < 1 ? 1 : frames;
    playing = true;
    damaged = false;
    // The old movie is released only now that nothing placed refers to it and the tags are
    // switched. Loading the same movie id again must not release it, as it is still the current
    // one.
    if (old != 0 && old != newMovie) {
        player_->ReleaseMovie(old);
    }
}

// The merge follows whatever Play returned, so a frame cut short by waiting or bad data also
// leaves a settled list.
ScriptThread::Step ScriptThread::Advance() {
    const Step step = Play();
    Merge();
    return step;
}

// pos_ moves past a tag only after DoTag accepted it. A call that returns Waiting therefore leaves
// pos_ on the tag it could not play, and the next call reads that same tag again.
ScriptThread::Step ScriptThread::Play() {
    bool restarted = false;
    std::size_t frameStart = pos_;
    for (;;) {
        bool end = pos_ >= size_;
        uint16_t code = 0;
        std::size_t length = 0, header = 0;
        if (!end) {
            ++tagsRead_;
            swf::SwfReader r(tags_ + pos_, size_ - pos_);
            const uint16_t word = r.U16();
            code = uint16_t(word >> 6);
            length = word & 63;
            // The low 6 bits hold the length and the upper 10 the code; 63 means a 32-bit length
            // follows. A word of 0x06BF gives code 26 and length bits 63, so the header takes 6
            // bytes instead of 2.
            if (length == 63) {
                length = r.U32();
            }
            header = r.Position();
            // The body must fit in what is left, which keeps pos_ from ever passing size_ and lets
            // the tag handlers take length as given.
            if (!r.Ok() || length > r.Remaining()) {
                return Step::Error;
            }
            if (!ReadWhileWaiting(code)) {
                if (PC_SI_IsWaitingForVeskResources(player_->Handle(), this)) {
                    return Step::Waiting;
                }
                // The host has finished by now, so the fonts are completed before the first tag
                // that might use them.
                if (!pendingFonts_.empty()) {
                    player_->CompletePendingFonts(this);
                }
            }
            end = code == 0;
        }
        if (end) {
            // pos_ stays on the end, so the next call starts with frameStart equal to pos_ and
            // goes on to the loop or to Idle instead of counting this frame twice.
            if (pos_ != frameStart) {
                // Content after the last show-frame still makes a frame.
                ++frame_;
                framesSeen_ = std::max(framesSeen_, frame_);
                label_ = pendingLabel_;
                pendingLabel_.clear();
                return Step::Frame;
            }
            // A timeline with a single frame stays idle and keeps its objects. Otherwise play
            // wraps and goes on to the first show-frame within this same call; restarted allows
            // one wrap per call.
            if (framesSeen_ > 1 && !restarted && !seeking_) {
                ClearPlaced();
                pos_ = 0;
                frame_ = 0;
                frameStart = 0;
                restarted = true;
                continue;
            }
            return Step::Idle;
        }
        const uint8_t* body = tags_ + pos_ + header;
        if (!DoTag(code, body, length, fileOffset_ + pos_ + header)) {
            return Step::Error;
        }
        pos_ += header + length;
        // Handling a tag can stop the player, for instance through a damaged child timeline, so
        // this is checked before the next tag is read.
        if (player_->stopped) {
            return Step::Error;
        }
        if (code == 1) {
            ++frame_;
            framesSeen_ = std::max(framesSeen_, frame_);
            // A label shows only together with its frame. A frame without one copies an empty
            // string here, which makes FrameLabel return null.
            label_ = pendingLabel_;
            pendingLabel_.clear();
            return Step::Frame;
        }
    }
}

// False means the tag's data is bad and ends the step with Error. Tags that are merely ignored
// return true, so play goes on behind them.
bool ScriptThread::DoTag(uint16_t code, const uint8_t* body, std::size_t length, std::size_t fileOffset) {
    switch (code) {
        case 1:  // show frame
            return true;
        case 12:
            if (!quiet_) {
                player_->QueueActions(this, body, length);
            }
            return true;
        case 15:
            return quiet_ || StartSound(body, length);
        case 26:
            return PlaceObject2(body, length);
        case 28: {
            swf::SwfReader r(body, length);
            const uint16_t depth = r.U16();
            if (!r.Ok()) {
                return false;
            }
            // A depth with nothing on it is no error; Unplace then does nothing.
            Unplace(depth);
            return true;
        }
        case 43: {
            swf::SwfReader r(body, length);
            std::size_t n = 0;
            const char* text = r.String(&n);
            if (!r.Ok()) {
                return false;
            }
            pendingLabel_.assign(text, n);
            return true;
        }
        default:
            // Definitions belong to a movie's own timeline (the root's, or a
            // clip's that a movie was loaded into); inside a sprite they are
            // not allowed.
            if (owner_ != nullptr && ownedMovie == 0) {
                return true;
            }
            return player_->DefineTag(code, body, length, fileOffset, this);
    }
}

// StartSound: the sound's id and its sound info (flags, then the in and out
// points, the loop count and the envelope as the flags say).
bool ScriptThread::StartSound(const uint8_t* body, std::size_t length) {
    swf::SwfReader r(body, length);
    const uint16_t id = r.U16();
    const uint8_t flags = r.U8();
    // The in and out points are not used, but must be read to reach the loop count behind them.
    if (flags & 0x01) {
        r.U32();
    }
    if (flags & 0x02) {
        r.U32();
    }
    const uint16_t loops = (flags & 0x04) ? r.U16() : 1;
    // A count byte, then 8 bytes for each envelope point: a count of 3 skips 24 bytes.
    if (flags & 0x08) {
        r.Skip(std::size_t(r.U8()) * 8);
    }
    if (!r.Ok()) {
        return false;
    }
    swf::Character* character = player_->FindCharacter(movie, id);
    if (character == nullptr || character->kind != swf::CharacterKind::Sound) {
        return true;
    }
    CDeviceSound* device = static_cast<swf::SoundCharacter*>(character)->device;
    if (device == nullptr) {
        return true;
    }
    CDeviceSoundMixer& mixer = player_->soundMixer;
    if (flags & 0x20) {  // stop
        // A stop for a sound that is not the active one leaves the active one playing.
        if (mixer.Active() == device) {
            mixer.StopActiveDeviceSound();
        }
        return true;
    }
    if ((flags & 0x10) && device->playing) {  // no second start
        return true;
    }
    // frame_ counts frames already shown, so the one being built is one further: a sound started
    // by the first frame's tags is marked 1.
    soundMarks[0] = frame_ + 1;
    soundMarks[1] = loops;
    mixer.AddSound(device, loops, this, 0);
    return true;
}

// The move and character flags choose the action. A character without move puts a new object at
// the depth, replacing one already there. Move without a character edits the object there, and
// both together change that object's character. Move on an empty depth places the character if one
// is given, else does nothing. Flags 0x06 thus place a character with a matrix, and 0x05 only
// gives the existing object a new matrix.
bool ScriptThread::PlaceObject2(const uint8_t* body, std::size_t length) {
    swf::SwfReader r(body, length);
    const uint8_t flags = r.U8();
    const uint16_t depth = r.U16();
    const bool move = (flags & 0x01) != 0;
    uint16_t id = 0;
    if (flags & 0x02) {
        id = r.U16();
    }
    swf::Matrix matrix;
    swf::CXForm cx;
    // The optional fields lie back to back, so each one flagged must be read for the next to start
    // at the right byte.
    if (flags & 0x04) {
        matrix = r.ReadMatrix();
    }
    if (flags & 0x08) {
        cx = r.ReadCXForm(true);
    }
    uint16_t ratio = 0;
    if (flags & 0x10) {
        ratio = r.U16();
    }
    const char* name = nullptr;
    std::size_t nameLength = 0;
    if (flags & 0x20) {
        name = r.String(&nameLength);
    }
    uint16_t clipDepth = 0;
    if (flags & 0x40) {
        clipDepth = r.U16();
    }
    // The whole tag is parsed before anything changes, so a truncated one leaves the display list
    // as it was.
    if (!r.Ok()) {
        return false;
    }
    // Clip actions (0x80) belong to the script stage.

    SObject* existing = Find(depth);
    swf::Character* character = nullptr;
    if (flags & 0x02) {
        character = player_->FindCharacter(movie, id);
        if (character == nullptr || character->kind == swf::CharacterKind::Font ||
            character->kind == swf::CharacterKind::Sound || character->kind == swf::CharacterKind::Gradient) {
            return true;  // unknown or unplaceable ids place nothing
        }
        // A new sprite plays its first frame at once and may place further sprites, so this limit
        // also ends the recursion of a sprite that places itself.
        if (character->kind == swf::CharacterKind::Sprite && nesting_ + 1 > PlatformPlayer::MaxNesting) {
            return true;
        }
    }
    SObject* object = existing;
    if (!move || existing == nullptr) {
        if (character == nullptr) {
            return true;
        }
        if (existing != nullptr) {
            Unplace(depth);
        }
        object = player_->NewObject();
        if (object == nullptr) {
            return true;
        }
        object->depth = depth;
        Insert(object);
    } else if (character != nullptr && character != object->character) {
        player_->ResetObject(object);  // drops the old character's timeline and renderer text
    }
    // A move that names the character already there skips both the reset and this block, so a
    // sprite's timeline runs on undisturbed.
    if (character != nullptr && object->character != character) {
        object->character = character;
        if (character->kind == swf::CharacterKind::Sprite) {
            const auto* sprite = static_cast<const swf::SpriteCharacter*>(character);
            object->thread = player_->NewThread(object, sprite->tags, sprite->size, sprite->fileOffset, nesting_ + 1);
            // These fields are set before Advance because the child's own tags need them: its
            // placements look up characters through movie.
            object->thread->stamp = player_->StepStamp();
            object->thread->parent = this;
            object->thread->movie = movie;
            object->thread->totalFrames = sprite->frameCount;
            if (object->thread->Advance() == Step::Error) {
                // The sprite's data, not this tag, is bad.
                player_->TimelineDamaged(object->thread);
                if (player_->stopped) {
                    return false;
                }
            }
        }
    }
    // Only the properties flagged in the tag are written here.
    if (flags & 0x04) {
        object->matrix = matrix;
    }
    if (flags & 0x08) {
        object->cxform = cx;
    }
    if (flags & 0x10) {
        object->ratio = ratio;
    }
    if (flags & 0x20) {
        object->name.assign(name, nameLength);
    }
    if (flags & 0x40) {
        object->clipDepth = clipDepth;
    }
    return true;
}

// Walks the headers from the start without playing anything or moving pos_. The count rises at
// each show-frame, so a label behind two of them gives 3, and the first match wins. Sprite
// definitions are stepped over whole, so labels inside them are not found.
int ScriptThread::FrameOfLabel(const char* label, std::size_t length) const {
    std::size_t pos = 0;
    int frame = 1;
    while (pos < size_) {
        ++tagsRead_;
        swf::SwfReader r(tags_ + pos, size_ - pos);
        const uint16_t word = r.U16();
        const uint16_t code = uint16_t(word >> 6);
        std::size_t tagLength = word & 63;
        if (tagLength == 63) {
            tagLength = r.U32();
        }
        if (!r.Ok() || tagLength > r.Remaining() || code == 0) {
            return 0;
        }
        if (code == 43) {
            swf::SwfReader t(tags_ + pos + r.Position(), tagLength);
            std::size_t n = 0;
            const char* text = t.String(&n);
            if (t.Ok() && n == length && std::memcmp(text, label, n) == 0) {
                return frame;
            }
        }
        if (code == 1) {
            ++frame;
        }
        pos += r.Position() + tagLength;
    }
    return 0;
}

// Going back replays from the start, since the display list results from all the tags before a
// frame. From frame 5 to 2, frame 1 plays quietly and frame 2 normally. A goto to the current
// frame does nothing, so its actions are not queued again.
void ScriptThread::Seek(int target) {
    if (target < 1) {
        target = 1;
    }
    if (target > totalFrames) {
        target = totalFrames;
    }
    if (target == frame_) {
        return;
    }
    if (target < frame_) {
        ClearPlaced();
        pos_ = 0;
        frame_ = 0;
        label_.clear();
        pendingLabel_.clear();
    }
    // A goto past the frames the tags hold (the header may promise more)
    // stops at the last one: the timeline does not loop while seeking.
    struct Seeking {
        bool& flag;
        explicit Seeking(bool& f) : flag(f) { flag = true; }
        // A destructor, so that looping is allowed again even when a placement throws out of
        // Advance.
        ~Seeking() { flag = false; }
    } seeking(seeking_);
    while (frame_ < target) {
        // frame_ + 1 is the frame about to play; only the target itself is not quiet.
        quiet_ = frame_ + 1 < target;
        const int before = frame_;
        const Step step = Advance();
        quiet_ = false;
        // Waiting, idle or bad data ends the goto early, with frame_ short of the target.
        if (step != Step::Frame || frame_ == before) {
            break;
        }
    }
}

// The search may cross holes because ByDepth takes a hole's depth from its value and never
// dereferences it. A hole at this depth does not settle the matter: a newer object for the same
// depth may be in pending_.
SObject* ScriptThread::Find(uint16_t depth) const {
    auto it = std::lower_bound(list_.begin(), list_.end(), depth, ByDepth{});
    if (it != list_.end() && !IsHole(*it) && (*it)->depth == depth) {
        return *it;
    }
    if (!pending_.empty()) {
        auto p = pending_.find(depth);
        if (p != pending_.end()) {
            return *p;
        }
    }
    return nullptr;
}

void ScriptThread::Insert(SObject* object) {
    try {
        // Counts the waiting objects and holes too, so that the later resize in Merge fits the
        // capacity: 4 entries, 3 waiting and the new one need 8.
        const std::size_t needed = list_.size() + pending_.size() + 1;
        if (list_.capacity() < needed) {
            list_.reserve(std::max(needed, list_.capacity() * 2));  // doubling: linear growth
        }
        // With depths 1, 5 and 9 in the list, 12 is appended and 3 waits in pending_. A hole at
        // the end counts with its depth, so an object returning to that depth waits as well.
        if (list_.empty() || DepthOf(list_.back()) < object->depth) {
            list_.push_back(object);
        } else if (Find(object->depth) != nullptr || !pending_.insert(object).second) {
            // The depth is taken (callers free it first): placed before the
            // one there, as a sorted insert places it.
            Merge();
            list_.insert(std::lower_bound(list_.begin(), list_.end(), object->depth, ByDepth{}), object);
        }
    } catch (...) {
        player_->FreeObject(object);
        throw;
    }
}

void ScriptThread::Merge() const {
    // Holes have to go first, since the loop below reads depth straight from the entries.
    if (holes_ != 0) {
        list_.erase(std::remove_if(list_.begin(), list_.end(), IsHole), list_.end());
        holes_ = 0;
    }
    if (pending_.empty()) {
        return;
    }
    // Both runs sorted: merged from the back into the room Insert kept.
    std::size_t from = list_.size();
    list_.resize(from + pending_.size());
    std::size_t to = list_.size();
    // Depths 1, 5, 9 with 3, 7 waiting: 9 moves to the last slot, 7 goes before it, then 5 moves,
    // 3 follows, and 1 is already in place. The write position stays ahead of the unread entries,
    // so none is overwritten.
    for (auto p = pending_.end(); p != pending_.begin();) {
        --p;
        while (from > 0 && list_[from - 1]->depth > (*p)->depth) {
            list_[--to] = list_[--from];
        }
        list_[--to] = *p;
    }
    pending_.clear();
}

void ScriptThread::Unplace(uint16_t depth) {
    SObject* object = nullptr;
    auto it = std::lower_bound(list_.begin(), list_.end(), depth, ByDepth{});
    if (it != list_.end() && !IsHole(*it) && (*it)->depth == depth) {
        object = *it;
        *it = Hole(depth);  // the slot keeps its depth: the list stays sorted
        ++holes_;
    } else if (auto p = pending_.find(depth); p != pending_.end()) {
        object = *p;
        pending_.erase(p);
    }
    // The object has left the list or pending_ by now, so a lookup made while it is freed cannot
    // return it.
    if (object != nullptr) {
        player_->FreeObject(object);
    }
}

void ScriptThread::ClearPlaced() {
    // Needed before the pass below, which dereferences each entry and must also meet the objects
    // still in pending_.
    Merge();
    // One pass: the attached clips close up at the front in their order,
    // what the tags placed gathers behind them and is put in depth order...
    std::size_t kept = 0;
    // Entries before kept are attached clips, still in depth order; the swaps can disorder the
    // rest. With clips at 2 and 5 among placed 1, 3, 4, the result is 2, 5, 3, 4, 1. The sort
    // makes the tail 1, 3, 4, which is freed as 4, 3, 1.
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i]->attached) {
            std::swap(list_[kept++], list_[i]);
        }
    }
    std::sort(list_.begin() + std::ptrdiff_t(kept), list_.end(), ByDepth{});
    // ...and goes from the top depth down, the order its unload handlers
    // queue in. A free runs no script and reads no display list.
    while (list_.size() > kept) {
        SObject* object = list_.back();
        list_.pop_back();
        player_->FreeObject(object);
    }
}

// Frees from the top depth down, as ClearPlaced does, but spares nothing. Merging first keeps
// holes away from FreeObject and brings in the objects still waiting.
void ScriptThread::Clear() {
    Merge();
    while (!list_.empty()) {
        SObject* object = list_.back();
        list_.pop_back();
        player_->FreeObject(object);
    }
}
