#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SwfTestHooks.h"

#include <algorithm>
#include <cstring>

#include "platform/swf/ASValuePrivate.h"
#include "platform/swf/ExtendedEvents.h"
#include "platform/swf/PlatformBitBuffer.h"
#include "platform/swf/PlatformText.h"
#include "platform/swf/MovieHeader.h"
#include "platform/swf/script/ScriptObject.h"
#include "platform/swf/SICallouts.h"

namespace {

// More live display objects than this place nothing (sprites placing
// themselves would otherwise multiply without end).
constexpr uint32_t MaxObjects = 65536;

}  // namespace

PlatformPlayer::PlatformPlayer(PlatformGlobals* globals)
    : language(swf::Allocator<char>(globals->context)),
      url(swf::Allocator<char>(globals->context)),
      soundMixer(this, globals->context),
      soundMimeTypes(swf::Allocator<swf::String>(globals->context)),
      globals_(globals),
      dictionary_(globals->context),
      pendingLoads_(swf::Allocator<PendingLoad>(globals->context)),
      exports_(swf::Allocator<Export>(globals->context)),
      exported_(0, std::hash<uint64_t>(), std::equal_to<uint64_t>(), swf::Allocator<uint64_t>(globals->context)),
      input_(swf::Allocator<SwfInputEvent>(globals->context)),
      actions_(swf::Allocator<QueuedBlock>(globals->context)),
      script_(globals->context, this),
      unloads_(swf::Allocator<swf::script::ScriptValue>(globals->context)),
      pressed_(globals->context),
      hovered_(globals->context),
      focus_(globals->context),
      tweens_(std::less<VeskTweenObject*>(), swf::Allocator<VeskTweenObject*>(globals->context)),
      tweensByClip_(TweenByClip(), swf::Allocator<VeskTweenObject*>(globals->context)),
      liveThreads_(swf::Allocator<ScriptThread*>(globals->context)) {
    script_.Heap().SetNativeDestroyer(
        [](void* user, void* native) { static_cast<PlatformPlayer*>(user)->DestroyNative(native); }, this);
    SwfTest_ApplyTraceSink(this);
}

PlatformPlayer::~PlatformPlayer() {
    dying_ = true;
    // Nothing the movie started outlives it.
    soundMixer.PlayerStop();
    StopVibrate();
    ResetSoftKeys();
    // Holders the host still keeps let go of their values now.
    while (holders_ != nullptr) {
        ASValuePrivate* h = holders_;
        RemoveHolder(h);
        h->value = swf::script::ScriptValue(Context());
        h->core = nullptr;
    }
    actions_.clear();
    unloads_.clear();
    pendingLoads_.clear();
    pressed_ = swf::script::ScriptValue(Context());
    hovered_ = swf::script::ScriptValue(Context());
    focus_ = swf::script::ScriptValue(Context());
    // Listeners are script values: they go before the objects do.
    swf::Delete(events_);
    events_ = nullptr;
    if (root_ != nullptr) {
        swf::Delete(root_);
        root_ = nullptr;
    }
    // Every object goes now, whatever its count; natives once each.
    script_.Shutdown();
    // Their clips are gone, and with them the elements: only the records go.
    for (VeskTweenObject* tween : tweensByClip_) {
        DestroyTween(tween);
    }
    tweensByClip_.clear();
    tweens_.clear();
    swf::Delete(bitBuffer_);
    if (emptySprite_ != nullptr) {
        swf::Delete(emptySprite_);
    }
    dictionary_.ForEach([this](swf::Character* character) { FreeCharacter(character); });
    dictionary_.Clear();
    if (copy_ != nullptr) {
        swf::Free(copy_);
    }
}

int PlatformPlayer::SetMovie(const uint8_t* data, uint32_t length, bool copy, int streamValue) {
    if (length >= 4 && data[3] != 8) {
        Fail(10);
        return 0;
    }
    if (!swf::CheckMovieHeader(data, length)) {
        return 0;
    }
    const uint32_t declared = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                              uint32_t(data[7]) << 24;
    movieSize_ = std::min<std::size_t>(length, declared);
    movieCut_ = length < declared;
    streamValue_ = streamValue;
    if (copy) {
        copy_ = static_cast<uint8_t*>(swf::Allocate(Context(), movieSize_ + 1));
        std::memcpy(copy_, data, movieSize_);
        copy_[movieSize_] = 0;
        movie_ = copy_;
    } else {
        movie_ = data;
    }
    swf::MovieHeader header;
    if (!swf::ReadMovieHeader(movie_, movieSize_, header) || header.rate == 0) {
        Fail(3);
        return 0;
    }
    frame_ = header.frame;
    rate_ = header.rate;
    frameCount_ = header.frameCount;
    intervalMs_ = 256000u / rate_;
    PC_SI_UpdateFrameInterval(this, intervalMs_);
    root_ = NewThread(nullptr, movie_ + header.size, movieSize_ - header.size, header.size, 0);
    root_->totalFrames = std::max<int>(1, frameCount_);
    movieSet = true;
    return stopped ? 0 : 1;
}

