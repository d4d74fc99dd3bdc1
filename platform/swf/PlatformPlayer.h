#pragma once
// One core instance: the movie, its dictionary and root timeline, the play
// clock, the render state and the state the entry functions guard with.
#include <cstddef>
#include <cstdint>
#include <climits>
#include <functional>
#include <set>
#include <unordered_set>

#include "platform/swf/CDeviceSoundMixer.h"
#include "platform/swf/CharacterDictionary.h"
#include "platform/swf/Characters.h"
#include "platform/swf/FI.h"
#include "platform/swf/ScriptThread.h"
#include "platform/swf/SwfMemory.h"
#include "platform/swf/script/ActionVM.h"

class PlatformPlayer;
class ExtendedEvents;
class PlatformBitBuffer;
struct VeskTweenObject;
struct SwfURLStreamTable;

// The per-instance globals; FI_CreatePlayer's handle lives inside.
struct PlatformGlobals {
    void* context = nullptr;  // the host's allocation context
    uint32_t flags = 0;
    PC_Object object{};
    void* scriptThreadPool = nullptr;
    void* objectPool = nullptr;
    // The platform layer's own state: set up at construction, torn down with the globals.
    bool platformInitialised = true;
    int32_t platformValue = 1;
    uint32_t platformFlags = 0;
    void* platformBuffers[6] = {};  // owned
    void InitPlatform() {
        if (!platformInitialised) {
            platformInitialised = true;
            for (void*& b : platformBuffers) {
                b = nullptr;
            }
        }
    }
    void DestroyPlatform() {
        if (platformInitialised) {
            platformInitialised = false;
            for (void*& b : platformBuffers) {
                swf::Free(b);
                b = nullptr;
            }
        }
    }
};

// A key or pointer offer waiting for the play step that delivers it.
struct SwfInputEvent {
    enum Kind : uint8_t { Key, BackKey, Mouse };
    Kind kind;
    int event;
    int code;  // key code, or the mouse button
    int x, y;
    bool typed;          // keys: the key types a character
    uint32_t character;  // the character it types
};

class PlatformPlayer {
public:
    // Status of the last play step. 7 while frame 1 is held back by loading
    // resources (the movie still loads), and for good once the main movie's
    // data is damaged.
    enum : int { StatusNormal = 0, StatusLoading = 7, StatusDataError = 7, StatusNoFrameDue = 8 };
    static constexpr int MaxNesting = 16;           // sprite timelines inside each other
    static constexpr std::size_t MaxFillVertices = 4096;
    static constexpr std::size_t MaxQueuedInput = 256;

    explicit PlatformPlayer(PlatformGlobals* globals);
    ~PlatformPlayer();
    PlatformPlayer(const PlatformPlayer&) = delete;
    PlatformPlayer& operator=(const PlatformPlayer&) = delete;

    static PC_Object* HandleOf(PlatformPlayer* player) {
        return player != nullptr && player->globals_ != nullptr ? &player->globals_->object : nullptr;
    }
    PC_Object* Handle() { return HandleOf(this); }
    void* Context() const { return globals_->context; }
    uint32_t Flags() const { return globals_->flags; }
    PlatformGlobals* Globals() const { return globals_; }

    // Guard state of the entry functions.
    int nesting = 0;
    bool destroyPending = false;
    bool stopped = false;
    bool beingDestroyed = false;
    bool movieSet = false;
    bool initialised = false;  // the first play step after the movie was set has run
    // A replaced bit buffer owes the screen a whole update; the next draw pays
    // it (this core has no blocking states that would hold it back).
    bool updatePending = false;
    int advanceIfInvisible = 0;
    int codePage = 0;
    uint32_t keyDownTime = 0, keyPressDuration = 0;
    int lastKeyCode = -1, lastKeyEvent = 0;
    int lastMouseX = 0, lastMouseY = 0;
    bool hasLastMouse = false;
    uint32_t edgeAntiAliasingMask = 0;
    // The drawing grid: quarter pixels per pixel. Text runs align their
    // characters to it: with s = grid / 2, x becomes (x + s) >> s << s
    // (4: whole pixels, to the nearest).
    uint8_t pixelGrid = 4;
    swf::Rect clipRect{};  // quarter pixels of the stage; drawing is cut to it unless it is empty
    swf::String language;
    swf::String url;             // the main movie's, as FI_SetSWFDataBuffer was given it
    bool movieComplete = false;  // the whole main movie is there (creation flags 0x2000000 and 0x20000000)
    FI_PlayerEventInfo eventInfo{};  // the running script's event (64 inside onEvent)

