// halctool vesk: a movie through the UI middleware's player.
//
//   vesk run MOVIE --frames N [--input FILE] [--wait T]
//       the recording host under the port's call-out rows, counting engine
//       hooks, files from the current folder (textures and sounds loading T
//       steps), then LoadMovie and N steps of Tick(interval, 1, 5) and
//       Render(); the input file's lines go in before their frame's step.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/swf/RecordingHost.h"
#include "platform/swf/SwfTestHooks.h"
#include "tools/halctool/HalcTool.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/Factory.h"
#include "ui_middleware/FileReader.h"
#include "ui_middleware/Gradient.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/Player.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/Sound.h"
#include "ui_middleware/Texture.h"

namespace {

constexpr const char* VeskUsage =
    "  vesk run MOVIE --frames N [--input FILE] [--wait T]\n"
    "                               plays MOVIE through the middleware's player on the port's call-outs:\n"
    "                               load R, frame N tick R render R, interval US, listen NAME, unlisten NAME,\n"
    "                               trace TEXT, then memory pages P heap H (exit 1 for a failed load or memory\n"
    "                               left); input lines: FRAME key CODE down|up, FRAME mouse X Y down|up|move,\n"
    "                               FRAME event NAME ARG..., FRAME unload, get NAME VALUE";

bool ParseCount(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == 0 && out >= low && out <= high;
}

// What the run prints besides its step lines, in the order it happened.
std::vector<std::string> g_pending;

void Flush() {
    for (const std::string& line : g_pending) std::printf("%s\n", line.c_str());
    g_pending.clear();
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// Memory the middleware holds.
long g_heapBlocks = 0;
long g_pages = 0;

void* HeapAlloc(std::uint32_t size, std::uint32_t alignment, vesk::Player*, const vesk::Engine::AllocInfo&) {
    const std::size_t a = alignment < sizeof(void*) ? sizeof(void*) : alignment;
    void* block = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (block != nullptr) ++g_heapBlocks;
    return block;
}
void HeapFree(void* block) {
    --g_heapBlocks;
    std::free(block);
}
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
    vesk::Result Open(const char* path) override {
        return halctool::ReadHostFile(path, m_bytes) ? vesk::Result(0) : vesk::Result(vesk::Result::kOpenFailed);
    }
    vesk::Result Read(unsigned char* destination, unsigned long size, unsigned long& got) override {
        got = size < m_bytes.size() ? size : m_bytes.size();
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
std::vector<int*> g_countdowns;

template <typename Base>
class Waiting : public Base {
public:
    Waiting() : m_left(g_wait) { g_countdowns.push_back(&m_left); }
    ~Waiting() override {
        for (auto& c : g_countdowns) {
            if (c == &m_left) c = nullptr;
        }
    }
    vesk::Result Start() { return m_left > 0 ? vesk::Result(vesk::Result::kPending) : vesk::Result(0); }
    bool HasAsyncLoadCompleted() const override { return m_left <= 0; }
    bool HasAsyncLoadFailed() const override { return false; }

private:
    int m_left;
};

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
};

void StepLoads() {
    for (int* left : g_countdowns) {
        if (left != nullptr && *left > 0) --*left;
    }
}

class ToolPlayer : public vesk::Player {
public:
    void OnFrameIntervalChanged(unsigned long long interval) override {
        g_pending.push_back("interval " + std::to_string(interval));
    }
    void OnEventListenerRegistered(const char16_t* name) override { g_pending.push_back("listen " + Narrow(name)); }
    void OnEventListenerUnregistered(const char16_t* name) override {
        g_pending.push_back("unlisten " + Narrow(name));
    }
};

// One line of the input file, sent before the step of its frame.
struct Input {
    long frame;
    std::vector<std::string> words;  // after the frame
    std::string text;
};

bool ReadInput(const char* path, std::vector<Input>& inputs, swf::RecordingHost& host, std::string& error) {
    std::vector<u8> bytes;
    if (!halctool::ReadHostFile(path, bytes)) {
        error = std::string("cannot read ") + path;
        return false;
    }
    const std::string all(bytes.begin(), bytes.end());
    std::size_t pos = 0;
    for (int number = 1; pos < all.size(); ++number) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> words;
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
            host.answers[words[1]] = words[2];
            continue;
        }
        Input in{};
        long x = 0, y = 0, code = 0;
        const std::string action = words.back();
        const bool ok =
            ParseCount(words[0].c_str(), 1, 1000000, in.frame) && words.size() >= 2 &&
            ((words[1] == "key" && words.size() == 4 && ParseCount(words[2].c_str(), 0, 65535, code) &&
              (action == "down" || action == "up")) ||
             (words[1] == "mouse" && words.size() == 5 && ParseCount(words[2].c_str(), 0, 65535, x) &&
              ParseCount(words[3].c_str(), 0, 65535, y) && (action == "down" || action == "up" || action == "move")) ||
             (words[1] == "event" && words.size() >= 3) || (words[1] == "unload" && words.size() == 2));
        if (!ok) {
            error = where + "expected FRAME key CODE down|up, FRAME mouse X Y down|up|move, FRAME event NAME ARG..., "
                            "FRAME unload or get NAME VALUE";
            return false;
        }
        in.words.assign(words.begin() + 1, words.end());
        for (const std::string& w : words) in.text += (in.text.empty() ? "" : " ") + w;
        inputs.push_back(in);
    }
    return true;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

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
        std::vector<const char16_t*> args;
        for (std::size_t i = 1; i < texts.size(); ++i) args.push_back(texts[i].c_str());
        return player.SendEvent(texts[0].c_str(), static_cast<unsigned short>(args.size()), args.data());
    }
    return player.UnloadMovie();
}