bool PlatformPlayer::WaitingForFirstFrame() const { return root_ == nullptr || root_->Frame() == 0; }

void PlatformPlayer::Play(bool untimed, int maxFrames) {
    if (!movieSet) {
        return;
    }
    SwfTest_ReportInjectedError(this);
    if (!initialised) {
        initialised = true;
        script_.InitGlobals();
        // The main movie's capability numbers and version, before any of its scripts.
        SetCapabilityNumbers(true);
        SetVersion(root_);
    }
    script_.BeginStep();
    // Offers and intervals come before the frames, also in a step that plays none.
    if (WaitingForFirstFrame()) {
        input_.clear();  // nothing runs while frame 1 waits
    } else {
        RunInput();
        if (events_ != nullptr && !stopped) {
            events_->RunDelayed();
        }
        if (!stopped) {
            script_.RunIntervals(TimerMs());
        }
        RunUnloads();
    }
    const SI_CalloutTable* table = SI_GetCalloutTable();
    // The tick time is 32-bit milliseconds and wraps after 49.7 days: times
    // are compared by their difference, modulo 2^32.
    const uint32_t now = table != nullptr && table->SI_GetTickTime != nullptr ? table->SI_GetTickTime(Handle()) : 0;
    int frames = 1;
    if (!untimed) {
        if (!clockStarted_) {
            clockStarted_ = true;
            nextFrameTime_ = now;
        }
        const uint32_t late = now - nextFrameTime_;
        if (int32_t(late) < 0) {
            status_ = StatusNoFrameDue;
            return;
        }
        const uint32_t interval = std::max<uint32_t>(intervalMs_, 1);
        const uint32_t due = 1 + late / interval;
        frames = int(std::min<uint32_t>(due, uint32_t(std::max(maxFrames, 1))));
        nextFrameTime_ += due * interval;
    }
    for (int i = 0; i < frames && !stopped; ++i) {
        PlayFrame();
    }
}

void PlatformPlayer::PlayFrame() {
    ++stamp_;
    if (!pendingLoads_.empty()) {
        ApplyPendingLoads();
    }
    if (!root_->damaged) {
        const ScriptThread::Step step =
            root_->playing || root_->Frame() == 0 ? root_->Advance() : ScriptThread::Step::Idle;
        // Bad data; or the whole buffer is read and frame 1 never ended, so no
        // more data will come.
        if (step == ScriptThread::Step::Error ||
            (step == ScriptThread::Step::Idle && root_->Frame() == 0 && movieCut_)) {
            TimelineDamaged(root_);
        }
        firstFrameHeld_ = step == ScriptThread::Step::Waiting && root_->Frame() == 0;
        if (stopped) {
            return;
        }
    }
    status_ = StatusNormal;
    if (root_->Frame() == 0) {
        // Frame 1 is held back (its resources still load) or never came:
        // its blocks wait with it.
        return;
    }
    AdvanceChildren(root_);
    RunClipEvents("onLoad", true);
    RunClipEvents("onEnterFrame", false);
    RunQueuedActions();
    if (!startupSent_ && !stopped) {
        // After frame 1's actions, so the listeners they add hear it.
        startupSent_ = true;
        if ((Flags() & 0x50) == 0x50) {
            swf::Vector<char16_t> storage{swf::Allocator<char16_t>(Context())};
            const FI_Text text = TextForHost(this, "Startup", storage);
            if (SendExtendedEvent(1, &text) == 1) {
                events_->RunDelayed();
            }
        }
    }
    RunUnloads();
}

void PlatformPlayer::QueueActions(const ScriptThread* thread, const uint8_t* block, std::size_t size) {
    actions_.push_back(QueuedBlock{thread->Serial(),
                                   script_.Value(script_.ClipObject(const_cast<ScriptThread*>(thread))), block, size});
}

