// halctool vesk: a movie through the UI middleware's player.
//
//   vesk run MOVIE --frames N [--input FILE] [--wait T]
//       the recording host under the port's call-out rows, counting engine
//       hooks, files from the current folder (textures and sounds loading T
//       steps), then LoadMovie and N steps of Tick(interval, 1, 5) and
//       Render(); the input file's lines go in before their frame's step.
//       --provider NAME=RECORDS.xml serves the movie's data providers of that
//       name from the records; every call they get is printed. Every row is
//       the port's: the table under it only reports a row reached (exit 1).
//       The tool's bridge prints what the movie sends, gets, sets and opens.
//       --disc DIR [--nand N] [--today YYYYMMDD] serves the other names from
//       the game's own providers over start-up's profile, UI host and
//       catalogue (VeskDiscSession); every call prints its line and the data
//       answered or received (ProviderRecorder). Each step also runs the
//       profile's update; the run ends once no save is left.
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/xml/XmlNesting.h"
#include "platform/swf/RecordingHost.h"
#include "platform/swf/ScriptThread.h"
#include "platform/swf/SwfTestHooks.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"
#include "tools/halctool/ProviderRecorder.h"
#include "tools/halctool/VeskDiscSession.h"
#include "ui/CVeskFactory.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/Factory.h"
#include "ui_middleware/FileReader.h"
#include "ui_middleware/Gradient.h"
#include "ui_middleware/ActionScriptBridge.h"
#include "ui_middleware/Localizer.h"
#include "ui_middleware/NullObject.h"
#include "ui_middleware/DataProvider.h"
#include "ui_middleware/DefaultBasicString.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/MovieElementPrivate.h"
#include "ui_middleware/PlayerController.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/SIFunctions.h"
#include "ui_middleware/Sound.h"
#include "ui_middleware/Texture.h"