// Lines of rows left on the recording host that show script work.
bool ScriptLine(const std::string& line) {
    for (const char* prefix : {"PC_SI_Send ", "PC_SI_Get ", "PC_SI_Set ", "PC_SI_GetURL ", "native "}) {
        if (line.compare(0, std::strlen(prefix), prefix) == 0) return true;
    }
    return false;
}

void HostLines(swf::RecordingHost& host) {
    for (const std::string& line : host.TakeLines()) {
        if (ScriptLine(line)) g_pending.push_back(line);
    }
}

int Run(int argc, char** argv) {
    const char* path = argv[0];
    long frames = -1, wait = 0;
    const char* input = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            if (!ParseCount(argv[++i], 0, 1000000, frames)) return halctool::Usage("vesk");
        } else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            if (!ParseCount(argv[++i], 0, 1000000, wait)) return halctool::Usage("vesk");
        } else if (std::strcmp(argv[i], "--input") == 0 && i + 1 < argc) {
            input = argv[++i];
        } else {
            return halctool::Usage("vesk");
        }
    }
    if (frames < 0) return halctool::Usage("vesk");
    g_wait = int(wait);
    swf::RecordingHost host;
    std::vector<Input> inputs;
    std::string error;
    if (input != nullptr && !ReadInput(input, inputs, host, error)) return halctool::Fail("%s", error.c_str());

    static const ToolFactory factory;
    vesk::Engine::SetFactory(&factory);
    vesk::Engine::SetMemAllocHook(&HeapAlloc, &HeapFree);
    vesk::Engine::SetPageAllocHook(PageSize, &PageAlloc, &PageFree);
    SwfTest_SetTraceSink([](void*, const char* text) { g_pending.push_back(std::string("trace ") + text); }, nullptr);
    if (vesk::Engine::Start().HasFailed()) return halctool::Fail("%s: the UI middleware did not start", path);
    int status = 0;
    {
        ToolPlayer player;
        const vesk::Result load = player.LoadMovie(path);
        std::printf("load %d\n", int(load));
        HostLines(host);
        Flush();
        if (load.HasFailed()) {
            status = halctool::Fail("%s: the player cannot load the movie (%d)", path, int(load));
        } else {
            for (long frame = 1; frame <= frames; ++frame) {
                for (const Input& in : inputs) {
                    if (in.frame != frame) continue;
                    const int answer = Send(player, in);
                    std::printf("input %s -> %d\n", in.text.c_str(), answer);
                    HostLines(host);
                    Flush();
                }
                vesk::Movie* movie = player.GetPrivate()->movie;
                const unsigned long long interval = movie != nullptr ? movie->GetFrameInterval() : 0;
                const int tick = player.Tick(interval, vesk::Player::kTickCatchUp, 5);
                const int render = player.Render();
                std::printf("frame %ld tick %d render %d\n", frame, tick, render);
                HostLines(host);
                Flush();
                StepLoads();
            }
        }
        player.UnloadMovie();
        HostLines(host);
        Flush();
    }
    vesk::Engine::Shutdown();
    SwfTest_SetTraceSink(nullptr, nullptr);
    vesk::Engine::SetMemAllocHook(nullptr, nullptr);
    vesk::Engine::SetFactory(nullptr);
    std::printf("memory pages %ld heap %ld\n", g_pages, g_heapBlocks);
    if (status == 0 && (g_pages != 0 || g_heapBlocks != 0)) {
        status = halctool::Fail("%s: the middleware kept %ld pages and %ld blocks", path, g_pages, g_heapBlocks);
    }
    return status;
}

int RunVesk(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[0], "run") == 0) return Run(argc - 1, argv + 1);
    return halctool::Usage("vesk");
}

}  // namespace

HALCTOOL_COMMAND("vesk", VeskUsage, RunVesk);