    // Platform fields (PlatformServices.cpp).
    uint32_t audioCapabilities = 0;  // bits 1, 2, 4, 8, 16, 0x8000
    CDeviceSoundMixer soundMixer;            // the device-sound type ids, the playing sound
    swf::Vector<swf::String> soundMimeTypes;  // as registered
    uint8_t focusRectColor[3] = {255, 255, 0};
    bool vibrating = false;
    uint32_t vibrationRequests = 0;
    bool softKeysSet = false;
    bool errorHappened = false;
    bool holdsCachedSounds = false;  // a device sound holds a host-cached sound
    bool decodingJpeg = false;       // a loaded image is being decoded
    bool jpegDecodeFailed = false;   // error 9 met while decoding: the decode runs once more
    SwfURLStreamTable* urlStreams = nullptr;  // made with the first stream (URLStreams.cpp)
    // Every sound character's cached middleware sound goes back to the host
    // (to be cached again when played); the mark is cleared.
    void FreeCachedSounds();
    // Only when vibrating, or when soft keys were set: the call-out, then the mark clears.
    void StopVibrate();
    void ResetSoftKeys();
    // fscommand2 commands that may be given empty arguments: only "setsoftkeys".
    static bool PlatformFSCommand2NullsOkay(const char* name);
    // Registers sound MIME types: type ids by name, audio capabilities by id.
    void SetupDeviceSound(int count, const char* const* mimeTypes, bool cached);
    static uint32_t DeviceSoundType(const char* mimeType);
    // 1 for kinds 1, 2, 4, 8, 16 and 0x8000, else 0.
    int SetAudioCapability(uint32_t kind, bool on);
    // An error the core met: ignored once stopped. While a JPEG image is
    // decoded, kind 1 counts as 9 and 9 only marks the failed decode;
    // otherwise kinds 1, 2, 3 and 8 stop the player; the rest is reported.
    void NotifyError(int kind);
    // fscommand: "launch" to PC_SI_Launch, the rest to PC_SI_DoFsCommand, then
    // PC_SI_DoFCFsCommand under creation flag 0x20000000. Answers 0.
    int PlatformFSCommand(const char* command, const char* argument);
    // The 32-bit display buffer FI_InitHardwareRendering attaches.
    PlatformBitBuffer* BitBuffer() const { return bitBuffer_; }
    // Replaces the display buffer; false for a size it cannot take.
    bool AttachBitBuffer(uint32_t width, uint32_t height);

    // The middleware's script objects (VeskBridge.cpp).
    ExtendedEvents* Events();  // made on first use
    ExtendedEvents* EventsIfAny() const { return events_; }
    // Hands the event to the extended-events object (made if needed); 0 without memory.
    int SendExtendedEvent(int count, const FI_Text* texts);
    // A missing member of the global ExtendedEvents object: enables and adds the event.
    swf::script::ScriptValue ExtendedEventMember(swf::script::ActionVM& vm, swf::script::ScriptObject* host,
                                                 const char* name);
    swf::script::ScriptValue VeskNative(swf::script::ActionVM& vm, swf::script::ScriptObject* function,
                                        const swf::script::ScriptValue& self, const swf::script::ScriptValue* args,
                                        std::size_t count);
    // System.capabilities as this port fills it.
    void SetCapabilities(swf::script::ActionVM& vm, swf::script::ScriptObject* capabilities);
    // The main movie's _cap numbers (all of them once the movie is initialised) and $version.
    void SetCapabilityNumbers(bool initialised);
    void SetVersion(ScriptThread* layer);
    // A timeline goes: tweens bound to it keep no element, and its looping
    // tweens end.
    void ClipDestroyed(ScriptThread* clip);
    // Takes a timeline that is being destroyed out of FindThread's list.
    void ForgetThread(ScriptThread* thread);
    // The next hidden element number ("Vesk" + number), process-wide.
    static uint32_t NextHiddenName();
    // A font registered under its display name (tag 251), or null.
    swf::FontCharacter* FindFontByName(const char* name) const;

