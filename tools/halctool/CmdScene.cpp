// halctool scene DIR --workout ID --time T --picture OUT.png [--plain]
// [--boxes]: the game brought up headless on the disc root DIR, the workout ID
// run for round(T x 60) frames of 1/60 s from its first update (T seconds of
// the workout's time), the last frame written with the workout's white fade
// over it. Prints the shader chosen for every material the loads assembled,
// the light in use and the frame count. --plain draws every material with the
// texture shader (the choice printed stays the loader's). --boxes also prints
// the pixels every live particle and every bird of the frame can touch, so
// that a check can tell what they drew from what the rest of the scene drew.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/core/Random.h"
#include "base/files/MemoryFile.h"
#include "base/image/Image.h"
#include "base/image/PngWriter.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "effects/BoidGroup.h"
#include "effects/Boid.h"
#include "effects/DirectionalLight.h"
#include "effects/FastParticleSystem.h"
#include "effects/MaterialLoader.h"
#include "effects/ShaderInfo.h"
#include "engine/frame/HalcyrumApplication.h"
#include "engine/frame/HalcyrumUserApplication.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderTargetMgr.h"
#include "engine/device/ViewPort.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/PerspectiveCamera.h"
#include "engine/render/RenderEngine.h"
#include "game/GameApplication.h"
#include "game/GameState.h"
#include "game/GameStateStack.h"
#include "game/states/WorkoutState.h"
#include "platform/audio/AudioHost.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"
#include "tools/halctool/SceneModelPoints.h"
#include "tools/halctool/SceneScreenBox.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/level/TestLevel.h"
#include "workout/scene/FxManager.h"
#include "workout/scene/GeParticleSystem.h"
#include "workout/scene/Kelvaro.h"

