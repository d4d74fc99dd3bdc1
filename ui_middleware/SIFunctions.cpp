// The port's call-out rows: each finds its movie through the core handle's
// host object and works on that movie's player.
#include "ui_middleware/SIFunctions.h"

#include <cstring>
#include <new>

#include "platform/os/OSTime.h"
#include "ui_middleware/ASHelperPrivate.h"
#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/MovieElementPrivate.h"
#include "ui_middleware/NativeObject.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/PageMarker.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/ReturnStringWrapper.h"
#include "ui_middleware/SIHelper.h"
#include "ui_middleware/SharedSound.h"
#include "ui_middleware/SharedTexture.h"
#include "ui_middleware/SoundMixer.h"
#include "ui_middleware/Util.h"

namespace vesk {

// A native call's parameters: count values fixed at creation and the result.
struct ParametersHolder {
    // All slots exist from the start, so SI_SetParameter replaces entries and does not grow the
    // vector. With count 0 the vector stays empty and the native calls pass null in place of
    // begin().
    ParametersHolder(Player* owner, std::uint16_t count)
        : player(owner), result(owner), parameters(DefaultContainerInterface(owner)) {
        for (std::uint16_t i = 0; i < count; ++i) parameters.PushBack(ASValue(owner));
    }
    // Kept so that SI_SetParameter can build its values for the same player as the slots it
    // replaces.
    Player* player;
    ASValue result;
    // The size is the argument count handed to native code; since creation takes a 16-bit count,
    // the later casts back to 16 bits lose nothing.
    VeskGear::BaseSacVector<ASValue> parameters;
};

namespace {

// The core is given this object's address, so it has static storage and stays valid for as long as
// the core uses it.
SI_CalloutTable g_portTable{};
// Holds the table found by InstallPortTable until RestorePreviousTable puts it back. Null also
// stands for having found none.
const SI_CalloutTable* g_previousTable = nullptr;

// The invalid sound: what the core holds for a sound it could not have.
void* const g_invalidSoundID = nullptr;

// The cast is unchecked, so host must hold a Movie pointer or null. A null handle and a null host
// look the same to callers, which treat both as having no movie.
Movie* MovieOf(PC_Object* handle) { return handle != nullptr ? static_cast<Movie*>(handle->host) : nullptr; }

// Null covers a missing handle, a missing movie and a movie without private state, so callers need
// one test for all three.
PlayerPrivate* StateOf(PC_Object* handle) {
    Movie* movie = MovieOf(handle);
    return movie != nullptr ? movie->GetState() : nullptr;
}

// Handles cross the core as the address of the SharedResource base. Going in and out through that
// same type keeps the pointer right even if the base does not sit at the start of the derived
// object, so a handle must not be cast directly to SharedTexture or another derived type.
void* AsHandle(SharedResource* resource) { return resource; }
SharedResource* AsResource(void* handle) { return static_cast<SharedResource*>(handle); }

// An event name as a terminated UTF-16 text (8-bit names widen byte by byte).
VeskGear::GearBasicString<char16_t> TextOf(const FI_Text* name, Player* player) {
    // Collected in a vector first because Assign needs a terminated text, while the core's text
    // comes with a length and may have no terminator.
    VeskGear::BaseSacVector<char16_t> units{DefaultContainerInterface(player)};
    if (name != nullptr && name->data != nullptr) {
        // Caps the scan at 65535 units, so a length of 70000 reads 65535 units and drops the rest.
        const std::uint32_t length = name->length > 0xFFFF ? 0xFFFF : name->length;
        for (std::uint32_t i = 0; i < length; ++i) {
            // Encoding 2 is read as 16-bit units, anything else as bytes. The unsigned char step
            // matters: 0xE9 widens to 0x00E9, where a signed char would give 0xFFE9.
            char16_t unit = name->encoding == 2 ? static_cast<const char16_t*>(name->data)[i]
                                                : char16_t(static_cast<const unsigned char*>(name->data)[i]);
            // An embedded zero ends the name early, whatever length the core gave.
            if (unit == 0) break;
            units.PushBack(unit);
        }
    }
    // Pushed for a null name too, so begin() points at a valid empty text.
    units.PushBack(0);
    VeskGear::GearBasicString<char16_t> text{DefaultContainerInterface(player)};
    text.Assign(units.begin());
    return text;
}

// The texts of a bridge call, widened and terminated, at most 64 of them.
class BridgeTexts {
public:
    // Sizes the fixed arrays below, so it bounds stack use as well; texts past this count are left
    // out.
    static constexpr int kMax = 64;

