/*
 * Answers the call-outs of the movie core without a renderer or sound device. The constructor
 * first fills a table with entries that log their arguments and return a zero value, then puts
 * functions that keep real state over many of them, and installs the table. Those are plain
 * function pointers, so they reach the host through g_active. What they hand out are Objects owned
 * by the host's object set, and Find checks a handle against that set before it is used. Step
 * moves loading resources on, and the destructor frees what is left and puts the previous table
 * and host back.
 */
#include "platform/swf/RecordingHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/RecordingBridge.h"
#include "platform/swf/ScriptThread.h"
#include "platform/swf/SwfWriter.h"

namespace swf {

namespace {

// The table entries have no context of their own, so this is their way to the host. The
// constructor sets it before installing the table, and the destructor restores the earlier value.
RecordingHost* g_active = nullptr;

// The host's own work inside an OwnWork's enter and leave (a plain block
// without one). A call-out the core makes from inside another (a string
// handed back, a block for it) is already inside: only the outermost enters,
// so nesting never deepens the caller's scopes.
thread_local int g_ownWorkDepth = 0;

class OwnWorkScope {
public:
    // The depth goes up for every scope, but leave is taken just by the one that finds it at 0.
    // With one call-out inside another it goes 0, 1, 2: the first scope holds leave, the second
    // holds null and neither enters nor leaves.
    explicit OwnWorkScope(const RecordingHost::OwnWork& work)
        : leave_(g_ownWorkDepth++ == 0 ? work.leave : nullptr) {
        if (leave_ != nullptr && work.enter != nullptr) work.enter();
    }
    ~OwnWorkScope() {
        --g_ownWorkDepth;
        if (leave_ != nullptr) leave_();
    }
    OwnWorkScope(const OwnWorkScope&) = delete;
    OwnWorkScope& operator=(const OwnWorkScope&) = delete;

private:
    // Null when this scope entered nothing, so the destructor has nothing to undo.
    void (*leave_)();
};

// One log line: name then arguments.
struct Line {
    std::string text;
    explicit Line(const char* name) : text(name) {}
    void Add(const std::string& s) {
        text += ' ';
        text += s;
    }
};

// Six significant digits keep the text short and steady: 0.1234567 gives 0.123457 and 1234567
// gives 1.23457e+06.
std::string Number(double v) {
    if (v == 0) {
        v = 0;  // no "-0"
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

// Control characters, quotes, backslashes and bytes from 0x7F up become \xHH, so a value cannot
// break its log line or end its quotes early. A newline gives \x0A, and a two-byte UTF-8 letter
// gives two escapes. A null pointer gives the bare word null, which differs from the quoted text
// "null".
std::string Quoted(const char* s) {
    if (s == nullptr) {
        return "null";
    }
    std::string out = "\"";
    for (; *s != 0; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Keeps at most 1024 code units and turns each one outside ASCII into a question mark, so a
// surrogate pair gives two of them.
std::string Quoted16(const char16_t* s) {
    if (s == nullptr) {
        return "null";
    }
    std::string narrow;
    for (; *s != 0 && narrow.size() < 1024; ++s) {
        narrow += *s < 0x80 ? char(*s) : '?';
    }
    return Quoted(narrow.c_str());
}

// The pointer is looked up and not read, so any value may be passed, also one that was already
// released. A host object shows its number and anything else a star, which keeps the log the same
// from run to run.
std::string Pointer(const void* p) {
    if (p == nullptr) {
        return "null";
    }
    const RecordingHost::Object* object = g_active != nullptr ? g_active->Find(p) : nullptr;
    return object != nullptr ? "#" + std::to_string(object->id) : "*";
}

std::string Format(const ScriptThread* clip) {
    return clip == nullptr ? "null" : "clip" + std::to_string(clip->Serial());
}
std::string Format(ScriptThread* clip) { return Format(static_cast<const ScriptThread*>(clip)); }
// Text passes through as it is, so callers can hand Log a value that Quoted or Pointer has already
// formatted without a second pair of quotes.
std::string Format(const std::string& s) { return s; }
std::string Format(const char* s) { return Quoted(s); }
// Output buffers: never read.
std::string Format(char* p) { return Pointer(p); }
std::string Format(const char16_t* s) { return Quoted16(s); }
// The text is counted, not ended by a zero: encoding 2 is read as 16-bit units, any other as
// bytes. Null data with length 0 is an empty text and gives a pair of quotes; null data with a
// length gives null.
std::string Format(const FI_Text* t) {
    if (t == nullptr || (t->data == nullptr && t->length != 0)) {
        return "null";
    }
    std::string narrow;
    for (uint32_t i = 0; i < t->length && i < 1024; ++i) {
        const unsigned c = t->encoding == 2 ? static_cast<const char16_t*>(t->data)[i]
                                            : static_cast<const unsigned char*>(t->data)[i];
        narrow += c < 0x80 ? char(c) : '?';
    }
    return Quoted(narrow.c_str());
}
std::string Format(bool v) { return v ? "true" : "false"; }
std::string Format(float v) { return Number(v); }
std::string Format(double v) { return Number(v); }
std::string Format(const FI_ColorTransform& t) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "[%d %d %d %d %d %d %d %d]", t.aMul, t.aAdd, t.rMul, t.rAdd, t.gMul, t.gAdd,
                  t.bMul, t.bAdd);
    return buffer;
}
// The count is printed as given, but at most 16 stops are read. Two stops in mode 0 look like
// [count 2 mode 0 0:FF0000FF 255:0000FFFF].
std::string Format(const FI_GradientDescriptor& d) {
    std::string out = "[count " + std::to_string(d.count) + " mode " + std::to_string(d.mode);
    for (int i = 0; i < 16 && i < d.count; ++i) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, " %u:%02X%02X%02X%02X", d.ratios[i], d.colors[i][0], d.colors[i][1],
                      d.colors[i][2], d.colors[i][3]);
        out += buffer;
    }
    return out + "]";
}
// Takes the integer types and enums, which would otherwise be ambiguous between the bool, float
// and double overloads. A uint8_t therefore prints as a number and not as a character. A bool
// still takes its own overload, as a plain function wins over a template on an equal match.
template <typename T>
std::string Format(T v)
    requires std::is_integral_v<T> || std::is_enum_v<T>
{
    return std::to_string(static_cast<long long>(v));
}
// The exclusions matter for pointers to non-const data: a char16_t* would match this template
// better than the const overload and be logged as a pointer instead of as text.
template <typename T>
std::string Format(T* p)
    requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t> &&
             !std::is_same_v<std::remove_cv_t<T>, ScriptThread>)
{
    return Pointer(p);
}

// Adds an argument unless it is an output (a non-const reference).
template <typename A, typename V>
void AddArgument(Line& line, V&& value) {
    // A is the parameter type as the call-out declares it and has to be given by the caller,
    // because the value arrives as an lvalue whatever it was. So a uint32_t& is left out while a
    // const FI_GradientDescriptor& is shown.
    if constexpr ((std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) ||
                  std::is_same_v<std::decay_t<A>, PC_Object*>) {
        (void)value;  // outputs and the instance handle are not shown
    } else {
        line.Add(Format(value));
    }
}

// Moves the text out, so the line must not be used again afterwards.
void Emit(Line& line) {
    if (g_active != nullptr) {
        g_active->Record(std::move(line.text));
    }
}

// Left undefined: the specialization below takes a function pointer type apart, which gives Record
// the exact parameter types, references included.
template <typename Fn>
struct Recorder;

template <typename R, typename... A>
struct Recorder<R (*)(A...)> {
    // The default answer of a call-out that is not served: R() is 0, false or null, and nothing
    // for void. Outputs are left untouched. The call is counted before Records() is asked, so
    // calls goes on rising when the log is full or switched off.
    static R Record(const char* name, A... arguments) {
        if (g_active == nullptr) {
            return R();
        }
        ++g_active->calls;
        if (g_active->Records()) {
            // Built just when it will be kept, so a host that merely counts pays for no
            // formatting.
            Line line(name);
            (AddArgument<A>(line, arguments), ...);
            Emit(line);
        }
        return R();
    }
};

// Log helper for the served call-outs below.
template <typename... V>
void Log(const char* name, const V&... values) {
    // Unlike Recorder, this expects an active host and does not test for one, so it belongs in
    // functions that are reached through an installed table.
    ++g_active->calls;
    if (!g_active->Records()) {
        return;
    }
    Line line(name);
    (line.Add(Format(values)), ...);
    Emit(line);
}

// Call it after the Log of the same call-out with no other line between, since it extends the last
// line, as in "PC_SI_CreateText -> #5". With 99,999 lines the last one is still a real line; with
// 100,000 it is FullLine, which must stay as it is.
void LogResult(const void* result) {
    // The result belongs to the line just logged, unless the log was already full.
    if (g_active->recording && !g_active->lines.empty() && g_active->lines.size() < RecordingHost::MaxLines) {
        g_active->lines.back() += " -> " + Pointer(result);
    }
}

// The served call-outs.
void UpdateFrameInterval(PC_Object*, uint32_t ms) {
    Log("PC_SI_UpdateFrameInterval", ms);
    g_active->intervalMs = ms;
}

void NotifyError(PC_Object*, int error) {
    Log("PC_SI_NotifyError", error);
    g_active->errors.push_back(error);
}

int GetDeviceCapabilities(PC_Object*) {
    Log("PC_SI_GetDeviceCapabilities");
    return 88;
}

// The caller's buffer must hold at least 4 bytes, the three letters and the ending zero.
int GetPlatform(PC_Object*, char* out) {
    Log("PC_SI_GetPlatform");
    if (out != nullptr) {
        std::strcpy(out, "Wii");
    }
    return 1;
}

const char* GetVeskVersion() {
    Log("PC_SI_GetVeskVersion");
    return "2,1,0,2558";
}

// Shared by textures and fonts. A null name or one listed in failing gives null; otherwise the
// object starts with loadSteps steps to go and counts as loaded at once when that is 0.
void* Acquire(const char* callout, char kind, const char* name, ScriptThread* clip) {
    Log(callout, Quoted(name), Format(clip));
    if (name == nullptr || g_active->failing.count(name) != 0) {
        LogResult(nullptr);
        return nullptr;
    }
    RecordingHost::Object* object = g_active->NewObject(kind, name, g_active->loadSteps);
    // The serial is kept instead of the pointer, so Waiting can compare it later without touching
    // a clip that may be gone. 0 stands for no clip.
    object->clip = clip != nullptr ? clip->Serial() : 0;
    if (kind == 'f') {
        // The tag is built here, so changing fontFirst or fontCount later affects the next fonts
        // and not those already handed out.
        object->tag = RecordingHost::MakeFontTag(g_active->fontFirst, g_active->fontCount);
    }
    LogResult(object);
    return object;
}

void* AcquireTexture(PC_Object*, const char* name, ScriptThread* clip) {
    return Acquire("PC_SI_AcquireTexture", 't', name, clip);
}
void* AcquireFont(PC_Object*, const char* name, ScriptThread* clip) {
    return Acquire("PC_SI_AcquireFont", 'f', name, clip);
}

// The bytes returned belong to the font object and last until it is released. A handle that is
// unknown or not a font gives null and size 0. Whether the font is still loading makes no
// difference here.
const uint8_t* AcquireFontTag(PC_Object*, void* font, unsigned long& size) {
    Log("PC_SI_AcquireFontTag", Pointer(font));
    RecordingHost::Object* object = g_active->Find(font);
    if (object == nullptr || object->kind != 'f' || object->tag.empty()) {
        size = 0;
        return nullptr;
    }
    size = static_cast<unsigned long>(object->tag.size());
    return object->tag.data();
}

// Logged before the release, because afterwards the handle is no longer found and would show as a
// star instead of its number. The other release call-outs keep the same order.
void ReleaseTexture(PC_Object*, void* texture) {
    Log("PC_SI_ReleaseTexture", Pointer(texture));
    g_active->Release(texture);
}
void ReleaseFont(PC_Object*, void* font) {
    Log("PC_SI_ReleaseFont", Pointer(font));
    g_active->Release(font);
}

// Answers 0 for an unknown handle, 1 while loading and 2 once loaded.
int IsResourceAvailable(void* resource) {
    Log("PC_SI_IsResourceAvailable", Pointer(resource));
    RecordingHost::Object* object = g_active->Find(resource);
    return object == nullptr ? 0 : object->status;
}

// A null info is logged as a null address with zeros, and the stream id is still noted and
// answered.
int OpenURLStream(PC_Object*, const FI_URLStreamInfo* info, uint16_t streamId) {
    Log("PC_SI_OpenURLStream", Quoted(info != nullptr ? info->url : nullptr), streamId,
        info != nullptr ? info->postDataLength : 0, info != nullptr ? info->options : 0,
        info != nullptr ? info->flags : 0);
    g_active->openedStreams.push_back(streamId);
    return g_active->openStreamAnswer;
}

bool IsWaitingForVeskResources(PC_Object*, ScriptThread* clip) {
    Log("PC_SI_IsWaitingForVeskResources", Format(clip));
    return clip != nullptr && g_active->Waiting(clip->Serial());
}

// The sound comes back through the reference and the return value is a status: 1 for success, or
// soundFailure with a null sound.
int CacheSound(PC_Object*, const char* name, unsigned long length, void*& sound, ScriptThread* clip) {
    Log("PC_SI_CacheSound", Quoted(name), length, Format(clip));
    if (name == nullptr || g_active->failing.count(name) != 0) {
        sound = nullptr;
        return g_active->soundFailure;
    }
    RecordingHost::Object* object = g_active->NewObject('s', name, g_active->loadSteps);
    object->clip = clip != nullptr ? clip->Serial() : 0;
    sound = object;
    LogResult(object);
    return 1;
}

void FreeCachedSound(PC_Object*, void* sound) {
    Log("PC_SI_FreeCachedSound", Pointer(sound));
    g_active->Release(sound);
}

int RegisterForEvent(PC_Object*, const FI_Text* name) {
    Log("PC_SI_RegisterForEvent", name);
    return 1;
}

int UnregisterEvent(PC_Object*, const FI_Text* name) {
    Log("PC_SI_UnregisterEvent", name);
    return 1;
}

// Binds the clip as the middleware does: the element is the clip's hidden one.
void* RegisterHiddenMovieElement(PC_Object*, ScriptThread* clip, const char16_t* name) {
    Log("PC_SI_RegisterHiddenMovieElement", Format(clip), Quoted16(name));
    std::string narrow = Quoted16(name);
    RecordingHost::Object* object = g_active->NewObject('e', narrow.substr(1, narrow.size() - 2));
    FI_SetHiddenMovieElementPrivate(clip, object);
    LogResult(object);
    return object;
}

void UnregisterHiddenMovieElement(PC_Object*, void* element, bool final) {
    Log("PC_SI_UnregisterHiddenMovieElement", Pointer(element), final);
    // The clip keeps its binding until it goes.
    if (final) {
        g_active->Release(element);
    }
}

// The localizer answers the id and its arguments, separated by spaces.
int GetLocalizedText(PC_Object*, const char16_t* id, int count, const char16_t* const* arguments,
                     FI_ReturnString* out) {
    // The line is put together by hand because the number of arguments varies. An id "A" with the
    // arguments "x" and "y" gives the text "A x y". A null argument adds just its space, and a
    // null argument list is read as empty.
    Line line("PC_SI_GetLocalizedText");
    line.Add(Quoted16(id));
    std::vector<char16_t> text;
    for (const char16_t* p = id; p != nullptr && *p != 0; ++p) {
        text.push_back(*p);
    }
    for (int i = 0; i < count && arguments != nullptr; ++i) {
        line.Add(Quoted16(arguments[i]));
        text.push_back(' ');
        for (const char16_t* p = arguments[i]; p != nullptr && *p != 0; ++p) {
            text.push_back(*p);
        }
    }
    text.push_back(0);
    // Counted and logged before the text is handed over: setUTF16String can make call-outs itself,
    // and their lines should follow this one.
    ++g_active->calls;
    if (g_active->Records()) {
        Emit(line);
    }
    // Answers 1 when the receiver took the text, and 0 when there is no receiver or it refused.
    return out != nullptr && out->setUTF16String != nullptr && out->setUTF16String(out, text.data()) != 0 ? 1 : 0;
}

void* CreateGradient(PC_Object*, const FI_GradientDescriptor& descriptor, uint32_t& bytes, ScriptThread* clip) {
    Log("PC_SI_CreateGradient", Format(descriptor), Format(clip));
    bytes = 0;
    RecordingHost::Object* object = g_active->NewObject('g', "");
    LogResult(object);
    return object;
}

void DeleteGradient(PC_Object*, void* gradient) {
    Log("PC_SI_DeleteGradient", Pointer(gradient));
    g_active->Release(gradient);
}

// The size reported is worked out from the count and no vertex memory is reserved: 100 vertices
// give 1200 bytes with colour and 800 without.
void* CreateVertexCache(PC_Object*, uint32_t count, uint32_t& bytes, bool hasColor, bool& xyOnly,
                        bool& rendererCache, bool& memory) {
    Log("PC_SI_CreateVertexCache", count, hasColor);
    bytes = count * (hasColor ? 12 : 8);
    xyOnly = true;
    rendererCache = false;
    memory = true;
    RecordingHost::Object* object = g_active->NewObject('v', "");
    LogResult(object);
    return object;
}

// Writes the positions after the count and flag, as in "1,2.5" for x 1 and y 2.5. With null
// vertices the line still shows the count.
void FeedVertexCache(PC_Object*, void* cache, const FI_Vertex* vertices, uint32_t count, int flag) {
    ++g_active->calls;
    if (!g_active->Records()) {
        return;
    }
    Line line("PC_SI_FeedVertexCache");
    line.Add(Pointer(cache));
    line.Add(std::to_string(count));
    line.Add(std::to_string(flag));
    for (uint32_t i = 0; vertices != nullptr && i < count; ++i) {
        line.Add(Number(vertices[i].x) + "," + Number(vertices[i].y));
    }
    Emit(line);
}

void DeleteVertexCache(PC_Object*, void* cache) {
    Log("PC_SI_DeleteVertexCache", Pointer(cache));
    g_active->Release(cache);
}

void IsVertexCacheCleanupRequired(PC_Object*, bool& rendererOver, bool& memoryOver) {
    Log("PC_SI_IsVertexCacheCleanupRequired");
    const RecordingHost& host = *g_active;
    // The comparison is strict: with a textBudget of 2 two live texts pass and the third sets the
    // flag, and with 0 the first one does. It counts by walking all live objects.
    rendererOver = host.cleanupRequired || host.rendererOver ||
                   (host.textBudget >= 0 && host.LiveObjects('x') > host.textBudget);
    memoryOver = host.cleanupRequired || host.memoryOver;
}

void* CreateText(PC_Object*) {
    Log("PC_SI_CreateText");
    RecordingHost::Object* object = g_active->NewObject('x', "");
    LogResult(object);
    return object;
}

// Needs a font that is not null and a text this host knows. The buffer is entered in the text's
// list, which is how DeleteText and Release find it.
void* CreateTextBuffer(PC_Object*, void* text, void* font, uint16_t height, uint8_t r, uint8_t g, uint8_t b,
                       uint8_t a, uint32_t count) {
    Log("PC_SI_CreateTextBuffer", Pointer(text), Pointer(font), height, r, g, b, a, count);
    if (font == nullptr || g_active->Find(text) == nullptr) {
        LogResult(nullptr);
        return nullptr;
    }
    RecordingHost::Object* object = g_active->NewObject('b', "");
    g_active->Find(text)->buffers.push_back(object);
    LogResult(object);
    return object;
}

void DeleteText(PC_Object*, void* text) {
    Log("PC_SI_DeleteText", Pointer(text));
    RecordingHost::Object* owner = g_active->Find(text);
    if (owner == nullptr) {
        return;
    }
    // Must come before the release below, since the list of buffers is part of the text object.
    g_active->ReleaseBuffers(owner);  // its buffers go with it
    g_active->Release(text);
}

// Copies the bytes, so the caller may free its own; an earlier copy is replaced.
void CreateVeskFileBuffer(const uint8_t* bytes, unsigned long size, void* owner) {
    Log("PC_SI_CreateVeskFileBuffer", size, Pointer(owner));
    g_active->fileBuffer.assign(bytes, bytes + size);
}

// The two clocks are separate settings, and reading them is neither logged nor counted.
uint32_t GetTime() { return g_active->timeMs; }
// Whole milliseconds, rounded down: 16,667 microseconds give 16. The 32-bit result wraps after
// about 49.7 days.
uint32_t GetTickTime(PC_Object*) { return uint32_t(g_active->clockUs / 1000); }

// Sits directly before each block so that VeskFree can tell its size. With an 8-byte size_t the
// two fields make 16 bytes, so the block behind them keeps the 16-byte alignment malloc gives
// there.
struct BlockHeader {
    std::size_t size;
    std::size_t pad;
};

void* VeskMalloc(void*, void* pool, unsigned long size, const char*, unsigned long) {
    // Every attempt takes an index, also one that then fails: with failAllocation 0 the first
    // request gets null, and the next has index 1 and goes through.
    const uint64_t index = g_active->allocations++;
    if (g_active->failAllocation >= 0 && index == uint64_t(g_active->failAllocation)) {
        return nullptr;
    }
    if (pool != nullptr) {
        RecordingHost::Object* p = g_active->Find(pool);
        // A request smaller than its pool's block size is raised to it, so 24 bytes from a pool of
        // 32 count as 32 in liveBytes. Larger requests keep their size.
        if (p != nullptr && p->kind == 'p' && size < p->poolSize) {
            size = p->poolSize;
        }
    }
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) {
        return nullptr;
    }
    header->size = size;
    ++g_active->liveBlocks;
    g_active->liveBytes += int64_t(size);
    return header + 1;
}