    // Movie.
    int SetMovie(const uint8_t* data, uint32_t length, bool copy, int streamValue);
    void Play(bool untimed, int maxFrames);
    // The main movie's damaged data outweighs every other status; a step
    // with no frame due still answers that frame 1 is loading.
    int Status() const { return rootDamaged_ ? StatusDataError : firstFrameHeld_ ? StatusLoading : status_; }
    bool RootDamaged() const { return rootDamaged_; }
    bool WaitingForFirstFrame() const;
    void Draw();
    int InitRendering(uint32_t width, uint32_t height, uint32_t slabSize);
    uint16_t Width() const;
    uint16_t Height() const;
    const swf::RGBA& Background() const { return background_; }
    ScriptThread* Root() const { return root_; }
    uint32_t IntervalMs() const { return intervalMs_; }
    uint32_t ReservedValue() const { return reservedValue_; }
    int DisplayWidth() const { return displayWidth_; }
    int DisplayHeight() const { return displayHeight_; }
    // Whether clip names a timeline of this instance.
    bool OwnsThread(const ScriptThread* clip) const;

    // An error the core meets itself: goes through NotifyError, so it is
    // ignored once stopped, marks that an error happened, and 2 (no memory)
    // and 3 (bad data) stop the player.
    void Fail(int error);
    // A timeline met bad data. In the main movie (the root, its sprites and
    // clips) the movie's data is then in an error state: that timeline stays
    // where it is, everything else plays on, and every step answers 7. A
    // loaded movie's bad data is error 3.
    void TimelineDamaged(ScriptThread* thread);

    // Dictionary: one table of every movie's characters, by movie and id; the
    // one-argument forms are for the movie whose tags are being read. A look-up
    // or an addition costs log n whatever order a movie defines its ids in.
    swf::Character* FindCharacter(uint16_t id) const { return FindCharacter(defining_, id); }
    swf::Character* FindCharacter(uint32_t movie, uint16_t id) const;
    // Adds a new character of the defining movie; false (and the caller keeps
    // it) when the id is taken.
    bool AddCharacter(swf::Character* character);
    void FreeCharacter(swf::Character* character);
    // True (and the id kept) the first time the defining movie exports id.
    bool FirstExport(uint16_t id);

    // Movies loaded into clips (loadMovie, getURL with the load-target flag).
    // The stream's movie replaces the clip's content at the next play step;
    // the clip keeps its place, name and script object. Unloading empties it.
    // A movie's characters go with the content they made; its buffer stays
    // with the instance (functions it defined may still be called) and goes
    // back to the host when the instance dies.
    // Opens a stream for url into clip: 1 when the host took the request.
    // The flags go with the request: getURL2's (0x40 loads into a target).
    int LoadMovie(ScriptThread* clip, const char* url, uint32_t flags = 0x40);
    void UnloadMovie(ScriptThread* clip);
    // A stream delivered a movie (its header checked) for the clip of that
    // serial; false when MaxPendingLoads other clips wait for theirs.
    bool DeliverMovie(uint32_t clip, const uint8_t* data, std::size_t size);
    // A stream delivered other content for the clip: a JPEG image replaces
    // the clip's content at the next play step (named after the stream's URL);
    // other kinds of data show nothing. False as DeliverMovie.
    bool DeliverImage(uint32_t clip, const char* name, const uint8_t* data, std::size_t size);
    // The largest side of a loaded image, in pixels.
    static constexpr uint32_t MaxImageSide = 1024;
    // The timeline with that serial, or null when it is gone (every live
    // timeline is in the display tree: its object is placed before it is
    // made, and it goes with its object).
    ScriptThread* FindThread(uint32_t serial) const;
    // Timelines visited by searches of the display tree, since creation.
    std::size_t ThreadsWalked() const { return threadsWalked_; }
    // A timeline whose content came from a loaded movie lets go of it.
    void ReleaseMovie(uint32_t movie);

    // Display objects and timelines.
    SObject* NewObject();
    void FreeObject(SObject* object);
    // Frees what an object holds for its character (timeline, renderer text).
    void ResetObject(SObject* object);
    ScriptThread* NewThread(SObject* owner, const uint8_t* tags, std::size_t size, std::size_t fileOffset,
                            int nesting);
    uint64_t StepStamp() const { return stamp_; }

    // Tags the timelines hand over (false: the tag is bad data).
    bool DefineTag(uint16_t code, const uint8_t* body, std::size_t length, std::size_t fileOffset,
                   ScriptThread* thread);
    void CompletePendingFonts(ScriptThread* thread);