    // Works in two passes: the first measures each text up to its first zero, the second copies
    // them back to back, each with a terminator, and records where each one starts.
    BridgeTexts(Player* player, int count, const FI_Text* texts) : m_units(DefaultContainerInterface(player)) {
        // A null array or a negative count gives an empty list, and neither loop then touches
        // texts.
        m_count = texts == nullptr || count < 0 ? 0 : count > kMax ? kMax : count;
        // Measured first, so the storage is sized once and never moves.
        std::uint32_t lengths[kMax];
        // Counts units including terminators. With 64 texts of at most 65535 units the sum is at
        // most 64 * 65536 = 4194304, well within 32 bits.
        std::uint32_t total = 0;
        for (int i = 0; i < m_count; ++i) {
            const FI_Text& text = texts[i];
            // Null data counts as length 0, so UnitAt is not called on it and the text becomes an
            // empty string instead of a null entry.
            const std::uint32_t limit = text.data == nullptr ? 0 : text.length > 0xFFFF ? 0xFFFF : text.length;
            std::uint32_t length = 0;
            while (length < limit && UnitAt(text, length) != 0) ++length;
            lengths[i] = length;
            // The extra unit is the terminator: texts of 3, 0 and 5 units need 4 + 1 + 6 = 11.
            total += length + 1;
        }
        // The usual few short texts fit the object itself: no allocation.
        char16_t* out = m_inline;
        // Texts of 100 and 155 units need 101 + 156 = 257 units and go to the vector; one unit
        // less would still fit inline.
        if (total > kInlineUnits) {
            m_units.Resize(total);
            out = m_units.begin();
        }
        for (int i = 0; i < m_count; ++i) {
            // Recorded before copying, while out still points at the first unit of this text.
            m_texts[i] = out;
            if (texts[i].encoding == 2) {
                // An empty text may have null data, which memcpy must not be given even for zero
                // bytes.
                if (lengths[i] != 0) std::memcpy(out, texts[i].data, lengths[i] * sizeof(char16_t));
                out += lengths[i];
            } else {
                // May be null when the length is 0; the loop below then does not run and the
                // pointer is not read.
                const auto* bytes = static_cast<const unsigned char*>(texts[i].data);
                for (std::uint32_t k = 0; k < lengths[i]; ++k) *out++ = char16_t(bytes[k]);
            }
            *out++ = 0;
        }
    }

    // The texts point into the object itself.
    BridgeTexts(const BridgeTexts&) = delete;
    // A copied object would still hold pointers to the first one's inline buffer.
    BridgeTexts& operator=(const BridgeTexts&) = delete;

    // The cast loses nothing, as the count is between 0 and 64.
    unsigned short Count() const { return static_cast<unsigned short>(m_count); }
    // An empty list reads as null, so the unset entries of m_texts are not exposed.
    const char16_t* const* Texts() const { return m_count != 0 ? m_texts : nullptr; }

private:
    // 8-bit texts widen byte by byte.
    static char16_t UnitAt(const FI_Text& text, std::uint32_t i) {
        // Must decode in the same way as the copying loop in the constructor, or the measured
        // lengths would not match what is written.
        return text.encoding == 2 ? static_cast<const char16_t*>(text.data)[i]
                                  : char16_t(static_cast<const unsigned char*>(text.data)[i]);
    }