namespace {

// The lines described here are built in several places: ToolPlayer, ToolProvider, ToolBridge and
// Run. A change of format in one of them has to be repeated in this text.
constexpr const char* VeskUsage =
    "  vesk run MOVIE --frames N [--input FILE] [--wait T] [--provider NAME=RECORDS.xml]...\n"
    "           [--disc DIR [--nand N] [--today YYYYMMDD]]\n"
    "                               plays MOVIE through the middleware's player on the port's call-outs:\n"
    "                               load R, frame N tick R render R, interval US, listen NAME, unlisten NAME,\n"
    "                               trace TEXT, then memory pages P heap H (exit 1 for a failed load or memory\n"
    "                               left); input lines: FRAME key CODE down|up, FRAME mouse X Y down|up|move,\n"
    "                               FRAME event NAME ARG..., FRAME unload, get NAME VALUE, text ID VALUE,\n"
    "                               FRAME bind ELEMENT CLIP,\n"
    "                               FRAME tween ELEMENT PROPERTY EASE FROM TO SECONDS once|loop [END],\n"
    "                               FRAME untween ELEMENT PROPERTY; providers print provider \"NAME\" make|none|\n"
    "                               delete, request ARGS -> status S length L, getLength -> L, insertAt|replace\n"
    "                               I M=V... -> R, remove I -> B; the bridge prints PC_SI_Send|Set TEXT...,\n"
    "                               PC_SI_Get NAME... -> VALUE|0, PC_SI_GetURL URL TARGET; --disc serves the other\n"
    "                               names from the game's providers on DIR's catalogue and N's newest slot (else a\n"
    "                               temporary flash folder), printing the data of each answer and replaced item\n"
    "                               below its line (two spaces per level), until no save is left";

// Both bounds are inclusive. The first test refuses text without digits, the second trailing
// characters such as in "12x". strtol clamps on overflow, which the upper bounds used here refuse.
// out is written even when the answer is false.
bool ParseCount(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == 0 && out >= low && out <= high;
}

// What the run prints besides its step lines, in the order it happened:
// the tool's, built and kept on host memory (a step may trace tens of
// thousands of lines) while the movie plays on the console's heaps.
std::vector<std::string> g_pending;

// Takes a callable and not a finished string so that the text is built after the switch to host
// memory. The callable runs before Pend returns, so capturing locals by reference is fine.
template <typename Make>
void Pend(const Make& make) {
    const HostMemory hostMemory;
    g_pending.push_back(make());
}

// Run prints its own "load", "input" or "frame" line first and flushes afterwards, so whatever
// happened during a step appears below that step's line.
void Flush() {
    for (const std::string& line : g_pending) std::printf("%s\n", line.c_str());
    g_pending.clear();
}

// A null pointer gives an empty string. Each unit outside ASCII becomes one '?', so a surrogate
// pair shows as two.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// Memory the middleware holds.
long g_heapBlocks = 0;
// Both counts rise on a successful allocation and fall on a free, so they have to be back at 0
// after Engine::Shutdown. Run prints them then and fails if something is left.
long g_pages = 0;

void* HeapAlloc(std::uint32_t size, std::uint32_t alignment, vesk::Player*, const vesk::Engine::AllocInfo&) {
    // aligned_alloc may refuse an alignment smaller than a pointer, so small requests are raised
    // to that.
    const std::size_t a = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    // The size is rounded up to a multiple of the alignment, as aligned_alloc requires: with
    // 8-byte pointers, 10 bytes at alignment 4 become 16 bytes at alignment 8.
    void* block = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (block != nullptr) ++g_heapBlocks;
    return block;
}
void HeapFree(void* block) {
    --g_heapBlocks;
    std::free(block);
}
// Serves as size and alignment of a page and is also the size told to the engine in
// SetPageAllocHook, so the hook and the engine agree through this one constant.
constexpr std::uint32_t PageSize = 32768;
void* PageAlloc(vesk::Player*) {
    void* page = std::aligned_alloc(PageSize, PageSize);
    if (page != nullptr) ++g_pages;
    return page;
}
void PageFree(void* page, vesk::Player*) {
    --g_pages;
    std::free(page);
}

// Game objects: files from the current folder; textures and sounds that load
// for a number of steps.
class ToolReader : public vesk::FileReader {
public:
    // Reads the whole file into memory at once; Read and GetFileSize then work on that copy and no
    // host file stays open.
    vesk::Result Open(const char* path) override {
        return halctool::ReadHostFile(path, m_bytes) ? vesk::Result(0) : vesk::Result(vesk::Result::kOpenFailed);
    }
    // Copies from the start of the file and keeps no position between calls. got is the smaller of
    // the request and the file: 100 bytes asked of a 60-byte file give 60.
    vesk::Result Read(unsigned char* destination, unsigned long size, unsigned long& got) override {
        got = size < m_bytes.size() ? size : m_bytes.size();
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (got != 0) std::memcpy(destination, m_bytes.data(), got);
        return 0;
    }
    vesk::Result GetFileSize(unsigned long& size) const override {
        size = m_bytes.size();
        return 0;
    }

private:
    std::vector<u8> m_bytes;
};

// Loads in the background for the tool's wait, one step per frame.
int g_wait = 0;
// Points at the remaining steps of each texture and sound made so far. A destroyed object leaves a
// null entry, so StepLoads has to test each one.
std::vector<int*> g_countdowns;

// The constructor registers the address of m_left, so an object has to stay where it was built. A
// copy would carry the count but would not be registered, and its load would not move on.
template <typename Base>
class Waiting : public Base {
public:
    Waiting() : m_left(g_wait) { g_countdowns.push_back(&m_left); }
    // Clears the object's entry; otherwise StepLoads would count down in freed memory.
    ~Waiting() override {
        for (auto& c : g_countdowns) {
            if (c == &m_left) c = nullptr;
        }
    }
    // The count starts when the object is built, not here. With --wait 3 the load is pending and
    // completes after three calls of StepLoads; with 0 it is done at once.
    vesk::Result Start() { return m_left > 0 ? vesk::Result(vesk::Result::kPending) : vesk::Result(0); }
    bool HasAsyncLoadCompleted() const override { return m_left <= 0; }
    bool HasAsyncLoadFailed() const override { return false; }

private:
    int m_left;
};

// The path is ignored and no picture is read, so a texture whose file is missing loads as well.
// Its size is given as 1 by 1.
class ToolTexture : public Waiting<vesk::Texture> {
public:
    vesk::Result Load(const char*) override { return Start(); }
    vesk::Result GetSize(unsigned long& width, unsigned long& height) const override {
        width = height = 1;
        return 0;
    }
};

class ToolSound : public Waiting<vesk::Sound> {
public:
    vesk::Result Load(const char*) override { return Start(); }
};

class ToolGradient : public vesk::Gradient {
public:
    vesk::Result Build(const vesk::GradientInfo&) override { return 0; }
};


// Data providers served from record files: <provider reads="M..."> holding
// <record>s of <string|number|bool name value/>, <object name> and
// <array name> (nested the same way).
struct Field {
    // kind is the XML element's name. The scalar kinds keep their text in value until ValueOf
    // converts it; objects and arrays use children.
    std::string kind, name, value;
    std::vector<Field> children;
};

// reads names the item members printed when the movie inserts or replaces. records is what
// requests are answered from, and Remove shortens it.
struct Records {
    std::string name;
    std::vector<std::string> reads;
    std::vector<std::vector<Field>> records;
};

std::vector<Records> g_providers;
// --disc: names without records go to the game's providers.
bool g_gameProviders = false;

// Fifteen significant digits keep short decimals short: 3 prints as "3" and 0.1 as "0.1", without
// the digits of its binary form.
std::string NumberText(double number) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", number);
    return text;
}

// Nesting deeper than this is refused: the members are built recursively.
constexpr int kMaxFieldDepth = 32;

// Calls itself for each object or array and stops at the first error, which names the line in the
// XML. A record's own members are read at depth 0, so 32 nested levels pass and the 33rd is
// refused. On failure out may be partly filled; the callers then drop it.
bool ReadFields(const TiXmlElement* parent, std::vector<Field>& out, std::string& error, int depth = 0) {
    if (depth > kMaxFieldDepth) {
        error = "objects and arrays nested more than " + std::to_string(kMaxFieldDepth) + " deep (line " +
                std::to_string(parent->Row()) + ")";
        return false;
    }
    for (const TiXmlElement* e = parent->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        Field field;
        field.kind = e->Value();
        const char* name = e->Attribute("name");
        const char* value = e->Attribute("value");
        // A missing name is no error, since the entries of an array are placed by order and need
        // none.
        field.name = name != nullptr ? name : "";
        if (field.kind == "string" || field.kind == "number" || field.kind == "bool") {
            if (value == nullptr) {
                error = "<" + field.kind + "> needs a value (line " + std::to_string(e->Row()) + ")";
                return false;
            }
            field.value = value;
            // Numbers and bools are checked while loading, so that ValueOf can convert them later,
            // in the middle of a movie's request, without a failure path.
            if (field.kind == "number") {
                char* end = nullptr;
                std::strtod(value, &end);
                if (end == value || *end != 0) {
                    error = "not a number: " + field.value + " (line " + std::to_string(e->Row()) + ")";
                    return false;
                }
            } else if (field.kind == "bool" && field.value != "true" && field.value != "false") {
                error = "a bool is true or false (line " + std::to_string(e->Row()) + ")";
                return false;
            }
        } else if (field.kind == "object" || field.kind == "array") {
            if (!ReadFields(e, field.children, error, depth + 1)) return false;
        } else {
            error = "unknown element <" + field.kind + "> (line " + std::to_string(e->Row()) + ")";
            return false;
        }
        out.push_back(field);
    }
    return true;
}