void PlatformPlayer::RunQueuedActions() {
    if (actions_.empty()) {
        return;
    }
    // A child placed by its parent queues its first frame before the parent's
    // later blocks: order by the timeline's place in the tree, walked depth
    // first from the root.
    swf::Vector<uint32_t> order{swf::Allocator<uint32_t>(Context())};
    swf::Vector<const ScriptThread*> walk{swf::Allocator<const ScriptThread*>(Context())};
    walk.push_back(root_);
    while (!walk.empty()) {
        const ScriptThread* t = walk.back();
        walk.pop_back();
        order.push_back(t->Serial());
        const swf::Vector<SObject*>& list = t->DisplayList();
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i]->thread != nullptr) {
                walk.push_back(list[i]->thread);
            }
        }
    }
    // A block's rank is its timeline's first place in the walk (past the end
    // for one no longer in the tree), found by binary search in (serial, place).
    swf::Vector<uint64_t> places{swf::Allocator<uint64_t>(Context())};
    places.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        places.push_back(uint64_t(order[i]) << 32 | i);
    }
    std::sort(places.begin(), places.end());
    for (QueuedBlock& q : actions_) {
        const auto it = std::lower_bound(places.begin(), places.end(), uint64_t(q.thread) << 32);
        q.rank = it != places.end() && uint32_t(*it >> 32) == q.thread ? std::size_t(*it & 0xFFFFFFFFu) : order.size();
    }
    std::stable_sort(actions_.begin(), actions_.end(),
                     [](const QueuedBlock& a, const QueuedBlock& b) { return a.rank < b.rank; });
    // Blocks point into the movie, which outlives every timeline.
    // Blocks a goto queues meanwhile run after these, in their order.
    for (std::size_t i = 0; i < actions_.size() && !stopped; ++i) {
        const swf::script::ScriptValue clip = actions_[i].clip;
        if (clip.AsObject()->clip != nullptr) {
            script_.Run(actions_[i].block, actions_[i].size, clip.AsObject());
        }
    }
    actions_.clear();
}

void PlatformPlayer::AdvanceChildren(ScriptThread* thread) {
    // Timelines may change their own lists only, so the parent's stays valid.
    const swf::Vector<SObject*>& list = thread->DisplayList();
    for (std::size_t i = 0; i < list.size() && !stopped; ++i) {
        ScriptThread* child = list[i]->thread;
        if (child == nullptr) {
            continue;
        }
        if (child->stamp != stamp_ && !child->damaged && (child->playing || child->Frame() == 0) &&
            child->Advance() == ScriptThread::Step::Error) {
            TimelineDamaged(child);
            if (stopped) {
                return;
            }
        }
        AdvanceChildren(child);
    }
}

uint16_t PlatformPlayer::Width() const {
    return root_ == nullptr ? 0 : uint16_t((int64_t(frame_.xMax) - frame_.xMin) / 20);
}

uint16_t PlatformPlayer::Height() const {
    return root_ == nullptr ? 0 : uint16_t((int64_t(frame_.yMax) - frame_.yMin) / 20);
}

int PlatformPlayer::InitRendering(uint32_t width, uint32_t height, uint32_t slabSize) {
    if (width > 0x7FFF || height > 0x7FFF) {
        return 0;
    }
    displayWidth_ = int(width);
    displayHeight_ = int(height);
    slabSize_ = slabSize;
    return 1;
}

bool PlatformPlayer::OwnsThread(const ScriptThread* clip) const {
    if (clip == nullptr || root_ == nullptr) {
        return false;
    }
    // Walk the tree: a pointer from outside is never followed unchecked.
    swf::Vector<const ScriptThread*> stack{swf::Allocator<const ScriptThread*>(Context())};
    stack.push_back(root_);
    while (!stack.empty()) {
        const ScriptThread* t = stack.back();
        stack.pop_back();
        if (t == clip) {
            return true;
        }
        for (const SObject* o : t->DisplayList()) {
            if (o->thread != nullptr) {
                stack.push_back(o->thread);
            }
        }
    }
    return false;
}

void PlatformPlayer::Fail(int error) { NotifyError(error); }

void PlatformPlayer::TimelineDamaged(ScriptThread* thread) {
    if (stopped) {
        return;
    }
    if (thread == root_ || thread->movie == 0) {
        // Not read again (its frame would replay up to the bad tag every
        // step); what it placed plays on.
        thread->damaged = true;
        rootDamaged_ = true;
    } else {
        Fail(3);  // a loaded movie's data
    }
}

swf::Character* PlatformPlayer::FindCharacter(uint32_t movie, uint16_t id) const {
    return dictionary_.Find(movie, id);
}

bool PlatformPlayer::AddCharacter(swf::Character* character) {
    character->movie = defining_;
    return dictionary_.Add(character);
}