    // Scripts: a timeline hands over its action blocks as it plays them; they
    // run after every timeline of the frame has advanced, the root's first,
    // then each child's by depth below its parent.
    void QueueActions(const ScriptThread* thread, const uint8_t* block, std::size_t size);
    swf::script::ActionVM& Script() { return script_; }

    // Script support (ScriptSupport.cpp).
    int AskToKillScript() { return 1; }  // a script that runs too long is always stopped
    uint32_t TimerMs() const;            // the movie clock in milliseconds (getTimer)
    void GotoFrame(ScriptThread* thread, int frame, bool play);
    int LabelFrame(const ScriptThread* thread, const char* label, std::size_t length);  // 0: none
    swf::script::ScriptValue GetClipProperty(swf::script::ActionVM& vm, ScriptThread* thread, int property);
    void SetClipProperty(swf::script::ActionVM& vm, ScriptThread* thread, int property,
                         const swf::script::ScriptValue& value);
    // Numeric properties of a placed object; false when refused.
    bool SetObjectProperty(SObject* object, int property, double value);
    int FsCommand2(const swf::Vector<swf::String>& texts, swf::script::ScriptObject* timeline) {
        return FsCommand2(texts.data(), texts.size(), timeline);
    }
    // texts[0] names the command; textCount is at least 1.
    int FsCommand2(const swf::String* texts, std::size_t textCount, swf::script::ScriptObject* timeline);
    // "setinputtexttype": edit texts showing the variable get the restriction
    // bits; 1 when one matched.
    int SetInputRestriction(const char* variable, uint32_t bits);
    // A script's text of an edit text bound to a variable goes into that
    // variable too (on the text's own timeline, or along its path).
    void WriteTextVariable(const SObject* object, const swf::String& text);
    int DoNavigateToURL(const char* url, const char* target);
    void RegisterNativeClasses(swf::script::ScriptObject* target);
    swf::script::ScriptValue CallNativeMethod(swf::script::ActionVM& vm, swf::script::ScriptObject* method,
                                              const swf::script::ScriptValue& self,
                                              const swf::script::ScriptValue* args, std::size_t count);
    void ConstructNative(swf::script::ActionVM& vm, int classIndex, swf::script::ScriptObject* object,
                         const swf::script::ScriptValue* args, std::size_t count);
    ScriptThread* AttachClip(ScriptThread* parent, const char* symbol, const char* name, uint16_t depth);
    void RemoveClip(ScriptThread* thread);
    bool HitTest(const ScriptThread* thread, double x, double y) const;  // stage pixels
    bool ClipsOverlap(const ScriptThread* a, const ScriptThread* b) const;
    // A timeline or edit text lets go of its script object (onUnload runs later).
    void ClipGone(swf::script::ScriptObject* object);
    // FI_ value holders of this instance: reset when the instance goes.
    void AddHolder(ASValuePrivate* holder);
    void RemoveHolder(ASValuePrivate* holder);

    // Input offered between play steps.
    bool QueueInput(const SwfInputEvent& event);
    const swf::Vector<SwfInputEvent>& QueuedInput() const { return input_; }

    // Render state set through the entry functions and by the drawing.
    void SetRenderStateColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetRenderStateTexture(void* texture);
    void ApplyRenderState();

private:
    bool DefineShape(uint16_t code, const uint8_t* body, std::size_t length);
    bool DefineEditText(const uint8_t* body, std::size_t length);
    bool DefineSprite(const uint8_t* body, std::size_t length, std::size_t fileOffset);
    bool DefineTexture(const uint8_t* body, std::size_t length, ScriptThread* thread);
    bool DefineSound(const uint8_t* body, std::size_t length, ScriptThread* thread);
    bool DefineGradient(const uint8_t* body, std::size_t length, ScriptThread* thread);
    bool DefineLocalizedFont(uint16_t code, const uint8_t* body, std::size_t length, ScriptThread* thread);
    bool DefineFontByName(const uint8_t* body, std::size_t length, ScriptThread* thread);
    bool ExportAssets(const uint8_t* body, std::size_t length);
    void AcquireFont(uint16_t id, const char* name, uint16_t code, const char* displayName, bool bold, bool italic,
                     ScriptThread* thread);
    void DefineFontFromTag(uint16_t id, void* font, const char* displayName, bool bold, bool italic);
    void PlayFrame();
    void AdvanceChildren(ScriptThread* thread);
    void RunQueuedActions();
    void RunInput();
    void RunClipEvents(const char* handler, bool onlyNew);
    void RunUnloads();
    swf::script::ScriptObject* TopmostHandler(double x, double y);
    swf::Matrix WorldMatrix(const ScriptThread* thread) const;
    bool ContentBounds(const ScriptThread* thread, const swf::Matrix& world, double box[4], int depth) const;