bool ReadRecords(const std::string& name, const char* path, std::string& error) {
    std::vector<u8> bytes;
    if (!halctool::ReadHostFile(path, bytes)) {
        error = std::string("cannot read ") + path;
        return false;
    }
    // The bytes are checked before TinyXML sees them, so a malformed file is refused with a reason
    // and not parsed in part.
    const std::string problem = halctool::XmlProblem(bytes);
    if (!problem.empty()) {
        error = std::string(path) + ": " + problem;
        return false;
    }
    TiXmlDocument document;
    // The padded text is a temporary that lasts until Parse returns. That is enough, as the
    // document keeps its own copies of names and values.
    document.Parse(XmlNesting::Padded(reinterpret_cast<const char*>(bytes.data()), bytes.size()).data(), nullptr,
                   TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "provider") != 0) {
        error = std::string(path) + ": the root is not <provider>";
        return false;
    }
    Records records;
    records.name = name;
    if (const char* reads = root->Attribute("reads")) {
        std::string all = reads;
        // Splits at spaces and skips runs of them, so "id  name" gives "id" and "name" with no
        // empty entry between. Without the attribute the list stays empty and changes are printed
        // without members.
        for (std::size_t i = 0; i < all.size();) {
            const std::size_t start = all.find_first_not_of(' ', i);
            if (start == std::string::npos) break;
            const std::size_t stop = all.find(' ', start);
            records.reads.push_back(all.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
            i = stop == std::string::npos ? all.size() : stop;
        }
    }
    for (const TiXmlElement* r = root->FirstChildElement(); r != nullptr; r = r->NextSiblingElement()) {
        if (std::strcmp(r->Value(), "record") != 0) {
            error = std::string(path) + ": only <record>s go into <provider> (line " + std::to_string(r->Row()) + ")";
            return false;
        }
        std::vector<Field> fields;
        if (!ReadFields(r, fields, error)) {
            error = std::string(path) + ": " + error;
            return false;
        }
        records.records.push_back(fields);
    }
    // Added once the whole file has proved valid. ToolProvider keeps references to these entries
    // and growth of the vector would move them, so all record files have to be read before the
    // movie loads.
    g_providers.push_back(records);
    return true;
}

// Makes one UTF-16 unit of each byte, which is exact for ASCII text.
std::u16string Wide16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Declared ahead because Fill and ValueOf call each other for nested objects.
vesk::ASValue ValueOf(const Field& field, vesk::Player* player);

void Fill(vesk::ASObject& object, const std::vector<Field>& fields, vesk::Player* player) {
    for (const Field& f : fields) object.SetVariable(f.name.c_str(), ValueOf(f, player));
}

// Builds a fresh value from the stored text each time. ReadFields lets five kinds through, so the
// last branch can be nothing but an array; its entries are pushed in file order and their names
// are not used.
vesk::ASValue ValueOf(const Field& field, vesk::Player* player) {
    vesk::ASValue value(player);
    if (field.kind == "string") {
        value.Set(Wide16(field.value).c_str());
    } else if (field.kind == "number") {
        value.Set(std::strtod(field.value.c_str(), nullptr));
    } else if (field.kind == "bool") {
        value.Set(field.value == "true");
    } else if (field.kind == "object") {
        vesk::ASObject object(player);
        Fill(object, field.children, player);
        value.Set(object);
    } else {
        vesk::ASArray array(player);
        for (const Field& f : field.children) array.Push(ValueOf(f, player));
        value.Set(array);
    }
    return value;
}

// A member of an item as the movie gave it.
std::string MemberText(const vesk::ASObject& item, const std::string& name, vesk::Player* player) {
    vesk::ASValue value(player);
    // A member the item does not have prints the same as one that is set to undefined.
    if (item.GetVariable(name.c_str(), value).HasFailed()) return "undefined";
    vesk::ASValue::ValueType type = vesk::ASValue::kUndefined;
    value.GetType(type);
    switch (type) {
        case vesk::ASValue::kNumber: {
            double number = 0;
            value.Get(number);
            return NumberText(number);
        }
        case vesk::ASValue::kBoolean: {
            bool flag = false;
            value.Get(flag);
            return flag ? "true" : "false";
        }
        case vesk::ASValue::kString: {
            vesk::DefaultBasicString<char16_t> text{vesk::DefaultContainerInterface(player)};
            value.Get(text);
            return halctool::QuotedText(Narrow(text.CStr()));
        }
        // Nested containers are named by kind and not walked, so each change stays on one line.
        case vesk::ASValue::kObject: return "[object]";
        case vesk::ASValue::kArray: return "[array]";
        case vesk::ASValue::kUndefined: return "undefined";
        default: return "other";
    }
}