void PlatformPlayer::FreeCharacter(swf::Character* character) {
    PC_Object* handle = Handle();
    switch (character->kind) {
        case swf::CharacterKind::Bitmap: {
            auto* bitmap = static_cast<swf::BitmapCharacter*>(character);
            if (bitmap->texture != nullptr) {
                PC_SI_ReleaseTexture(handle, bitmap->texture);
                bitmap->texture = nullptr;
                bitmap->textureBacked = false;
            }
            swf::Free(bitmap->pixels);
            bitmap->pixels = nullptr;
            break;
        }
        case swf::CharacterKind::Font: {
            auto* font = static_cast<swf::FontCharacter*>(character);
            if (font->descriptor != nullptr) {
                PC_SI_ReleaseFont(handle, font->descriptor);
            }
            break;
        }
        case swf::CharacterKind::Sound: {
            CDeviceSound* device = static_cast<swf::SoundCharacter*>(character)->device;
            if (device != nullptr) {
                if (soundMixer.Active() == device) {
                    soundMixer.StopActiveDeviceSound();
                }
                if (device->handle != nullptr) {
                    PC_SI_FreeCachedSound(this, device->handle);
                }
                soundMixer.FreeSound(device);
                swf::Delete(device);
            }
            break;
        }
        case swf::CharacterKind::Gradient: {
            auto* gradient = static_cast<swf::GradientCharacter*>(character);
            if (gradient->gradient != nullptr) {
                // Out of the render state first: a texture the host makes
                // later at the same address must not pass for applied.
                if (appliedTexture_ == gradient->gradient) {
                    appliedTexture_ = nullptr;
                    appliedTextureKnown_ = false;
                }
                PC_SI_DeleteGradient(handle, gradient->gradient);
            }
            break;
        }
        default:
            break;
    }
    swf::Delete(character);
}

bool PlatformPlayer::FirstExport(uint16_t id) { return exported_.insert(swf::CharacterDictionary::Key(defining_, id)).second; }

SObject* PlatformPlayer::NewObject() {
    if (liveObjects_ >= MaxObjects) {
        return nullptr;
    }
    SObject* object = swf::NewInPool<SObject>(Context(), globals_->objectPool, Context());
    ++liveObjects_;
    return object;
}

void PlatformPlayer::FreeObject(SObject* object) {
    ResetObject(object);
    if (object->script != nullptr) {
        swf::script::ScriptObject* script = object->script;
        object->script = nullptr;
        ClipGone(script);
    }
    swf::Delete(object);
    --liveObjects_;
}

void PlatformPlayer::ResetObject(SObject* object) {
    DeleteRendererText(object);
    if (object->thread != nullptr) {
        ScriptThread* thread = object->thread;
        object->thread = nullptr;
        swf::Delete(thread);
    }
}

void PlatformPlayer::DeleteRendererText(SObject* object) {
    if (object->rendererText != nullptr) {
        PC_SI_DeleteText(Handle(), object->rendererText);
        object->rendererText = nullptr;
        object->textHasBuffer = false;
    }
}

ScriptThread* PlatformPlayer::NewThread(SObject* owner, const uint8_t* tags, std::size_t size,
                                        std::size_t fileOffset, int nesting) {
    liveThreads_.reserve(liveThreads_.size() + 1);  // a thread made is always listed
    ScriptThread* thread = swf::NewInPool<ScriptThread>(Context(), globals_->scriptThreadPool, this, owner, tags, size,
                                                        fileOffset, nesting, ++threadSerial_);
    liveThreads_.push_back(thread);
    return thread;
}

bool PlatformPlayer::QueueInput(const SwfInputEvent& event) {
    if (input_.size() >= MaxQueuedInput) {
        return false;
    }
    input_.push_back(event);
    return true;
}

void PlatformPlayer::SetRenderStateColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    stateColor_[0] = r;
    stateColor_[1] = g;
    stateColor_[2] = b;
    stateColor_[3] = a;
}

void PlatformPlayer::SendColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    PC_SI_SetColor(Handle(), r, g, b, a);
    appliedColor_[0] = r;
    appliedColor_[1] = g;
    appliedColor_[2] = b;
    appliedColor_[3] = a;
    appliedColorKnown_ = true;
}

void PlatformPlayer::SetRenderStateTexture(void* texture) {
    if (texture != stateTexture_) {
        stateTexture_ = texture;
        textureDirty_ = true;
    }
}

void PlatformPlayer::ApplyRenderState() {
    PC_Object* handle = Handle();
    // Compared with what the renderer holds, not with the last state: a
    // shape may have sent its own colour since.
    if (!appliedColorKnown_ || std::memcmp(appliedColor_, stateColor_, 4) != 0) {
        SendColor(stateColor_[0], stateColor_[1], stateColor_[2], stateColor_[3]);
    }
    if (textureDirty_ || !appliedTextureKnown_ || appliedTexture_ != stateTexture_) {
        PC_SI_ApplyTexture(handle, stateTexture_, true, false);
        appliedTexture_ = stateTexture_;
        appliedTextureKnown_ = true;
        portTextured_ = stateTexture_ != nullptr;
        textureDirty_ = false;
    }
}