namespace {

// Frames the game may take to start and to bring the workout in.
constexpr int kStartLimit = 6000;

struct Options {
    const char* root = nullptr;
    const char* workout = nullptr;
    const char* picture = nullptr;
    float time = 0.0f;
    bool plain = false;
    bool boxes = false;
};

// Every used entry of the material casts ("Material_*" and their sub-casts),
// in the tree's order: "MODEL|MESH|MATERIAL SHADER".
std::vector<std::string> MaterialLines() {
    const HostMemory hostMemory;  // the printout is the tool's
    std::vector<std::string> lines;
    CastTree* tree = CastManager::Instance()->GetCastTree();
    if (tree == nullptr) return lines;
    CriticalSection& lock = tree->GetLock();
    lock.Lock();
    const std::string suffix = " ShaderInfo";
    // Pre-order from the root; past the last cast the iterator reaches the
    // tree's end (no cast) or null.
    for (tree_iterator<Cast*> it = tree->GetRoot()->GetIterator(); it.node != nullptr && *it != nullptr; ++it) {
        Cast* cast = *it;
        String fullName;
        cast->GetFullName(fullName);
        if (std::strncmp(fullName.c_str(), "Material_", 9) != 0) continue;
        for (unsigned i = 0; i < cast->GetNumMembers(); ++i) {
            const ShaderInfo* info = dynamic_cast<const ShaderInfo*>(cast->GetMember(i)->object);
            if (info == nullptr || !info->used) continue;
            std::string name = info->GetName().c_str();
            if (name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                name.resize(name.size() - suffix.size());
            }
            const int type = info->shaderType;
            const bool known = type >= 0 && type < ShaderInfo::kShaderTypes;
            lines.push_back(name + " " + (known ? ShaderInfo::SHADER_NAME_LUT[type] : "?"));
        }
    }
    lock.Unlock();
    return lines;
}

void PrintBox(const char* what, const SceneScreenBox& box) {
    if (box.IsEmpty()) return;
    std::printf("%s %d %d %d %d\n", what, box.left, box.top, box.right, box.bottom);
}

// "particle LEFT TOP RIGHT BOTTOM" for every live record of every particle
// element, in the effects manager's order: the quad the record draws,
// whether or not its system has a texture to draw it with.
void PrintParticleBoxes(const Matrix4& view, const Matrix4& viewProjection, const ViewPort& port) {
    for (const GeParticleSystem* element : FxManager::Instance()->GetParticleSystems()) {
        const FastParticleSystem* system = element->GetParticleSystem();
        if (system == nullptr || !system->HasRecords()) continue;
        const bool byVelocity = system->orientation == FastParticleSystem::ORIENT_VELOCITY;
        const Matrix3 basis = system->GetBasis(view);
        const FastParticleSystem::Particle* particles = system->GetParticles();
        const int* links = system->GetParticleLinks();
        for (unsigned i = 0; i < system->numParticles; ++i) {
            if (links[i] >= 0) continue;
            const Matrix3 own = byVelocity ? FastParticleSystem::GetVelocityBasis(particles[i].velocity) : basis;
            const Vector3 b0(own.m[0], own.m[1], own.m[2]), b1(own.m[3], own.m[4], own.m[5]);
            Vector3 corners[4];
            FastParticleSystem::GetQuadCorners(particles[i], b0, b1, corners);
            PrintBox("particle", SceneScreenBox::Project(viewProjection, corners, 4, int(port.x), int(port.y),
                                                         int(port.width), int(port.height)));
        }
    }
}

// "bird LEFT TOP RIGHT BOTTOM" for every bird of every flock in the casts: the
// box of its model's vertices as the frame drew them; the whole viewport when
// they cannot be read.
void PrintBirdBoxes(const Matrix4& viewProjection, const ViewPort& port) {
    CastTree* tree = CastManager::Instance()->GetCastTree();
    if (tree == nullptr) return;
    const HostMemory hostMemory;  // the points are the tool's
    std::vector<Vector3> points;
    CriticalSection& lock = tree->GetLock();
    lock.Lock();
    for (tree_iterator<Cast*> it = tree->GetRoot()->GetIterator(); it.node != nullptr && *it != nullptr; ++it) {
        Cast* cast = *it;
        for (unsigned m = 0; m < cast->GetNumMembers(); ++m) {
            const BoidGroup* flock = dynamic_cast<const BoidGroup*>(cast->GetMember(m)->object);
            if (flock == nullptr) continue;
            for (const Boid* bird : flock->GetBoids()) {
                const AnimatedModel* model = bird->GetModel();
                if (model == nullptr) continue;
                if (!SceneModelPoints::Collect(*model, points)) {
                    PrintBox("bird", SceneScreenBox{int(port.x), int(port.y), int(port.x + port.width) - 1,
                                                    int(port.y + port.height) - 1});
                    continue;
                }
                PrintBox("bird", SceneScreenBox::Project(viewProjection, points.data(), int(points.size()),
                                                         int(port.x), int(port.y), int(port.width), int(port.height)));
            }
        }
    }
    lock.Unlock();
}

// The frame as the back buffer holds it: its own size, no rows past it.
bool WritePicture(const char* path) {
    const HostMemory hostMemory;  // the picture is the tool's: host-side work on host memory
    GXDrawDone();
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    if (back == nullptr) return false;
    const int width = int(std::min<unsigned>(back->GetWidth(), GXHostEfbWidth()));
    const int height = int(std::min<unsigned>(back->GetHeight(), GXHostEfbHeight()));
    if (width <= 0 || height <= 0) return false;
    Image image(width, height, 32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const GXColor c = GXHostReadEfbColor(u32(x), u32(y));
            image.SetPixelRGBA(x, y, ColorRGBA(c.r, c.g, c.b, 255));
        }
    }
    std::vector<unsigned char> buffer(size_t(width) * size_t(height) * 8 + 4096);
    MemoryFile memory(buffer.data(), u32(buffer.size()), false);
    PngWriter writer;
    if (!writer.Write(&image, &memory)) return false;
    return halctool::WriteHostFile(path, buffer.data(), memory.Tell());
}

// What the workout state draws over its scene before the frame is shown,
// without the panels: the workout's 2D layer through the state's 2D camera.
void DrawWorkoutOverlay(const WorkoutState& state) {
    const Kelvaro* kelvaro = state.GetKelvaro();
    if (kelvaro == nullptr || state.GetCamera2d() == nullptr) return;
    RenderDevice* device = RenderDevice::Instance();
    BackBuffer* back = device->GetBackBuffer();
    if (back == nullptr) return;
    CriticalSection& lock = device->GetCriticalSection();
    lock.Lock();
    RenderTargetMgr::Instance()->SetRenderTarget(back);
    back->BeginRender();
    RenderEngine* engine = RenderEngine::Instance();
    engine->PushCamera(state.GetCamera2d());
    device->BeginRender();
    kelvaro->Render2d();
    device->EndRender();
    engine->PopCamera();
    back->EndRender();
    lock.Unlock();
}