// Works on the shared entry in g_providers and not on a copy. A record removed through one
// provider is therefore also gone for another of the same name made later in the run.
class ToolProvider : public vesk::DataProvider {
public:
    explicit ToolProvider(Records& records) : m_records(records) {}
    const std::string& Name() const { return m_records.name; }

    std::int32_t GetLength() override {
        const std::size_t length = m_records.records.size();
        Say("getLength -> " + std::to_string(length));
        return std::int32_t(length);
    }
    // Asks for a count of 1 and not 0, because Answer takes 0 to mean everything from the start
    // position.
    DataResult Request(unsigned long index) override { return Answer(std::to_string(index), index, 1); }
    DataResult Request(unsigned long start, unsigned long count) override {
        return Answer(std::to_string(start) + " " + std::to_string(count), start, count);
    }
    // The extra arguments are printed but do not filter or sort; the records are chosen by start
    // and count as in the other forms.
    DataResult Request(unsigned long start, unsigned long count, const vesk::ASArray& arguments) override {
        return Answer(std::to_string(start) + " " + std::to_string(count) + " " + halctool::ArgumentsText(arguments),
                      start, count);
    }
    // Insert and replace are printed and answered with 0 but leave the records as they are, so
    // later requests and getLength do not show the item. Remove does change them.
    std::int32_t InsertAt(unsigned long index, const vesk::ASObject& item) override {
        return Change("insertAt", index, item);
    }
    std::int32_t Replace(unsigned long index, const vesk::ASObject& item) override {
        return Change("replace", index, item);
    }
    bool Remove(unsigned long index) override {
        // An index past the last record erases nothing and answers false; the call is printed
        // either way.
        const bool inside = index < m_records.records.size();
        if (inside) m_records.records.erase(m_records.records.begin() + long(index));
        Say("remove " + std::to_string(index) + " -> " + (inside ? "true" : "false"));
        return inside;
    }

private:
    void Say(const std::string& what) {
        Pend([&] { return "provider " + halctool::QuotedText(m_records.name) + " " + what; });
    }
    // count 0: every record from start; none there: status 0.
    DataResult Answer(const std::string& arguments, unsigned long start, unsigned long count) {
        vesk::Player* player = GetPlayer();
        vesk::ASArray data(player);
        const std::size_t length = m_records.records.size();
        // With 5 records, start 3 and count 4 would reach 7 and is cut to 5, which delivers two;
        // start 1 and count 2 end at 3. A start behind the last record leaves the loop without a
        // turn.
        const std::size_t end = count == 0 || count > length ? length : start + count > length ? length : start + count;
        std::size_t delivered = 0;
        for (std::size_t i = start; i < end; ++i, ++delivered) {
            vesk::ASObject record(player);
            Fill(record, m_records.records[i], player);
            data.Push(record);
        }
        // The status follows what was delivered, so a request beyond the records is answered as no
        // data with an empty array and not as an error.
        const Status status = delivered != 0 ? kData : kNoData;
        Say("request " + arguments + " -> status " + std::to_string(int(status)) + " length " +
            std::to_string(delivered));
        return DataResult(status, data);
    }
    std::int32_t Change(const char* what, unsigned long index, const vesk::ASObject& item) {
        std::string line = std::string(what) + " " + std::to_string(index);
        // The members come from the records' "reads" list, in its order. Others that the movie put
        // into the item are not printed.
        for (const std::string& member : m_records.reads) line += " " + member + "=" + MemberText(item, member, GetPlayer());
        Say(line + " -> 0");
        return 0;
    }

    Records& m_records;
};

// What is made with new here comes back to the matching Delete overload, so a new kind of object
// needs both halves.
class ToolFactory : public vesk::Factory {
public:
    vesk::FileReader* MakeFileReader() const override { return new ToolReader; }
    vesk::Texture* MakeTexture() const override { return new ToolTexture; }
    vesk::Gradient* MakeGradient() const override { return new ToolGradient; }
    vesk::Sound* MakeSound() const override { return new ToolSound; }
    void Delete(vesk::FileReader* o) const override { delete o; }
    void Delete(vesk::Gradient* o) const override { delete o; }
    void Delete(vesk::Texture* o) const override { delete o; }
    void Delete(vesk::Sound* o) const override { delete o; }
    vesk::DataProvider* MakeDataProvider(vesk::Player* player, const char16_t* name) const override {
        const std::string wanted = halctool::Utf8Text(name);
        // Record files are searched first, so --provider can replace one of the game's own
        // providers under --disc. If two files use the same name, the first one given is taken.
        for (Records& records : g_providers) {
            if (records.name != wanted) continue;
            Pend([&] { return "provider " + halctool::QuotedText(wanted) + " make"; });
            return new ToolProvider(records);
        }
        if (g_gameProviders) {
            // The game's factory, as a panel's player would ask it.
            static const CVesk::CVeskFactory game;
            if (vesk::DataProvider* made = game.MakeDataProvider(player, name)) {
                Pend([&] { return "provider " + halctool::QuotedText(wanted) + " make"; });
                // The wrapper is handed the game's object together with the factory that made it,
                // and the pending list, so its lines fall in order among the others.
                return new halctool::RecordingProvider(wanted, made, game, g_pending);
            }
        }
        Pend([&] { return "provider " + halctool::QuotedText(wanted) + " none"; });
        return nullptr;
    }
    void Delete(vesk::DataProvider* o) const override {
        // Two kinds of provider leave MakeDataProvider, and the cast tells them apart; what is no
        // RecordingProvider must be a ToolProvider. The name is read for the line before the
        // object is gone.
        if (auto* recorded = dynamic_cast<halctool::RecordingProvider*>(o)) {
            Pend([&] { return "provider " + halctool::QuotedText(recorded->Name()) + " delete"; });
            delete recorded;
            return;
        }
        auto* provider = static_cast<ToolProvider*>(o);
        Pend([&] { return "provider " + halctool::QuotedText(provider->Name()) + " delete"; });
        delete provider;
    }
};