    void DrawList(ScriptThread* thread, const swf::CXForm& parentCx, const swf::Matrix& parentWorld);
    void DrawObject(ScriptThread* owner, SObject* object, const swf::CXForm& cx, const swf::Matrix& world);
    void DrawShape(const swf::ShapeCharacter* shape, const swf::CXForm& cx, const swf::Matrix& world);
    // A triangle list (quarter pixels) in vertex caches of at most the slab size.
    void DrawTriangles(const swf::Vector<FI_Vertex>& triangles, bool textured);
    // Keyboard focus (KeyboardFocus.cpp). Tab: the next button clip in
    // drawing order, after the last the first; none when there is none.
    void MoveKeyboardFocus();
    bool IsButtonClip(const ScriptThread* thread);  // a clip with a press, release or roll handler
    ScriptThread* FocusedClip() const;              // null when none, or its timeline has gone
    // A clip has the focus and its "_focusrect" (else the main timeline's) is not false.
    bool FocusRectShown() const;
    // While shown: a frame in focusRectColor around the clip's content, on top.
    void DrawFocusRect();
    // The fill's triangles cut to the clip rectangle (world: the shape's
    // twips to the stage); false when none needs cutting.
    bool ClipTriangles(const swf::Vector<FI_Vertex>& triangles, const swf::Matrix& world,
                       swf::Vector<FI_Vertex>& out) const;
    // Whether the box (twips, world to the stage) lies wholly outside a
    // non-empty clip rectangle.
    bool OutsideClip(const swf::Rect& box, const swf::Matrix& world) const;
    void DrawEditText(SObject* object, const swf::EditTextCharacter* text, const swf::String& shown,
                      const swf::Matrix& world);
    // What an edit text on owner's list shows: its bound variable when that
    // is set, else the text a script gave the instance, else its definition's.
    swf::String EditTextShown(ScriptThread* owner, const SObject* object, const swf::EditTextCharacter* text);
    void CleanUpVertexCaches(SObject* locked);
    void DeleteRendererText(SObject* object);