    // Terminators count against this limit too.
    static constexpr std::uint32_t kInlineUnits = 256;
    char16_t m_inline[kInlineUnits];
    VeskGear::BaseSacVector<char16_t> m_units;
    // Entries point into m_inline or m_units, depending on the total size, and are valid while
    // this object lives.
    const char16_t* m_texts[kMax];  // the first m_count are set
    int m_count = 0;
};

// An 8-bit text of the core widened unit by unit (0xE9 becomes U+00E9);
// null stays null.
class WideText {
public:
    explicit WideText(const char* text) {
        // Filled by ToUnicode but not used: the bridge takes terminated texts.
        unsigned long length = 0;
        m_text = Util::ToUnicode(text, length);
    }
    // The converted buffer belongs to this object, so pointers taken from Get() end with it.
    ~WideText() { MemAllocStub::Free(m_text); }
    // Two copies would free the same buffer twice.
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    const char16_t* Get() const { return m_text; }

private:
    char16_t* m_text;
};

// What Send, Get and Set make of the bridge's answer: not implemented is
// told apart from a refusal.
int BridgeAnswer(Result answer) {
    // For example, kNotImplemented (-18) becomes -1, kFailed (-1) becomes 0, and both kOk and a
    // notice such as kEventIgnored (1) become 1.
    const int code = int(answer);
    return code == Result::kNotImplemented ? -1 : code >= 0 ? 1 : 0;
}

const char kPlatformName[] = "Wii";
const char kVeskVersion[] = "2,1,0,2558";
constexpr int kDeviceCapabilities = 88;  // data loading, mouse, mappable soft keys

}  // namespace

// Translates the core's error number into a Result code and stores it on the movie. Error 0
// returns early, so it does not overwrite a code stored before.
void SIFunctions::SI_NotifyError(PC_Object* handle, int error) {
    Movie* movie = MovieOf(handle);
    if (movie == nullptr || error == 0) return;
    // The fallback for numbers without a case: error 5, for instance, is stored as kFailed.
    int code = Result::kFailed;
    switch (error) {
        case 1: code = Result::kCoreError1; break;
        case 2: code = Result::kCoreError2; break;
        case 3: code = Result::kCoreError3; break;
        case 4: code = Result::kCoreStopped; break;
        case 6: code = Result::kCoreError6; break;
        case 7: code = Result::kCoreError7; break;
        case 8: code = Result::kNoMovie; break;
        case 9: code = Result::kCoreError9; break;
        case 11: code = Result::kCoreError11; break;
        case 13: code = Result::kCoreError13; break;
        // Errors 15 and 16 share one code, so they can't be told apart afterwards.
        case 15:
        case 16: code = Result::kCoreError15; break;
        // The one case that yields a positive code: HasFailed() is false for it, while the other
        // numbers end up as failures.
        case 254: code = Result::kCoreNotice; break;
        default: break;
    }
    movie->SetCallError(code);
}

void SIFunctions::SI_UpdateFrameInterval(PC_Object* handle, std::uint32_t milliseconds) {
    Movie* movie = MovieOf(handle);
    if (movie == nullptr) return;
    // Widened before multiplying: 33 ms becomes 33000, and 5000000 ms becomes 5000000000, which
    // would overflow 32 bits.
    const std::uint64_t interval = std::uint64_t(milliseconds) * 1000;
    // An unchanged interval ends here, so the player is told about real changes and not about
    // repeated calls.
    if (interval == movie->GetFrameInterval()) return;
    // Stored before the player is told, so a handler that asks the movie already reads the new
    // interval.
    movie->SetFrameInterval(interval);
    movie->GetPlayer()->OnFrameIntervalChanged(interval);
}

// Answers 1 even without a movie, so the core can't learn from the answer whether a player was
// told.
int SIFunctions::SI_RegisterForEvent(PC_Object* handle, const FI_Text* name) {
    Movie* movie = MovieOf(handle);
    if (movie == nullptr) return 1;
    // The converted name is a temporary that lives until this statement ends; the player must copy
    // it to keep it.
    movie->GetPlayer()->OnEventListenerRegistered(TextOf(name, movie->GetPlayer()).CStr());
    return 1;
}

int SIFunctions::SI_UnregisterEvent(PC_Object* handle, const FI_Text* name) {
    Movie* movie = MovieOf(handle);
    if (movie == nullptr) return 1;
    // Converted by the same TextOf as on registration, so an equal name from the core gives an
    // equal text in both calls.
    movie->GetPlayer()->OnEventListenerUnregistered(TextOf(name, movie->GetPlayer()).CStr());
    return 1;
}

std::uint32_t SIFunctions::SI_GetTickTime(PC_Object* handle) {
    Movie* movie = MovieOf(handle);
    // Keeps the low 32 bits of the quotient, so it wraps: a quotient of 4294967297 reads as 1.
    // Without a movie the time is 0.
    return movie != nullptr ? std::uint32_t(movie->GetClock() / 1000) : 0;
}

int SIFunctions::SI_GetLocalizedText(PC_Object* handle, const char16_t* id, int count,
                                     const char16_t* const* arguments, FI_ReturnString* out) {
    Movie* movie = MovieOf(handle);
    // Checked before localizing, so the localizer does not run when there is nowhere to put its
    // text.
    if (movie == nullptr || out == nullptr || out->setUTF16String == nullptr) return 0;
    DefaultBasicString<char16_t> text{DefaultContainerInterface(movie->GetPlayer())};
    // Clamped instead of cut off: -1 becomes 0 and 70000 becomes 65535, where a bare cast would
    // give 65535 and 4464.
    const unsigned short argc = count < 0 ? 0 : count > 0xFFFF ? 0xFFFF : static_cast<unsigned short>(count);
    // Whatever the localizer answered, the core gets what it wrote.
    movie->GetLocalizerPrivate().Localize(id != nullptr ? id : u"", argc, arguments, text);
    const char16_t* result = text.CStr();
    // The text is a local string, so the setter has to copy it before returning. The answer tells
    // whether the setter took the text, not whether the localizer succeeded.
    return out->setUTF16String(out, result != nullptr ? result : u"") != 0 ? 1 : 0;
}

// Returns a handle that owns one reference, or null if there is no state, no name or no resource.
// A handle may still be loading; SI_IsResourceAvailable tells.
void* SIFunctions::SI_AcquireTexture(PC_Object* handle, const char* name, ScriptThread* clip) {
    PlayerPrivate* state = StateOf(handle);
    if (state == nullptr || name == nullptr) return nullptr;
    // This pointer gives up its own reference when the function returns, which is why the core's
    // needs a separate AddRef.
    VeskGear::RefCountedPtr<SharedTexture> texture =
        state->resourceManager.GetSharedResource<SharedTexture>(name, Player::kTexture, clip);
    if (texture.GetPtr() == nullptr) return nullptr;
    texture->AddRef();  // the core's, given back through SI_ReleaseTexture
    return AsHandle(texture.GetPtr());
}

void SIFunctions::SI_ReleaseTexture(PC_Object* handle, void* texture) {
    Movie* movie = MovieOf(handle);
    if (texture == nullptr) return;
    auto* shared = static_cast<SharedTexture*>(AsResource(texture));
    // With a movie the release goes through it; without one the reference is dropped directly, so
    // a late release still balances its acquire.
    if (movie != nullptr) {
        movie->ReleaseTexture(shared);
    } else {
        shared->Release();
    }
}

// Follows the same reference rule as SI_AcquireTexture: one successful acquire needs one release.
void* SIFunctions::SI_AcquireFont(PC_Object* handle, const char* name, ScriptThread* clip) {
    PlayerPrivate* state = StateOf(handle);
    if (state == nullptr || name == nullptr) return nullptr;
    VeskGear::RefCountedPtr<FontDescriptor> font =
        state->resourceManager.GetSharedResource<FontDescriptor>(name, Player::kFontDescriptor, clip);
    if (font.GetPtr() == nullptr) return nullptr;
    font->AddRef();  // the core's, given back through SI_ReleaseFont
    return AsHandle(font.GetPtr());
}

// Adds no reference, so the caller must still hold the one from SI_AcquireFont while it uses the
// tag.
const std::uint8_t* SIFunctions::SI_AcquireFontTag(PC_Object*, void* font, unsigned long& size) {
    // Cleared first, so the early returns leave size 0 beside the null pointer.
    size = 0;
    if (font == nullptr) return nullptr;
    const auto* descriptor = static_cast<const FontDescriptor*>(AsResource(font));
    if (descriptor->GetFontTag() == nullptr) return nullptr;
    size = descriptor->GetFontTagSize();
    return descriptor->GetFontTag();
}

void SIFunctions::SI_ReleaseFont(PC_Object*, void* font) {
    // Fonts drop their reference directly with or without a movie, unlike textures and sounds,
    // which go through the movie when there is one.
    if (font != nullptr) AsResource(font)->Release();
}

int SIFunctions::SI_IsResourceAvailable(void* resource) {
    if (resource == nullptr) return 0;
    const std::int32_t status = AsResource(resource)->GetLoadStatus();
    // Answers 1 while loading and 2 once loaded. Any other status reads 0, the same as a null
    // handle, so the core can't tell a failed load from a missing one.
    return status == Resource::kLoading ? 1 : status == Resource::kLoaded ? 2 : 0;
}

// Without player state nothing can be pending, so the answer is false and the clip is not held up.
bool SIFunctions::SI_IsWaitingForVeskResources(PC_Object* handle, ScriptThread* clip) {
    PlayerPrivate* state = StateOf(handle);
    return state != nullptr && state->resourceManager.IsWaitingForResource(clip);
}

// Answers 1 in all cases; whether a sound was found shows in the sound argument alone.
int SIFunctions::SI_CacheSound(PC_Object* handle, const char* name, unsigned long, void*& sound, ScriptThread* clip) {
    // Set before the checks, so each way out leaves either the invalid sound or a handle that owns
    // a reference.
    sound = g_invalidSoundID;
    PlayerPrivate* state = StateOf(handle);
    if (state == nullptr || name == nullptr) return 1;
    VeskGear::RefCountedPtr<SharedSound> shared =
        state->resourceManager.GetSharedResource<SharedSound>(name, Player::kSound, clip);
    if (shared.GetPtr() != nullptr) {
        shared->AddRef();  // the core's, given back through SI_FreeCachedSound
        sound = AsHandle(shared.GetPtr());
    }
    return 1;
}

// Answers 1 once the sound is passed to the mixer; the mixer's own result is dropped, so a refusal
// there does not reach the core.
int SIFunctions::SI_PlayCachedSound(PC_Object* handle, void* sound, unsigned long loops, double value) {
    Movie* movie = MovieOf(handle);
    if (movie == nullptr || sound == g_invalidSoundID) return 0;
    auto* shared = static_cast<SharedSound*>(AsResource(sound));
    // A sound still loading is refused, not queued: the core has to ask again later.
    if (shared->GetLoadStatus() != Resource::kLoaded) return 0;
    // Counts from 0x7FFF up are passed as 0: 32766 goes through unchanged, 32767 becomes 0.
    movie->GetSoundMixerPrivate().PlaySound(shared->GetSound(), loops >= 0x7FFF ? 0 : loops, value);
    return 1;
}

void SIFunctions::SI_FreeCachedSound(PC_Object* handle, void* sound) {
    // The invalid sound carries no reference, so there is nothing to give back.
    if (sound == g_invalidSoundID) return;
    auto* shared = static_cast<SharedSound*>(AsResource(sound));
    if (Movie* movie = MovieOf(handle)) {
        movie->ReleaseSound(shared);
    } else {
        shared->Release();
    }
}

// A native call runs in order: create the holder, fill it with SI_SetParameter, call the factory
// or function, read SI_GetReturnValue, then destroy the holder.
void* SIFunctions::SI_CreateParametersHolder(PC_Object* handle, std::uint16_t count) {
    Movie* movie = MovieOf(handle);
    if (movie == nullptr) return nullptr;
    // Raw memory with the object built in place, so it must go back through
    // SI_DestroyParametersHolder; a plain delete would not match this allocator.
    void* memory = MemAllocStub::AllocAligned(sizeof(ParametersHolder), 8, movie->GetPlayer(), nullptr, 0);
    return memory != nullptr ? new (memory) ParametersHolder(movie->GetPlayer(), count) : nullptr;
}

void SIFunctions::SI_DestroyParametersHolder(void* holder) {
    if (holder == nullptr) return;
    auto* parameters = static_cast<ParametersHolder*>(holder);
    // Run by hand before the memory goes back, since Free does not destroy the values inside.
    parameters->~ParametersHolder();
    MemAllocStub::Free(parameters);
}

void SIFunctions::SI_SetParameter(void* holder, int index, ASValuePrivate* value) {
    auto* parameters = static_cast<ParametersHolder*>(holder);
    // An index outside the count fixed at creation is ignored: a holder made for 2 takes 0 and 1.
    // The sign test comes first because the cast would turn -1 into a huge number.
    if (parameters == nullptr || index < 0 || unsigned(index) >= parameters->parameters.Size()) return;
    parameters->parameters[unsigned(index)] = ASHelperPrivate::CreateASValue(value, parameters->player);
}

// The value belongs to the holder's result, so it has to be read before
// SI_DestroyParametersHolder. SI_CallNativeObjFunction is what hands this result to native code.
ASValuePrivate* SIFunctions::SI_GetReturnValue(void* holder) {
    return holder != nullptr ? static_cast<ParametersHolder*>(holder)->result.GetASValuePrivate() : nullptr;
}

// Ties the clip to the element of that name. The returned pointer is the handle for the other
// element calls, and null means that nothing was registered.
void* SIFunctions::SI_RegisterMovieElement(PC_Object* handle, ScriptThread* clip, const char16_t* name) {
    PlayerPrivate* state = StateOf(handle);
    if (state == nullptr || clip == nullptr) return nullptr;
    MovieElementPrivate* element = MovieElementPrivate::Get(state, name);
    if (element != nullptr) element->ASRegister(clip);
    return element;
}

// Undoes SI_RegisterMovieElement; a hidden registration has its own release and must not be ended
// here.
void SIFunctions::SI_UnregisterMovieElement(PC_Object*, void* element) {
    if (element != nullptr) static_cast<MovieElementPrivate*>(element)->ASRelease();
}

// Differs from SI_RegisterMovieElement in the kind of registration: it has to be ended with
// SI_UnregisterHiddenMovieElement.
void* SIFunctions::SI_RegisterHiddenMovieElement(PC_Object* handle, ScriptThread* clip, const char16_t* name) {
    PlayerPrivate* state = StateOf(handle);
    if (state == nullptr || clip == nullptr) return nullptr;
    MovieElementPrivate* element = MovieElementPrivate::Get(state, name);
    if (element != nullptr) element->ASRegisterHidden(clip);
    return element;
}

void SIFunctions::SI_UnregisterHiddenMovieElement(PC_Object*, void* element, bool final) {
    if (element != nullptr) static_cast<MovieElementPrivate*>(element)->ASReleaseHidden(final);
}

// Hands out the element's own text, not a copy, so the core must not free it.
const char16_t* SIFunctions::SI_GetMovieElementId(PC_Object*, void* element) {
    return element != nullptr ? static_cast<MovieElementPrivate*>(element)->GetName() : nullptr;
}

void SIFunctions::SI_ExecuteMovieElementCallback(PC_Object* handle, void* element, FI_MovieElementCallbackType type) {
    auto* movieElement = static_cast<MovieElementPrivate*>(element);
    // Tested before the flush below, so an element without this callback does not split the batch
    // of quads.
    if (movieElement == nullptr || !movieElement->HasCallBack(type)) return;
    // A render callback draws for itself: quads collected so far go first.
    if (MovieElementPrivate::IsRenderCallBack(type)) SIRenderingFunctions::SI_FlushBitmapList(handle);
    movieElement->ExecuteCallBack(type);
}

int SIFunctions::SI_CreateVeskTween(PC_Object* handle, const char16_t* element, const char16_t* property,
                                    const char16_t* ease, double from, double to, double duration, double control1,
                                    double control2, bool loop, const char16_t* endEvent) {
    PlayerPrivate* state = StateOf(handle);
    // The tween calls answer with Result codes, where 0 is success, unlike the neighbours that
    // answer 1 for success.
    if (state == nullptr) return Result::kNoPrivateState;
    TweenInfo info;
    info.elementName = element;
    // Property and ease arrive as names and are turned into codes here, so the controller does not
    // compare these texts itself.
    info.property = TweenInfo::GetPropertyFromString(property);
    info.ease = TweenInfo::GetEaseTypeFromString(ease);
    info.from = from;
    info.to = to;
    info.duration = duration;
    info.control1 = control1;
    info.control2 = control2;
    info.loop = loop;
    info.endEvent = endEvent;
    return state->controller.CreateTween(info);
}

int SIFunctions::SI_DestroyVeskTween(PC_Object* handle, const char16_t* element, const char16_t* property) {
    PlayerPrivate* state = StateOf(handle);
    if (state == nullptr) return Result::kNoPrivateState;
    // A tween is found by element and property together. The property goes through the same
    // conversion as on creation, so the same name leads to the same code.
    return state->controller.RemoveTween(element, TweenInfo::GetPropertyFromString(property));
}

// Builds the native object behind a script object from a class index and the holder's values. A
// negative index is refused before the cast would make it a large positive one.
void* SIFunctions::SI_CallNativeObjFactory(PC_Object* handle, void* scriptObject, int classIndex, void* holder) {
    PlayerPrivate* state = StateOf(handle);
    auto* parameters = static_cast<ParametersHolder*>(holder);
    if (state == nullptr || scriptObject == nullptr || parameters == nullptr || classIndex < 0) return nullptr;
    ASObject object = ASHelperPrivate::CreateASObject(state->owner, scriptObject);
    const std::uint32_t count = parameters->parameters.Size();
    return state->nativeFactory.Create(object, unsigned(classIndex), std::uint16_t(count),
                                       count != 0 ? parameters->parameters.begin() : nullptr);
}

// Leaves the native function's answer in the holder, where SI_GetReturnValue picks it up; a
// missing object, function or holder makes the call do nothing.
void SIFunctions::SI_CallNativeObjFunction(PC_Object*, void* nativeObject, void* function, void* holder) {
    auto* parameters = static_cast<ParametersHolder*>(holder);
    if (nativeObject == nullptr || function == nullptr || parameters == nullptr) return;
    const std::uint32_t count = parameters->parameters.Size();
    // The function comes as an untyped pointer and is cast back unchecked, so it must have started
    // as a NativeObject::Function.
    static_cast<NativeObject*>(nativeObject)
        ->CallFunction(reinterpret_cast<NativeObject::Function>(function), std::uint16_t(count),
                       count != 0 ? parameters->parameters.begin() : nullptr, parameters->result);
}

void SIFunctions::SI_CallNativeObjDestructor(PC_Object*, void* nativeObject) {
    NativeObject::Factory::Destroy(static_cast<NativeObject*>(nativeObject));
}

void SIFunctions::SI_RegisterNativeObjects(PC_Object* handle, void* target) {
    // Without player state nothing is registered, and the core gets no sign of it.
    if (PlayerPrivate* state = StateOf(handle)) state->nativeFactory.RegisterAllNativeObjects(target, handle);
}

// Takes the player's private state as context, not a core handle. Tries the given pool, then a
// pool chosen by size, then the general allocator; SI_VeskFree later works out from the address
// which one to use.
void* SIFunctions::SI_VeskMalloc(void* context, void* pool, unsigned long size, const char* file, unsigned long line) {
    if (context == nullptr) return MemAllocStub::AllocAligned(size, 8, nullptr, file, unsigned(line));
    auto* state = static_cast<PlayerPrivate*>(context);
    auto* chosen = static_cast<PoolAllocator*>(pool);
    // Pool 0 takes up to 8 bytes, and pools 1 to 5 follow in steps of 16: 9 to 16 bytes give 1, 17
    // gives 16 / 16 + 1 = 2, and 80 gives 79 / 16 + 1 = 5.
    if (chosen == nullptr && size <= 80) chosen = state->poolManager.GetPool(size <= 8 ? 0 : (size - 1) / 16 + 1);
    // A pool named by the caller is used whatever the size; the limit of 80 applies to the
    // automatic choice.
    if (chosen != nullptr) return chosen->Alloc(size, file, line);
    return MemAllocStub::AllocAligned(size, 8, state->owner, file, unsigned(line));
}

void SIFunctions::SI_VeskFree(void* block) {
    if (block == nullptr) return;
    // The core passes no context on free, so the owner has to be found from the block's address
    // alone.
    PoolAllocator::PageMarker* marker = PoolAllocator::PageMarker::ms_instance;
    // The mark has to be tested before SubPageOf: for a block outside the pool pages, the memory
    // read as a page header would be something else.
    if (marker != nullptr && marker->IsMarked(block)) {
        // A marked page without an owner falls through to the general allocator.
        if (PoolAllocator* owner = PoolAllocator::SubPageOf(block)->owner) {
            owner->Free(block);
            return;
        }
    }
    MemAllocStub::Free(block);
}

void* SIFunctions::SI_GetClassPool(void* context, const char* name, unsigned long size, unsigned long alignment) {
    // Class pools belong to a player, so without a context there is none to give; SI_VeskMalloc
    // takes a null pool and chooses for itself.
    if (context == nullptr) return nullptr;
    return static_cast<PlayerPrivate*>(context)->poolManager.GetClassPool(name, size, alignment);
}

void* SIFunctions::SI_StackAlloc(PC_Object* handle, unsigned long size, const char*, unsigned long) {
    PlayerPrivate* state = StateOf(handle);
    // Gives null without a player; there is no fallback to the general allocator, so such a block
    // must not be passed to SI_VeskFree.
    return state != nullptr ? state->stackAllocator.Alloc(size) : nullptr;
}

void* SIFunctions::SI_GetStackAllocMarker(PC_Object* handle) {
    PlayerPrivate* state = StateOf(handle);
    // Without a player the shared empty marker is returned in place of null, and
    // SI_FreeStackAllocMarker does nothing with it on the same handle.
    return state != nullptr ? state->stackAllocator.GetMarker() : StackAllocator::ms_emptyMarker;
}

void SIFunctions::SI_FreeStackAllocMarker(PC_Object* handle, void* marker) {
    if (PlayerPrivate* state = StateOf(handle)) state->stackAllocator.FreeMarker(marker);
}

// Answers 1 when the bridge took the event, 0 when it refused or there is no player, and -1 when
// it does not implement it.
int SIFunctions::SI_Send(PC_Object* handle, int count, const FI_Text* texts, const FI_PlayerEventInfo* info) {
    PlayerPrivate* state = StateOf(handle);
    if (state == nullptr) return 0;
    ActionScriptBridge::EventInfo event;
    SIHelper::FillEventInfo(event, info);
    // Holds the widened texts for the length of the call; the bridge must copy what it wants to
    // keep.
    const BridgeTexts list(state->owner, count, texts);
    return BridgeAnswer(state->bridge->ReceiveEvent(state->owner, list.Count(), list.Texts(), event));
}

int SIFunctions::SI_Get(PC_Object* handle, int count, const FI_Text* texts, FI_ReturnString* out) {
    PlayerPrivate* state = StateOf(handle);
    if (state == nullptr) return 0;
    const BridgeTexts list(state->owner, count, texts);
    DefaultBasicString<char16_t> value{DefaultContainerInterface(state->owner)};
    const int answer = BridgeAnswer(state->bridge->GetVariable(state->owner, list.Count(), list.Texts(), value));
    // A refusal or a missing implementation goes back as it is, and out is left untouched.
    if (answer != 1) return answer;
    // Checked after the bridge has run, so a caller without a setter gets 0 even though the
    // variable was read.
    if (out == nullptr || out->setUTF16String == nullptr) return 0;
    const char16_t* text = value.CStr();
    return out->setUTF16String(out, text != nullptr ? text : u"") != 0 ? 1 : 0;
}

int SIFunctions::SI_Set(PC_Object* handle, int count, const FI_Text* texts, const FI_PlayerEventInfo* info) {
    PlayerPrivate* state = StateOf(handle);
    // The last text is the value: without one there is nothing to set.
    if (state == nullptr || count <= 0 || texts == nullptr) return 0;
    ActionScriptBridge::EventInfo event;
    SIHelper::FillEventInfo(event, info);
    const BridgeTexts list(state->owner, count, texts);
    // With three texts the first two are arguments and the third is the value; with one text there
    // are no arguments and it is the value. The checks above ensure at least one text, so this
    // can't go below 0.
    const unsigned short arguments = static_cast<unsigned short>(list.Count() - 1);
    const char16_t* value = list.Texts()[arguments];
    return BridgeAnswer(state->bridge->SetVariable(state->owner, arguments, arguments != 0 ? list.Texts() : nullptr,
                                                   value, event));
}

// Sends the URL call over the same bridge as SI_Send, as four texts, the first being a fixed
// command name.
int SIFunctions::SI_GetURL(PC_Object* handle, const FI_URLStreamInfo* call, const FI_PlayerEventInfo* info) {
    PlayerPrivate* state = StateOf(handle);
    if (state == nullptr || call == nullptr) return 0;
    ActionScriptBridge::EventInfo event;
    SIHelper::FillEventInfo(event, info);
    // These own the widened buffers and must outlive the bridge call below, which sees bare
    // pointers to them.
    const WideText url(call->url), postData(call->postData), target(call->target);
    // A null field stays a null entry in its place, so the bridge still gets four texts and their
    // positions hold.
    const char16_t* const texts[4] = {u"VeskGetURL", url.Get(), postData.Get(), target.Get()};
    // Not implemented is a failure like any other here.
    return int(state->bridge->ReceiveEvent(state->owner, 4, texts, event)) >= 0 ? 1 : 0;
}

int SIFunctions::SI_GetDeviceCapabilities(PC_Object*) { return kDeviceCapabilities; }

int SIFunctions::SI_ConvertCStringToUTF16String(PC_Object*, const char* text, FI_ReturnString* out) {
    unsigned long length = 0;
    char16_t* converted = Util::ToUnicode(text, length);
    // A failed or null conversion is handed over as an empty text.
    if (out != nullptr && out->setUTF16String != nullptr) out->setUTF16String(out, converted != nullptr ? converted : u"");
    // Freed right after the setter returns, so the setter has to copy the text.
    MemAllocStub::Free(converted);
    // Answers 1 even if there was no setter or the setter refused.
    return 1;
}

int SIFunctions::SI_ConvertUTF16StringToCString(PC_Object*, const char16_t* text, FI_ReturnString* out) {
    unsigned long length = 0;
    char* converted = Util::ToAnsi(text, length);
    // The result goes through the 8-bit setter, which a ReturnStringWrapper refuses; such a target
    // would keep its old text.
    if (out != nullptr && out->setCString != nullptr) out->setCString(out, converted != nullptr ? converted : "");
    MemAllocStub::Free(converted);
    return 1;
}

void SIFunctions::SI_GetFontMetrics(PC_Object*, int, int16_t* ascent, int16_t* descent, uint16_t* leading) {
    // Zeros are written for any font, and a caller may pass null for values it does not want.
    if (ascent != nullptr) *ascent = 0;
    if (descent != nullptr) *descent = 0;
    if (leading != nullptr) *leading = 0;
}

int SIFunctions::SI_GetPlatform(PC_Object*, char* out) {
    if (out == nullptr) return 0;
    std::size_t i = 0;
    // Stops after 127 characters to leave room for the terminator, so out needs at most 128 bytes;
    // the present name writes 4.
    for (; kPlatformName[i] != 0 && i < 127; ++i) out[i] = kPlatformName[i];
    out[i] = 0;
    return 1;
}

// No calendar for movies: dates read 0.
int SIFunctions::SI_GetUTCTimeStamp(PC_Object*, double*) { return 0; }
// Like the one below, answers 0 and leaves the output value unwritten.
int SIFunctions::SI_ConvertUTCToLocalTime(PC_Object*, double, double*) { return 0; }
int SIFunctions::SI_ConvertLocalToUTCTime(PC_Object*, double, double*) { return 0; }

// Device sounds are not offered; movie sounds go through SI_CacheSound.
int SIFunctions::SI_PlaySound(PC_Object*, const void*, unsigned long, unsigned long) { return -1; }
void SIFunctions::SI_StopSound(PC_Object*, const void*) {}

// Points at static text, which the caller must not free.
const char* SIFunctions::SI_GetVeskVersion() { return kVeskVersion; }

std::uint32_t SIFunctions::SI_GetTime() {
    const std::int64_t ticks = OSGetTime();
    // Turns ticks into microseconds, given a timer that runs at a quarter of the bus clock. With a
    // 243 MHz bus the divisor is 486, and one second of 60750000 ticks gives 60750000 * 8 / 486 =
    // 1000000. Multiplying first keeps the precision that dividing first would lose.
    const std::int64_t microseconds = ticks * 8 / std::int64_t(OS_BUS_CLOCK / 500000);
    // The core keeps 32 bits of milliseconds: the value wraps.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(microseconds / 1000));
}

// Overwrites rows in place and leaves the others as they were. A new call-out needs its own line
// here, or the core goes on using the row from the earlier table.
void SIFunctions::WritePortRows(SI_CalloutTable& table) {
    table.SI_NotifyError = &SIFunctions::SI_NotifyError;
    table.SI_UpdateFrameInterval = &SIFunctions::SI_UpdateFrameInterval;
    table.SI_RegisterForEvent = &SIFunctions::SI_RegisterForEvent;
    table.SI_UnregisterEvent = &SIFunctions::SI_UnregisterEvent;
    table.SI_GetTickTime = &SIFunctions::SI_GetTickTime;
    table.SI_GetLocalizedText = &SIFunctions::SI_GetLocalizedText;
    table.SI_AcquireTexture = &SIFunctions::SI_AcquireTexture;
    table.SI_ReleaseTexture = &SIFunctions::SI_ReleaseTexture;
    table.SI_AcquireFont = &SIFunctions::SI_AcquireFont;
    table.SI_AcquireFontTag = &SIFunctions::SI_AcquireFontTag;
    table.SI_ReleaseFont = &SIFunctions::SI_ReleaseFont;
    table.SI_IsResourceAvailable = &SIFunctions::SI_IsResourceAvailable;
    table.SI_IsWaitingForVeskResources = &SIFunctions::SI_IsWaitingForVeskResources;
    table.SI_CacheSound = &SIFunctions::SI_CacheSound;
    table.SI_PlayCachedSound = &SIFunctions::SI_PlayCachedSound;
    table.SI_FreeCachedSound = &SIFunctions::SI_FreeCachedSound;
    table.SI_OpenURLStream = &SIFunctions::SI_OpenURLStream;
    table.SI_CancelURLStream = &SIFunctions::SI_CancelURLStream;
    table.SI_ReleaseURLStreamDataBuffer = &SIFunctions::SI_ReleaseURLStreamDataBuffer;
    table.SI_CreateVeskFileBuffer = &SIFunctions::SI_CreateVeskFileBuffer;
    table.SI_CreateParametersHolder = &SIFunctions::SI_CreateParametersHolder;
    table.SI_DestroyParametersHolder = &SIFunctions::SI_DestroyParametersHolder;
    table.SI_SetParameter = &SIFunctions::SI_SetParameter;
    table.SI_GetReturnValue = &SIFunctions::SI_GetReturnValue;
    table.SI_RegisterMovieElement = &SIFunctions::SI_RegisterMovieElement;
    table.SI_UnregisterMovieElement = &SIFunctions::SI_UnregisterMovieElement;
    table.SI_RegisterHiddenMovieElement = &SIFunctions::SI_RegisterHiddenMovieElement;
    table.SI_UnregisterHiddenMovieElement = &SIFunctions::SI_UnregisterHiddenMovieElement;
    table.SI_GetMovieElementId = &SIFunctions::SI_GetMovieElementId;
    table.SI_ExecuteMovieElementCallback = &SIFunctions::SI_ExecuteMovieElementCallback;
    table.SI_CreateVeskTween = &SIFunctions::SI_CreateVeskTween;
    table.SI_DestroyVeskTween = &SIFunctions::SI_DestroyVeskTween;
    table.SI_CallNativeObjFactory = &SIFunctions::SI_CallNativeObjFactory;
    table.SI_CallNativeObjFunction = &SIFunctions::SI_CallNativeObjFunction;
    table.SI_CallNativeObjDestructor = &SIFunctions::SI_CallNativeObjDestructor;
    table.SI_RegisterNativeObjects = &SIFunctions::SI_RegisterNativeObjects;
    table.SI_VeskMalloc = &SIFunctions::SI_VeskMalloc;
    table.SI_VeskFree = &SIFunctions::SI_VeskFree;
    table.SI_GetClassPool = &SIFunctions::SI_GetClassPool;
    table.SI_StackAlloc = &SIFunctions::SI_StackAlloc;
    table.SI_GetStackAllocMarker = &SIFunctions::SI_GetStackAllocMarker;
    table.SI_FreeStackAllocMarker = &SIFunctions::SI_FreeStackAllocMarker;
    table.SI_Send = &SIFunctions::SI_Send;
    table.SI_Get = &SIFunctions::SI_Get;
    table.SI_Set = &SIFunctions::SI_Set;
    table.SI_GetURL = &SIFunctions::SI_GetURL;
    table.SI_GetDeviceCapabilities = &SIFunctions::SI_GetDeviceCapabilities;
    table.SI_ConvertCStringToUTF16String = &SIFunctions::SI_ConvertCStringToUTF16String;
    table.SI_ConvertUTF16StringToCString = &SIFunctions::SI_ConvertUTF16StringToCString;
    table.SI_GetFontMetrics = &SIFunctions::SI_GetFontMetrics;
    table.SI_GetPlatform = &SIFunctions::SI_GetPlatform;
    table.SI_GetUTCTimeStamp = &SIFunctions::SI_GetUTCTimeStamp;
    table.SI_ConvertUTCToLocalTime = &SIFunctions::SI_ConvertUTCToLocalTime;
    table.SI_ConvertLocalToUTCTime = &SIFunctions::SI_ConvertLocalToUTCTime;
    table.SI_PlaySound = &SIFunctions::SI_PlaySound;
    table.SI_StopSound = &SIFunctions::SI_StopSound;
    table.SI_GetVeskVersion = &SIFunctions::SI_GetVeskVersion;
    table.SI_GetTime = &SIFunctions::SI_GetTime;
    // Runs last, so a row written in both places would end up with the rendering version.
    SIRenderingFunctions::WriteRows(table);
}

// Pairs with RestorePreviousTable, one install to one restore, since there is room to remember a
// single earlier table.
void SIFunctions::InstallPortTable() {
    g_previousTable = SI_GetCalloutTable();
    // Starts from a copy, so rows the port does not write keep working as before; with no earlier
    // table they start out null.
    g_portTable = g_previousTable != nullptr ? *g_previousTable : SI_CalloutTable{};
    WritePortRows(g_portTable);
    // Set once all rows are written, so the core does not see a half-filled table.
    SI_SetCalloutTable(&g_portTable);
}

void SIFunctions::RestorePreviousTable() {
    // If there was no earlier table this sets null, and the core is left as it was before the
    // install.
    SI_SetCalloutTable(g_previousTable);
    g_previousTable = nullptr;
}

// Lends the player to its mixer for the length of one Play call, so the mixer can reach the player
// while it starts the sound.
Result SoundMixerPrivate::PlaySound(const Sound* sound, unsigned long count, double value) {
    SoundMixer* mixer = player->GetSoundMixer();
    if (mixer == nullptr) return Result::kNoPrivateState;
    // The null mixer is one object for every player on every thread: it
    // needs no player and is never written.
    if (mixer == &NullSoundMixer::ms_instance) return mixer->Play(sound, count, value);
    // Set just before Play and cleared right after, so outside this call the mixer holds no
    // pointer to a player that may be gone.
    mixer->player = player;
    Result result = mixer->Play(sound, count, value);
    mixer->player = nullptr;
    return result;
}

}  // namespace vesk