// Accepts null or a block from VeskMalloc; another pointer has no header in front of it to step
// back to.
void VeskFree(void* block) {
    if (block == nullptr) {
        return;
    }
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    --g_active->liveBlocks;
    g_active->liveBytes -= int64_t(header->size);
    std::free(header);
}

// A pool is just a record of the block size and holds no memory. It takes a number like any other
// object, so each new pool shifts the numbers that later objects show in the log.
void* GetClassPool(void*, const char* name, unsigned long size, unsigned long) {
    RecordingHost::Object* pool = g_active->NewObject('p', name != nullptr ? name : "");
    pool->poolSize = size;
    return pool;
}

// Each block is a malloc of its own, remembered in order of creation. Size 0 still asks for one
// byte, so null means failure. These blocks are not part of allocations or liveBytes.
void* StackAlloc(PC_Object*, unsigned long size, const char*, unsigned long) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        g_active->stack_.push_back(block);
    }
    return block;
}

// The marker is the number of stack blocks dressed as a pointer, so it must not be dereferenced,
// and it is null when there are none.
void* GetStackAllocMarker(PC_Object*) { return reinterpret_cast<void*>(uintptr_t(g_active->stack_.size())); }

void FreeStackAllocMarker(PC_Object*, void* marker) {
    const std::size_t keep = std::size_t(reinterpret_cast<uintptr_t>(marker));
    // Frees the newest blocks first until the marker's count is left: with marker 3 and five
    // blocks, the last two go. A marker at or above the present count frees nothing.
    while (g_active->stack_.size() > keep) {
        std::free(g_active->stack_.back());
        g_active->stack_.pop_back();
    }
}

}  // namespace