// One call is one step of waiting for each load in progress. Counts stop at 0, and entries of
// destroyed objects are skipped.
void StepLoads() {
    for (int* left : g_countdowns) {
        if (left != nullptr && *left > 0) --*left;
    }
}

// These callbacks arrive in the middle of a player call, so they queue their lines; printing at
// once would put them above the line of the step that caused them.
class ToolPlayer : public vesk::Player {
public:
    void OnFrameIntervalChanged(unsigned long long interval) override {
        Pend([&] { return "interval " + std::to_string(interval); });
    }
    void OnEventListenerRegistered(const char16_t* name) override {
        Pend([&] { return "listen " + Narrow(name); });
    }
    void OnEventListenerUnregistered(const char16_t* name) override {
        Pend([&] { return "unlisten " + Narrow(name); });
    }
};

// The game's side of the movie's calls, printed as the core's own lines
// would read; "get" answers from the input's get lines.
class ToolBridge : public vesk::ActionScriptBridge {
public:
    // Filled from the input file before the movie loads and keyed by the first argument of a get;
    // further arguments are printed but do not affect the lookup.
    std::map<std::string, std::string> answers;

    // Each argument brings its own leading space, so the result can follow a row's name directly:
    // a and b give "a" "b" behind one space each.
    static std::string Quoted(unsigned short argc, const char16_t* const* args) {
        std::string out;
        for (unsigned short i = 0; i < argc; ++i) out += " \"" + Narrow(args[i]) + "\"";
        return out;
    }
    vesk::Result ReceiveEvent(vesk::Player*, unsigned short argc, const char16_t* const* args,
                              const EventInfo&) override {
        // A link opened by the movie arrives as an ordinary event of four arguments. It is told
        // apart by its first word and its count, and printed with the second and fourth.
        if (argc == 4 && Narrow(args[0]) == "VeskGetURL") {
            Pend([&] { return "PC_SI_GetURL \"" + Narrow(args[1]) + "\" \"" + Narrow(args[3]) + "\""; });
        } else {
            Pend([&] { return "PC_SI_Send" + Quoted(argc, args); });
        }
        return vesk::Result::kOk;
    }
    vesk::Result GetVariable(vesk::Player*, unsigned short argc, const char16_t* const* args,
                             vesk::BasicStringInterface<char16_t>& value) override {
        // With no arguments the lookup is skipped, as args[0] would not exist.
        const auto it = argc > 0 ? answers.find(Narrow(args[0])) : answers.end();
        // A name without a get line is answered as a failure, which the printed 0 stands for.
        if (it == answers.end()) {
            Pend([&] { return "PC_SI_Get" + Quoted(argc, args) + " -> 0"; });
            return vesk::Result::kFailed;
        }
        Pend([&] { return "PC_SI_Get" + Quoted(argc, args) + " -> \"" + it->second + "\""; });
        const std::u16string text(it->second.begin(), it->second.end());
        value = text.c_str();
        return vesk::Result::kOk;
    }
    vesk::Result SetVariable(vesk::Player*, unsigned short argc, const char16_t* const* args, const char16_t* value,
                             const EventInfo&) override {
        Pend([&] { return "PC_SI_Set" + Quoted(argc, args) + " \"" + Narrow(value) + "\""; });
        return vesk::Result::kOk;
    }
};

// Texts from the input's text lines; other ids as the null localizer shows them.
class ToolLocalizer : public vesk::Localizer {
public:
    // Filled by ReadInput from the text lines before the movie loads.
    std::map<std::string, std::string> texts;

    vesk::Result Localize(const char16_t* id, unsigned short argc, const char16_t* const* args,
                          vesk::BasicStringInterface<char16_t>& text) override {
        const auto it = texts.find(Narrow(id));
        // The null localizer handles ids the input does not list, with the movie's arguments
        // passed on. A text from the input is used as it stands, without them.
        if (it == texts.end()) return vesk::NullObject::GetInstance<vesk::Localizer>().Localize(id, argc, args, text);
        const std::u16string wide(it->second.begin(), it->second.end());
        text = wide.c_str();
        return vesk::Result::kOk;
    }
};

// The table under the port's: a row reached here is one the port left out.
std::string g_rowReached;
// Static because the call-out layer is given its address and uses it for the whole run.
SI_CalloutTable g_reportingTable{};

void InstallReportingTable() {
    g_rowReached.clear();
// Each row of the .def file expands to one assignment, so a row added there is covered without a
// change here. The lambda takes any arguments and captures nothing, which lets it convert to the
// row's function pointer. The first row reached is kept, and the cast of 0 also compiles for rows
// that return void.
#define SWF_SI(form, result, callout, entry, params, args) \
    g_reportingTable.entry = [](auto...) -> result {       \
        if (g_rowReached.empty()) g_rowReached = #entry;   \
        return static_cast<result>(0);                     \
    };
#include "platform/swf/SICallouts.def"
#undef SWF_SI
    // Run installs the table before the engine starts, so the port's own rows come to lie over it.
    SI_SetCalloutTable(&g_reportingTable);
}