    PlatformGlobals* globals_;
    const uint8_t* movie_ = nullptr;  // the caller's buffer or our copy
    uint8_t* copy_ = nullptr;
    std::size_t movieSize_ = 0;       // min(buffer, declared length)
    bool movieCut_ = false;           // the buffer ends before the declared length: all there is
    swf::Rect frame_;
    uint16_t rate_ = 0;
    uint16_t frameCount_ = 0;
    uint32_t intervalMs_ = 0;
    int streamValue_ = 0;
    uint32_t reservedValue_ = 0;
    swf::RGBA background_{0, 0, 0, 255};
    ScriptThread* root_ = nullptr;
    swf::CharacterDictionary dictionary_;
    struct Export {
        uint32_t movie;
        uint16_t id;
        const char* name;  // inside the movie
    };
    uint32_t defining_ = 0;  // the movie whose tags are being read
    struct PendingLoad {
        uint32_t clip;  // the target timeline's serial
        const uint8_t* data;
        std::size_t size;
        bool image;       // a JPEG image, else a movie
        swf::String name;  // an image's texture name
    };
    // At most one per clip (a later delivery replaces it) and MaxPendingLoads
    // in all until the next step applies them: a movie that loads itself
    // into many clips cannot multiply its loads frame by frame.
    static constexpr std::size_t MaxPendingLoads = 32;
    swf::Vector<PendingLoad> pendingLoads_;
    uint32_t movieSerial_ = 0;
    void ApplyPendingLoads();
    // The clip shows the image (ImageSprite): with pixel data, a bitmap of
    // them bound to the host texture of the image's name; without, nothing.
    void ShowImage(ScriptThread* clip, const PendingLoad& load);
    // Decodes a JPEG into RGBA rows; false (errors reported) when it fails twice.
    bool DecodeJpeg(const uint8_t* data, std::size_t size, swf::Vector<uint8_t>& rgba, uint32_t& width,
                    uint32_t& height);
    swf::Vector<Export> exports_;
    // (movie << 16 | id) of every entry of exports_: one look-up per exported
    // id, however many a movie exports.
    std::unordered_set<uint64_t, std::hash<uint64_t>, std::equal_to<uint64_t>, swf::Allocator<uint64_t>> exported_;
    swf::Vector<SwfInputEvent> input_;
    struct QueuedBlock {
        uint32_t thread;  // serial, for the order
        swf::script::ScriptValue clip;  // the timeline's object: a timeline removed since runs nothing
        const uint8_t* block;  // inside the movie
        std::size_t size;
        std::size_t rank = 0;
    };
    swf::Vector<QueuedBlock> actions_;
    swf::script::ActionVM script_;
    swf::Vector<swf::script::ScriptValue> unloads_;  // clip objects gone with an onUnload
    swf::script::ScriptValue pressed_;               // the clip the pointer went down on
    swf::script::ScriptValue hovered_;               // the clip under the pointer
    swf::script::ScriptValue focus_;                 // the clip with the keyboard focus
    int mouseX_ = INT32_MIN, mouseY_ = INT32_MIN;
    bool buttonDown_ = false;  // between a press and its release
    ASValuePrivate* holders_ = nullptr;              // a list through the holders
    bool dying_ = false;
    swf::SpriteCharacter* emptySprite_ = nullptr;  // what createEmptyMovieClip places
    int status_ = StatusNormal;
    bool rootDamaged_ = false;  // the main movie's data is in an error state (status 7)
    bool firstFrameHeld_ = false;  // the last step held frame 1 back for its resources
    bool clockStarted_ = false;
    uint32_t nextFrameTime_ = 0;  // tick time, wraps with it
    uint64_t stamp_ = 0;
    uint32_t threadSerial_ = 0;
    mutable std::size_t threadsWalked_ = 0;
    uint64_t textSerial_ = 0;
    uint32_t liveObjects_ = 0;

    ExtendedEvents* events_ = nullptr;
    // Tween records owned by script objects, by address (whether a native is
    // one) and by clip, then order of making (a clip's going ends its tweens
    // in that order; with every clip gone the set is in that order): a
    // native's or a clip's end costs log n, not the count of records.
    struct TweenByClip {
        using is_transparent = void;
        bool operator()(const VeskTweenObject* a, const VeskTweenObject* b) const;
        bool operator()(const VeskTweenObject* a, const ScriptThread* clip) const;
        bool operator()(const ScriptThread* clip, const VeskTweenObject* b) const;
    };
    std::set<VeskTweenObject*, std::less<VeskTweenObject*>, swf::Allocator<VeskTweenObject*>> tweens_;
    std::set<VeskTweenObject*, TweenByClip, swf::Allocator<VeskTweenObject*>> tweensByClip_;
    uint64_t tweenSerial_ = 0;
    // Every live timeline in order of serial (serials only grow): a
    // stream's delivery finds its clip without a walk of the display tree.
    swf::Vector<ScriptThread*> liveThreads_;
    bool startupSent_ = false;
    void DestroyNative(void* native);
    void DestroyTween(VeskTweenObject* tween);
    // Removes the host's looping tween of the record, once.
    void EndLoop(VeskTweenObject* tween);
    PlatformBitBuffer* bitBuffer_ = nullptr;

    // Rendering.
    int displayWidth_ = 0, displayHeight_ = 0;
    uint32_t slabSize_ = 54;
    uint8_t stateColor_[4] = {0, 0, 0, 0};
    void* stateTexture_ = nullptr;
    bool textureDirty_ = false;
    void* appliedTexture_ = nullptr;
    // False from the start of a frame while the port may hold a texture,
    // until a texture (or none) is sent.
    bool appliedTextureKnown_ = true;
    // Whether the last texture or gradient sent to the port was one: the port
    // keeps it from frame to frame, also over frames that draw nothing.
    bool portTextured_ = false;
    // The colour the renderer holds, whoever sent it (shapes send theirs
    // straight); unknown until the first is sent.
    uint8_t appliedColor_[4] = {0, 0, 0, 0};
    bool appliedColorKnown_ = false;
    void SendColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
};