// Drives the game into the workout, then counts its frames; the picture and
// the report are taken after the last frame is drawn, before it is shown.
class SceneRun : public HalcyrumUserApplication {
public:
    SceneRun(GameApplication* game, const Options& options, int frames)
        : game(game), options(options), frames(frames) {}
    void Init(const HalcyrumApplication* application) override { game->Init(application); }
    void Exit() override { game->Exit(); }
    void Update(float timeStep) override {
        game->Update(timeStep);
        if (running) ++framesDone;
    }
    void Render() const override { game->Render(); }
    void PrePresent() override { game->PrePresent(); }
    bool IsFinished() const override {
        if (status >= 0) return true;
        if (!running) {
            if (++waited > kStartLimit) return Finish(halctool::Fail("workout '%s' never started", options.workout));
            if (!game->IsStartupComplete()) return false;
            GameStateStack& stack = game->GetStack();
            if (!asked) {
                CData::WorkoutMetaInfo info;
                if (!WorkoutManager::Instance()->GetWorkoutById(String(options.workout), info)) {
                    return Finish(halctool::Fail("no workout '%s'", options.workout));
                }
                Random::SetSeed(1);
                stack.LuaPrepareState(String("WorkoutState"), options.workout);
                asked = true;
                return false;
            }
            const GameState* top = stack.GetTop();
            if (top == nullptr || std::strcmp(top->GetName(), "WorkoutState") != 0) return false;
            if (top->IsFrozen()) {
                stack.LuaDoPopMarkedStates();
                return false;
            }
            const WorkoutState* state = static_cast<const WorkoutState*>(top);
            if (state->GetWorkoutInfo() == nullptr) return Finish(halctool::Fail("no workout '%s'", options.workout));
            const TestLevel* level = state->GetKelvaro() != nullptr ? state->GetKelvaro()->GetLevel() : nullptr;
            if (level == nullptr || level->GetModelStore().GetModelGroups().empty()) {
                return Finish(halctool::Fail("workout '%s' has no level", options.workout));
            }
            running = true;
        }
        if (framesDone < frames) return false;
        for (const std::string& line : MaterialLines()) std::printf("material %s\n", line.c_str());
        if (const DirectionalLight* light = DirectionalLight::Get()) {
            const Vector3& d = light->GetLightDirection();
            std::printf("light %.6f %.6f %.6f\n", double(d.x), double(d.y), double(d.z));
        }
        std::printf("frames %d\n", framesDone);
        if (options.boxes) {
            // The camera the last frame was drawn with: nothing has moved it since.
            const GameState* top = game->GetStack().GetTop();
            const PerspectiveCamera* camera = top != nullptr ? top->GetCamera3d() : nullptr;
            const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
            const ViewPort* port = back != nullptr ? back->GetViewPort() : nullptr;
            if (camera == nullptr || port == nullptr) return Finish(halctool::Fail("no camera to place the boxes with"));
            const Matrix4 view = camera->GetTransformation().GetMatrix().Inverse();
            const Matrix4 viewProjection = camera->GetProjection() * view;
            PrintParticleBoxes(view, viewProjection, *port);
            PrintBirdBoxes(viewProjection, *port);
        }
        // The workout's own overlay (the white fade) as the frame is shown
        // with it; not the panels, which the game's menus hide before a
        // workout and this run never leaves.
        const GameState* shown = game->GetStack().GetTop();
        if (shown != nullptr && std::strcmp(shown->GetName(), "WorkoutState") == 0) {
            DrawWorkoutOverlay(*static_cast<const WorkoutState*>(shown));
        }
        if (!WritePicture(options.picture)) return Finish(halctool::Fail("cannot write %s", options.picture));
        return Finish(0);
    }
    const char* GetProjectPath() const override { return game->GetProjectPath(); }
    const char* GetShaderPath() const override { return game->GetShaderPath(); }
    const char* GetSettings() const override { return game->GetSettings(); }
    void SetFinished() override {}