// One line of the input file, sent before the step of its frame.
struct Input {
    // Counted from 1 like Run's loop. A frame beyond --frames is accepted but its line is not
    // sent.
    long frame;
    std::vector<std::string> words;  // after the frame
    std::string text;
};

// For empty text strtod leaves end on the terminator, which would look like success, hence the
// separate test. Infinities and NaN are refused.
bool IsNumber(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && std::isfinite(value);
}

// Lines of get and text carry no frame: they go straight into the bridge and the localizer and
// hold from the start, wherever they stand in the file. The others are checked in full and stored
// for Send. The first bad line ends the reading.
bool ReadInput(const char* path, std::vector<Input>& inputs, ToolBridge& bridge, ToolLocalizer& localizer,
               std::string& error) {
    std::vector<u8> bytes;
    if (!halctool::ReadHostFile(path, bytes)) {
        error = std::string("cannot read ") + path;
        return false;
    }
    const std::string all(bytes.begin(), bytes.end());
    std::size_t pos = 0;
    // Counts blank and comment lines too, so the number in an error message is the one an editor
    // shows.
    for (int number = 1; pos < all.size(); ++number) {
        std::size_t end = all.find('\n', pos);
        // A last line without a newline runs to the end of the file; pos then passes the size and
        // ends the loop.
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        // Accepts files with CRLF line ends; otherwise the last word of each line would carry the
        // \r.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> words;
        // Words are split at blanks and tabs and there is no quoting, so a value cannot contain a
        // space.
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t start = line.find_first_not_of(" \t", i);
            if (start == std::string::npos) break;
            const std::size_t stop = line.find_first_of(" \t", start);
            words.push_back(line.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
            i = stop == std::string::npos ? line.size() : stop;
        }
        if (words.empty() || words[0][0] == '#') continue;
        const std::string where = std::string(path) + ":" + std::to_string(number) + ": ";
        if (words[0] == "get") {
            if (words.size() != 3) {
                error = where + "expected get NAME VALUE";
                return false;
            }
            bridge.answers[words[1]] = words[2];
            continue;
        }
        if (words[0] == "text") {
            if (words.size() != 3) {
                error = where + "expected text ID VALUE";
                return false;
            }
            localizer.texts[words[1]] = words[2];
            continue;
        }
        Input in{};
        // Receive the results of the range checks and are not stored; Send converts the words
        // again.
        long x = 0, y = 0, code = 0;
        const std::string action = words.back();
        // Send converts without checks, so a malformed line has to stop here. The frame word
        // counts too: "5 tween box x ease 0 100 2 loop" has 9 words, or 10 with an end event, and
        // its numbers stand at 5, 6 and 7. A new action needs a rule here as well as a branch in
        // Send.
        const bool ok =
            ParseCount(words[0].c_str(), 1, 1000000, in.frame) && words.size() >= 2 &&
            ((words[1] == "key" && words.size() == 4 && ParseCount(words[2].c_str(), 0, 65535, code) &&
              (action == "down" || action == "up")) ||
             (words[1] == "mouse" && words.size() == 5 && ParseCount(words[2].c_str(), 0, 65535, x) &&
              ParseCount(words[3].c_str(), 0, 65535, y) && (action == "down" || action == "up" || action == "move")) ||
             (words[1] == "event" && words.size() >= 3) || (words[1] == "unload" && words.size() == 2) ||
             (words[1] == "bind" && words.size() == 4) || (words[1] == "untween" && words.size() == 4) ||
             (words[1] == "tween" && (words.size() == 9 || words.size() == 10) && IsNumber(words[5]) &&
              IsNumber(words[6]) && IsNumber(words[7]) && (words[8] == "once" || words[8] == "loop")));
        if (!ok) {
            error = where + "expected FRAME key CODE down|up, FRAME mouse X Y down|up|move, FRAME event NAME ARG..., "
                            "FRAME unload, FRAME bind ELEMENT CLIP, FRAME tween ELEMENT PROPERTY EASE FROM TO "
                            "SECONDS once|loop [END], FRAME untween ELEMENT PROPERTY, get NAME VALUE or text ID VALUE";
            return false;
        }
        // The frame is dropped, which moves each index down by one: the tween's FROM is words[5]
        // above but w[4] in Send.
        in.words.assign(words.begin() + 1, words.end());
        // The echoed line is joined again from the words, so extra blanks and tabs of the file do
        // not show in the output.
        for (const std::string& w : words) in.text += (in.text.empty() ? "" : " ") + w;
        inputs.push_back(in);
    }
    return true;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Binds the clip at path to the element as a movie's _veskDPSId does: the
// clip's old element first lets go. -11 without a movie, -12 for no clip.
int Bind(ToolPlayer& player, const std::u16string& element, const std::string& path) {
    vesk::PlayerPrivate* state = player.GetPrivate();
    // Held until the function returns, so finding the movie and changing its clip happen under one
    // lock.
    vesk::PlayerLock lock(state);
    if (state->movie == nullptr) return vesk::Result::kNoMovie;
    PC_Object* core = state->movie->GetCore();
    ScriptThread* clip = SwfTest_FindClip(core, path.c_str());
    if (clip == nullptr) return vesk::Result::kBadArgument;
    if (clip->movieElement != nullptr) vesk::SIFunctions::SI_UnregisterMovieElement(core, clip->movieElement);
    vesk::SIFunctions::SI_RegisterMovieElement(core, clip, element.c_str());
    return 0;
}

// Relies on ReadInput having checked the word counts and numbers. The result is the player's own
// code, which Run prints behind the echoed line.
int Send(ToolPlayer& player, const Input& in) {
    const std::vector<std::string>& w = in.words;
    if (w[0] == "key") {
        return player.SendKeyEvent(std::atoi(w[1].c_str()), w[2] == "down" ? vesk::Player::kKeyDown : vesk::Player::kKeyUp,
                                   0);
    }
    if (w[0] == "mouse") {
        const vesk::Player::MouseState state =
            w[3] == "down" ? vesk::Player::kMouseDown : w[3] == "up" ? vesk::Player::kMouseUp : vesk::Player::kMouseMove;
        return player.SendMouseEvent(static_cast<unsigned short>(std::atoi(w[1].c_str())),
                                     static_cast<unsigned short>(std::atoi(w[2].c_str())), state, 0, 0, 0);
    }
    if (w[0] == "event") {
        std::vector<std::u16string> texts;
        for (std::size_t i = 1; i < w.size(); ++i) texts.push_back(Wide(w[i]));
        // The pointers are collected after texts is complete. A short string keeps its characters
        // inside the string object, so a vector still growing would move them and leave earlier
        // pointers dangling.
        std::vector<const char16_t*> args;
        for (std::size_t i = 1; i < texts.size(); ++i) args.push_back(texts[i].c_str());
        return player.SendEvent(texts[0].c_str(), static_cast<unsigned short>(args.size()), args.data());
    }
    if (w[0] == "bind") return Bind(player, Wide(w[1]), w[2]);
    if (w[0] == "tween") {
        // TweenInfo takes plain pointers, so these strings have to live until CreateTween returns.
        const std::u16string element = Wide(w[1]), property = Wide(w[2]), ease = Wide(w[3]);
        // The end event is the ninth word here and may be absent.
        const std::u16string end = w.size() > 8 ? Wide(w[8]) : std::u16string();
        vesk::TweenInfo info;
        info.elementName = element.c_str();
        info.property = vesk::TweenInfo::GetPropertyFromString(property.c_str());
        info.ease = vesk::TweenInfo::GetEaseTypeFromString(ease.c_str());
        info.from = std::strtod(w[4].c_str(), nullptr);
        info.to = std::strtod(w[5].c_str(), nullptr);
        info.duration = std::strtod(w[6].c_str(), nullptr);
        info.loop = w[7] == "loop";
        info.endEvent = end.c_str();
        return player.GetPlayerController()->CreateTween(info);
    }
    if (w[0] == "untween") {
        const std::u16string element = Wide(w[1]), property = Wide(w[2]);
        return player.GetPlayerController()->RemoveTween(element.c_str(),
                                                         vesk::TweenInfo::GetPropertyFromString(property.c_str()));
    }
    // "unload" is the one action left, as ReadInput lets no other word through.
    return player.UnloadMovie();
}

// Lines of rows left on the recording host that show script work.
bool ScriptLine(const std::string& line) {
    // The space at the end of a prefix matters: without it "PC_SI_Get" would also match
    // PC_SI_GetURL lines.
    for (const char* prefix : {"PC_SI_Send ", "PC_SI_Get ", "PC_SI_Set ", "PC_SI_GetURL ", "native "}) {
        if (line.compare(0, std::strlen(prefix), prefix) == 0) return true;
    }
    return false;
}

// Takes every line out of the host but keeps just those of script work; the rest are dropped. Run
// calls it before Flush, so the kept lines follow what the step itself queued.
void HostLines(swf::RecordingHost& host) {
    for (const std::string& line : host.TakeLines()) {
        if (ScriptLine(line)) Pend([&] { return line; });
    }
}

int Run(int argc, char** argv) {
    const char* path = argv[0];
    long frames = -1, wait = 0;
    const char* input = nullptr;
    const char* disc = nullptr;
    const char* nand = nullptr;
    const char* today = nullptr;
    std::vector<std::pair<std::string, std::string>> providers;
    for (int i = 1; i < argc; ++i) {
        // The test for a following word is part of each condition, so an option at the very end
        // without its value falls through to the usage text.
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            if (!ParseCount(argv[++i], 0, 1000000, frames)) return halctool::Usage("vesk");
        } else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            if (!ParseCount(argv[++i], 0, 1000000, wait)) return halctool::Usage("vesk");
        } else if (std::strcmp(argv[i], "--input") == 0 && i + 1 < argc) {
            input = argv[++i];
        } else if (std::strcmp(argv[i], "--disc") == 0 && i + 1 < argc) {
            disc = argv[++i];
        } else if (std::strcmp(argv[i], "--nand") == 0 && i + 1 < argc) {
            nand = argv[++i];
        } else if (std::strcmp(argv[i], "--today") == 0 && i + 1 < argc) {
            today = argv[++i];
        } else if (std::strcmp(argv[i], "--provider") == 0 && i + 1 < argc) {
            const std::string spec = argv[++i];
            // Split at the first '=', so a path may contain more of them: "a=b=c.xml" gives the
            // name "a" and the file "b=c.xml". Neither side may be empty.
            const std::size_t equals = spec.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == spec.size()) return halctool::Usage("vesk");
            providers.emplace_back(spec.substr(0, equals), spec.substr(equals + 1));
        } else {
            return halctool::Usage("vesk");
        }
    }
    // frames starts at -1, which makes --frames compulsory while still allowing 0, a run that just
    // loads and unloads. --nand and --today mean nothing without --disc and are refused.
    if (frames < 0 || (disc == nullptr && (nand != nullptr || today != nullptr))) return halctool::Usage("vesk");
    // Has to be set before the movie loads, since each texture and sound copies it when it is
    // built.
    g_wait = int(wait);
    swf::RecordingHost host({&HostMemory::Enter, &HostMemory::Leave});
    InstallReportingTable();
    ToolBridge bridge;
    ToolLocalizer localizer;
    std::vector<Input> inputs;
    std::string error;
    if (input != nullptr && !ReadInput(input, inputs, bridge, localizer, error)) {
        return halctool::Fail("%s", error.c_str());
    }
    g_providers.clear();
    for (const auto& [name, records] : providers) {
        if (!ReadRecords(name, records.c_str(), error)) return halctool::Fail("%s", error.c_str());
    }
    halctool::VeskDiscSession session;
    g_gameProviders = disc != nullptr;
    if (g_gameProviders && !session.Open(disc, nand, today)) return 1;

    // Static because the engine keeps the pointer until SetFactory(nullptr) below. The factory and
    // the memory hooks go in before Start, so the counts include what the engine allocates while
    // starting.
    static const ToolFactory factory;
    vesk::Engine::SetFactory(&factory);
    vesk::Engine::SetMemAllocHook(&HeapAlloc, &HeapFree);
    vesk::Engine::SetPageAllocHook(PageSize, &PageAlloc, &PageFree);
    SwfTest_SetTraceSink([](void*, const char* text) { Pend([&] { return std::string("trace ") + text; }); }, nullptr);
    if (vesk::Engine::Start().HasFailed()) return halctool::Fail("%s: the UI middleware did not start", path);
    if (g_gameProviders) session.StartHost();
    int status = 0;
    {
        // The inner block destroys the player before the session's host and the engine stop, and
        // before the memory is counted. The bridge and localizer are declared outside and so
        // outlive it.
        ToolPlayer player;
        player.SetActionScriptBridge(&bridge);
        player.SetLocalizer(&localizer);
        const vesk::Result load = player.LoadMovie(path);
        std::printf("load %d\n", int(load));
        HostLines(host);
        Flush();
        if (load.HasFailed()) {
            status = halctool::Fail("%s: the player cannot load the movie (%d)", path, int(load));
        } else {
            for (long frame = 1; frame <= frames; ++frame) {
                // The list is searched in file order, so lines of one frame are sent as written,
                // and the file's frames need not be sorted.
                for (const Input& in : inputs) {
                    if (in.frame != frame) continue;
                    const int answer = Send(player, in);
                    std::printf("input %s -> %d\n", in.text.c_str(), answer);
                    HostLines(host);
                    Flush();
                }
                // Fetched anew each frame, because an unload line or the movie itself may have
                // removed it. Without a movie the interval is 0 and the step still runs and prints
                // its codes.
                vesk::Movie* movie = player.GetPrivate()->movie;
                const unsigned long long interval = movie != nullptr ? movie->GetFrameInterval() : 0;
                // The player is given one frame interval of the movie per turn and no host time,
                // so the same input gives the same steps on a slow or a fast machine.
                const int tick = player.Tick(interval, vesk::Player::kTickCatchUp, 5);
                const int render = player.Render();
                std::printf("frame %ld tick %d render %d\n", frame, tick, render);
                HostLines(host);
                Flush();
                // Comes after the step, so with --wait 1 a load begun in frame 3 is complete when
                // frame 4 starts.
                StepLoads();
                if (g_gameProviders) session.Step(interval);
            }
        }
        // Also reached after a failed load. Unloading explicitly, before the destructor does it,
        // lets the lines it causes still be collected and printed.
        player.UnloadMovie();
        HostLines(host);
        Flush();
    }
    if (g_gameProviders) {
        // A run that has already failed does not wait for its saves. The host is stopped in both
        // cases, and before the engine is.
        if (status == 0 && !session.FinishSaves()) status = 1;
        session.StopHost();
    }
    vesk::Engine::Shutdown();
    SwfTest_SetTraceSink(nullptr, nullptr);
    // The hooks are withdrawn after Shutdown, so the blocks it frees still go through HeapFree and
    // lower the count.
    vesk::Engine::SetMemAllocHook(nullptr, nullptr);
    vesk::Engine::SetFactory(nullptr);
    std::printf("memory pages %ld heap %ld\n", g_pages, g_heapBlocks);
    // Replaces an earlier status, while the memory check below speaks up just when nothing else
    // has failed.
    if (!g_rowReached.empty()) {
        status = halctool::Fail("%s: the call-out row %s was left to the table under the port", path,
                                g_rowReached.c_str());
    }
    if (status == 0 && (g_pages != 0 || g_heapBlocks != 0)) {
        status = halctool::Fail("%s: the middleware kept %ld pages and %ld blocks", path, g_pages, g_heapBlocks);
    }
    return status;
}

// Shifting argv by one puts MOVIE at index 0 for Run. "run" without a movie prints the usage text.
int RunVesk(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[0], "run") == 0) return Run(argc - 1, argv + 1);
    return halctool::Usage("vesk");
}

}  // namespace

HALCTOOL_COMMAND("vesk", VeskUsage, RunVesk);