// The table and host found here are put back by the destructor, so hosts that overlap must be
// destroyed in the reverse order of their creation.
RecordingHost::RecordingHost(OwnWork ownWork)
    : previous_(SI_GetCalloutTable()), previousActive_(g_active) {
// The call-out list is expanded to give the entries a Recorder function under the call-out's name.
// The lambdas capture nothing, which is what lets them become plain function pointers.
#define SWF_SI_RECORD_P(result, callout, entry, params, args)                                      \
    table_.entry = [] SWF_SI_PARAMS_P(params) -> result {                                          \
        return Recorder<decltype(SI_CalloutTable::entry)>::Record(#callout, handle SWF_SI_TAIL args); \
    };
#define SWF_SI_RECORD_H SWF_SI_RECORD_P
#define SWF_SI_RECORD_N(result, callout, entry, params, args)                          \
    table_.entry = [] SWF_SI_PARAMS_N(params) -> result {                              \
        return Recorder<decltype(SI_CalloutTable::entry)>::Record(#callout SWF_SI_TAIL args); \
    };
// Expands to nothing: these entries stay null from the table's initialization unless an assignment
// below sets them.
#define SWF_SI_RECORD_D(result, callout, entry, params, args)
// Unpacks the bracketed arguments behind a handle and adds the comma just when there are some: (a,
// b) gives ", a, b" and () gives nothing.
#define SWF_SI_TAIL(...) __VA_OPT__(, ) __VA_ARGS__
#define SWF_SI(form, result, callout, entry, params, args) SWF_SI_RECORD_##form(result, callout, entry, params, args)
#include "platform/swf/SICallouts.def"
#undef SWF_SI
    // The served call-outs replace the logging entries, so these assignments have to follow the
    // expansion above.
    table_.SI_UpdateFrameInterval = UpdateFrameInterval;
    table_.SI_NotifyError = NotifyError;
    table_.SI_GetDeviceCapabilities = GetDeviceCapabilities;
    table_.SI_GetPlatform = GetPlatform;
    table_.SI_GetVeskVersion = GetVeskVersion;
    table_.SI_AcquireTexture = AcquireTexture;
    table_.SI_AcquireFont = AcquireFont;
    table_.SI_AcquireFontTag = AcquireFontTag;
    table_.SI_ReleaseTexture = ReleaseTexture;
    table_.SI_ReleaseFont = ReleaseFont;
    table_.SI_IsResourceAvailable = IsResourceAvailable;
    table_.SI_IsWaitingForVeskResources = IsWaitingForVeskResources;
    table_.SI_OpenURLStream = OpenURLStream;
    table_.SI_CacheSound = CacheSound;
    table_.SI_FreeCachedSound = FreeCachedSound;
    table_.SI_CreateGradient = CreateGradient;
    table_.SI_RegisterForEvent = RegisterForEvent;
    table_.SI_UnregisterEvent = UnregisterEvent;
    table_.SI_RegisterHiddenMovieElement = RegisterHiddenMovieElement;
    table_.SI_UnregisterHiddenMovieElement = UnregisterHiddenMovieElement;
    table_.SI_GetLocalizedText = GetLocalizedText;
    table_.SI_DeleteGradient = DeleteGradient;
    table_.SI_CreateVertexCache = CreateVertexCache;
    table_.SI_FeedVertexCache = FeedVertexCache;
    table_.SI_DeleteVertexCache = DeleteVertexCache;
    table_.SI_IsVertexCacheCleanupRequired = IsVertexCacheCleanupRequired;
    table_.SI_CreateText = CreateText;
    table_.SI_CreateTextBuffer = CreateTextBuffer;
    table_.SI_DeleteText = DeleteText;
    table_.SI_CreateVeskFileBuffer = CreateVeskFileBuffer;
    table_.SI_GetTime = GetTime;
    table_.SI_GetTickTime = GetTickTime;
    table_.SI_VeskMalloc = VeskMalloc;
    table_.SI_VeskFree = VeskFree;
    table_.SI_GetClassPool = GetClassPool;
    table_.SI_StackAlloc = StackAlloc;
    table_.SI_GetStackAllocMarker = GetStackAllocMarker;
    table_.SI_FreeStackAllocMarker = FreeStackAllocMarker;
    // Has to run before the scoped table is made, as that pass skips entries that are still null.
    InstallRecordingBridge(table_);
    g_active = this;
    // Without both functions table_ itself is installed and scoped_ stays empty.
    if (ownWork.enter == nullptr || ownWork.leave == nullptr) {
        SI_SetCalloutTable(&table_);
        return;
    }
    ownWork_ = ownWork;
    // Only this host's table is installed while it is active, so g_active is
    // the host whose entries the scoped ones call.
#define SWF_SI_SCOPED_P(result, callout, entry, params, args)                    \
    if (table_.entry != nullptr) {                                             \
        scoped_.entry = [] SWF_SI_PARAMS_P(params) -> result {                 \
            const OwnWorkScope work(g_active->ownWork_);                       \
            return g_active->table_.entry(handle SWF_SI_TAIL args);            \
        };                                                                     \
    }
#define SWF_SI_SCOPED_H SWF_SI_SCOPED_P
// This form has no handle, so the bracketed arguments serve directly as the call's argument list.
#define SWF_SI_SCOPED_N(result, callout, entry, params, args)                    \
    if (table_.entry != nullptr) {                                             \
        scoped_.entry = [] SWF_SI_PARAMS_N(params) -> result {                 \
            const OwnWorkScope work(g_active->ownWork_);                       \
            return g_active->table_.entry args;                                \
        };                                                                     \
    }
// Unlike in the first pass these are wrapped too, because an assignment or the bridge may have
// filled them; the null test leaves out the rest.
#define SWF_SI_SCOPED_D SWF_SI_SCOPED_N
#define SWF_SI(form, result, callout, entry, params, args) SWF_SI_SCOPED_##form(result, callout, entry, params, args)
#include "platform/swf/SICallouts.def"
#undef SWF_SI
#undef SWF_SI_SCOPED_P
#undef SWF_SI_SCOPED_H
#undef SWF_SI_SCOPED_N
#undef SWF_SI_SCOPED_D
    SI_SetCalloutTable(&scoped_);
}

RecordingHost::~RecordingHost() {
    for (void* block : stack_) {
        std::free(block);
    }
    // Text buffers are in this set themselves, so a plain delete frees each object once. Going
    // through Release would also change the set during the loop.
    for (Object* object : objects_) {
        delete object;
    }
    SI_SetCalloutTable(previous_);
    g_active = previousActive_;
}

RecordingHost* RecordingHost::Active() { return g_active; }

PC_Object* RecordingHost::CreatePlayer(uint32_t flags) {
    PC_Object* handle = FI_CreatePlayer(this, nullptr, this, nullptr, flags);
    if (handle != nullptr && handle->player != nullptr) {
        // The sink gets no context and writes to whichever host is active when the trace arrives.
        // Trace lines fill the log but do not add to calls.
        handle->player->Script().SetTraceSink(
            [](void*, const char* text) {
                if (g_active != nullptr && g_active->Records()) {
                    const OwnWorkScope work(g_active->ownWork_);
                    g_active->Record(std::string("trace ") + text);
                }
            },
            nullptr);
    }
    return handle;
}

void RecordingHost::Step() {
    if (loading_ == 0) {
        return;
    }
    for (Object* object : objects_) {
        // An object made with loading 3 goes to 2, then 1, and becomes loaded in the third step.
        if (object->loading == 1) {
            Loaded(object);
        } else if (object->loading > 1) {
            --object->loading;
        }
    }
}

void RecordingHost::Record(std::string line) {
    if (!Records()) {
        return;
    }
    lines.push_back(lines.size() + 1 < MaxLines ? std::move(line) : std::string(FullLine));
}

// Leaves the log empty, so a full one takes lines again.
std::vector<std::string> RecordingHost::TakeLines() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
}

bool RecordingHost::Waiting(uint32_t clip) const {
    if (loading_ == 0) {
        return false;
    }
    for (const Object* object : objects_) {
        if (object->clip == clip && object->loading > 0) {
            return true;
        }
    }
    return false;
}

void RecordingHost::ReleaseBuffers(Object* text) {
    for (Object* buffer : text->buffers) {
        objects_.erase(buffer);
        delete buffer;
    }
    // DeleteText calls this and then Release, which calls it again; the cleared list leaves
    // nothing to delete twice.
    text->buffers.clear();
}

void RecordingHost::Loaded(Object* object) {
    // Release also comes here for an object that goes while still loading. The test keeps loading_
    // equal to the number of loading objects, which Step and Waiting rely on for their early
    // return.
    if (object->loading > 0) {
        object->loading = 0;
        --loading_;
    }
    object->status = 2;
}

int64_t RecordingHost::LiveObjects() const {
    int64_t n = 0;
    for (const Object* object : objects_) {
        // Adds 1 for each object that is not a pool.
        n += object->kind != 'p';
    }
    return n;
}

int64_t RecordingHost::LiveObjects(char kind) const {
    int64_t n = 0;
    for (const Object* object : objects_) {
        n += object->kind == kind;
    }
    return n;
}

RecordingHost::Object* RecordingHost::NewObject(char kind, const std::string& name, int loading) {
    auto* object = new Object();
    object->id = nextId_++;
    object->kind = kind;
    object->name = name;
    object->loading = loading;
    object->status = loading > 0 ? 1 : 2;
    // Adds 1 when the object starts out loading, matched by the decrement in Loaded.
    loading_ += loading > 0;
    objects_.insert(object);
    return object;
}

// Searches by address and does not read through the pointer, so stale or foreign pointers may be
// asked about. The const_cast just fits the set's key type.
RecordingHost::Object* RecordingHost::Find(const void* pointer) const {
    if (pointer == nullptr) {
        return nullptr;
    }
    auto it = objects_.find(static_cast<Object*>(const_cast<void*>(pointer)));
    return it != objects_.end() ? *it : nullptr;
}

// Unknown pointers are ignored. Loaded runs first to keep the loading count right, and the object
// leaves the set before it is deleted.
void RecordingHost::Release(const void* pointer) {
    Object* object = Find(pointer);
    if (object != nullptr && --object->refs <= 0) {
        Loaded(object);
        ReleaseBuffers(object);
        objects_.erase(object);
        delete object;
    }
}

std::vector<uint8_t> RecordingHost::MakeFontTag(uint16_t first, uint16_t count) {
    std::vector<uint8_t> out;
    SwfWriter<std::vector<uint8_t>> w(out);
    w.U16(0);       // id, replaced by the core
    w.U8(0x84);     // layout, wide codes
    w.U8(0);        // language
    // The length of the name that follows.
    w.U8(4);
    w.Bytes_("stub", 4);
    w.U16(count);
    // Offsets count from the start of the offset table, which holds count glyph entries and one
    // for the code table, 2 bytes each. For 95 glyphs the shapes begin at 192, glyph i is at 192 +
    // 2i, and the code table is at 382.
    const uint32_t table = count * 2u + 2u;
    for (uint16_t i = 0; i < count; ++i) {
        w.U16(table + 2u * i);
    }
    w.U16(table + 2u * count);  // code table
    // Each shape is exactly 2 bytes, which the step of 2 in the offsets above depends on.
    for (uint16_t i = 0; i < count; ++i) {
        w.U8(0x10);  // one fill bit, no line bits
        w.U8(0x00);  // end of shape
    }
    for (uint16_t i = 0; i < count; ++i) {
        w.U16(uint16_t(first + i));
    }
    w.U16(16000);
    w.U16(4000);
    w.U16(0);
    for (uint16_t i = 0; i < count; ++i) {
        // Four widths repeat by code: 8000, 9000, 10000 and 11000. Code 65 leaves 1 when divided
        // by 4, so it gets 20 x 450 = 9000.
        w.U16(uint16_t(20u * (400u + 50u * ((first + i) % 4u))));
    }
    for (uint16_t i = 0; i < count; ++i) {
        // A rectangle whose 5-bit field size is 0 has no further data and is padded to one byte.
        w.U8(0);  // empty bounds
    }
    w.U16(0);  // no kerning
    return out;
}

}  // namespace swf