    int GetStatus() const { return status < 0 ? 1 : status; }

private:
    bool Finish(int result) const {
        status = result;
        return true;
    }

    GameApplication* game;
    const Options& options;
    int frames;
    int framesDone = 0;
    mutable int waited = 0;
    mutable bool asked = false;
    mutable bool running = false;
    mutable int status = -1;
};

// Headless, the sound clock moves only with presented frames, and the
// workout's time is the sound clock's: as the game's front end does.
void OnFramePresented(u32) { AudioHostFramePresented(); }

int Run(const Options& o) {
    std::error_code error;
    if (!std::filesystem::is_directory(o.root, error)) return halctool::Fail("'%s' is no folder", o.root);
    const std::string root = std::filesystem::absolute(o.root, error).string();
    // A flash folder of its own: a picture never touches the player's saves.
    std::string nandTemplate = (std::filesystem::temp_directory_path(error) / "halctool-scene-XXXXXX").string();
    if (mkdtemp(nandTemplate.data()) == nullptr) return halctool::Fail("cannot make a flash folder");
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } nand{nandTemplate};
    const char* args[] = {"halctool", "--headless", "--data", root.c_str(), "--nand", nand.path.c_str()};
    std::string problem;
    if (!HostParseOptions(6, args, problem)) return halctool::Fail("%s", problem.c_str());
    OSSetVirtualTime(true);
    const VIHostPresentHook previousHook = VIHostSetPresentHook(&OnFramePresented);
    AudioHostStart(nullptr);
    MaterialLoader::SetPlainShaders(o.plain);
    const int frames = int(std::lround(double(o.time) * 60.0));
    g_pGameApp = new GameApplication();
    int status = 1;
    {
        SceneRun run(g_pGameApp, o, frames);
        const char* frameArgs[] = {"halctool"};
        HalcyrumApplication frame(1, frameArgs, &run);
        frame.Run();
        status = run.GetStatus();
    }
    delete g_pGameApp;
    g_pGameApp = nullptr;
    MaterialLoader::SetPlainShaders(false);
    AudioHostFinish();
    VIHostSetPresentHook(previousHook);
    return status;
}

int SceneCommand(int argc, char** argv) {
    if (argc < 1) return halctool::Usage("scene");
    Options o;
    o.root = argv[0];
    const char* timeText = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0) {
            o.plain = true;
            continue;
        }
        if (std::strcmp(argv[i], "--boxes") == 0) {
            o.boxes = true;
            continue;
        }
        if (i + 1 >= argc) return halctool::Usage("scene");
        if (std::strcmp(argv[i], "--workout") == 0) {
            o.workout = argv[++i];
        } else if (std::strcmp(argv[i], "--time") == 0) {
            timeText = argv[++i];
        } else if (std::strcmp(argv[i], "--picture") == 0) {
            o.picture = argv[++i];
        } else {
            return halctool::Usage("scene");
        }
    }
    if (o.workout == nullptr || timeText == nullptr || o.picture == nullptr) return halctool::Usage("scene");
    char* end = nullptr;
    errno = 0;
    o.time = std::strtof(timeText, &end);
    if (errno != 0 || end == timeText || *end != '\0' || !std::isfinite(o.time) || o.time < 0.0f ||
        o.time > 3600.0f) {
        return halctool::Fail("'%s' is not a time in seconds (0 to 3600)", timeText);
    }
    return Run(o);
}

}  // namespace

HALCTOOL_COMMAND("scene",
                 "  scene DIR --workout ID --time T --picture OUT.png [--plain] [--boxes]\n"
                 "                    the workout's scene after round(T x 60) frames, drawn headless at\n"
                 "                    the frame's size: 'material MODEL|MESH|MATERIAL SHADER' per material,\n"
                 "                    'light X Y Z' (the light in use), 'frames N'; --plain draws every\n"
                 "                    material with the texture shader; --boxes adds 'particle L T R B'\n"
                 "                    per live particle and 'bird L T R B' per bird: the inclusive pixel\n"
                 "                    box each can touch in the frame (none when wholly off screen)",
                 SceneCommand);
