/*
 * Loads, updates, draws and tears down one environment level. Init registers the batch handlers,
 * creates the shared light, fog and ambient objects, then loads models, props and textures from
 * the level's folder. Update turns the clouds and moves props and vegetation; Render lends the
 * level's textures to the static shader slots, queues the passes and empties those slots again.
 * Exit undoes Init in an order that keeps pointers valid. The static liveLevel allows one level at
 * a time, because the handlers, shared settings and shader slots are global.
 */
#include "workout/level/TestLevel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <string>

#include "base/core/FatalError.h"
#include "base/core/Random.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/FileUtil.h"
#include "base/files/PathUtil.h"
#include "base/files/PlatformPath.h"
#include "base/math/Matrix4.h"
#include "base/math/Quaternion.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "base/serialization/Serializer.h"
#include "effects/AmbientCube.h"
#include "effects/AmbientSettingsWii.h"
#include "effects/CausticShader.h"
#include "effects/CloudSettings.h"
#include "effects/DirectionalLight.h"
#include "effects/FogParameters.h"
#include "effects/GlassShader.h"
#include "effects/MaterialCastUtil.h"
#include "effects/OceanShader.h"
#include "effects/PostProcessParameters.h"
#include "effects/ScatteringParameters.h"
#include "effects/WaterGroundShader.h"
#include "effects/WaterShader.h"
#include "engine/device/RenderStatesBuffer.h"
#include "engine/models/DefaultGimgBatchTypeHandler.h"
#include "engine/models/GimgRenderQueue.h"
#include "engine/render/Transformation.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/textures/TextureManager.h"
#include "profile/DlcUtils.h"
#include "workout/level/AnimateTypeHandler.h"
#include "workout/level/CloudsTypeHandler.h"
#include "workout/level/GlassTypeHandler.h"
#include "workout/level/OpaqueDoubleSidedTypeHandler.h"
#include "workout/level/PoolTypeHandler.h"
#include "workout/level/SkyTypeHandler.h"
#include "workout/level/TransparentDoubleSidedTypeHandler.h"
#include "workout/level/TransparentTypeHandler.h"
#include "workout/level/WaterTypeHandler.h"
#include "workout/scene/GeneralGameElement.h"
#include "workout/trainer/EnvironmentModel.h"

// Set by Init and cleared by Exit; a level that was merely constructed is not live.
TestLevel* TestLevel::liveLevel = nullptr;
bool TestLevel::targetsInitialised = false;

namespace {

constexpr float kLevelTwoPi = 6.2831855f;
// One name for the cast created in CreateSharedObjects, loaded in Init and destroyed in
// DestroySharedObjects.
const char* const kLevelCast = "Level";

// Handler indices of the level's array.
enum : unsigned {
    // These values are also the indices GetTypeHandler accepts, so a new handler has to fit within
    // kTypeHandlerCount.
    kDefaultHandler = 0, kOpaqueDoubleSidedHandler, kTransparentHandler, kTransparentDoubleSidedHandler, kCloudsHandler, kSkyHandler, kGlassHandler, kWaterHandler, kPoolHandler,
    kAnimateHandler,
};

// May be null, which the callers test before touching a cast.
CastTree* LevelCasts() { return CastManager::Instance()->GetCastTree(); }

// The file names (without folder) matching pattern in folder, in name order,
// each once. An archive may list a name again (or two archives list it, or
// it comes back in other letter cases): it opens the same file, which makes
// one model or prop, not one per listing.
std::vector<String> ListLevelFiles(const String& folder, const char* pattern) {
    std::vector<String> names;
    for (const String& path : FileUtil::EnumerateFiles(folder.c_str(), pattern, false,
                                                       FileUtil::FILE_ENUMERATION_FILES, false)) {
        names.push_back(PathUtil::GetFileName(PathUtil::ConvertDelimiters(path, '/')));
    }
    // Sorting first makes the result independent of the order in which the file system lists the
    // names, and so decides which spelling of a duplicate survives.
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return a.Compare(b) < 0; });
    std::set<std::string> seen;
    std::vector<String> once;
    for (const String& name : names) {
        // Only the key is lowered; the name keeps its own spelling. Of "Sky.gimg" and "sky.gimg"
        // the one sorted first is returned and the other dropped.
        String key = name;
        key.ToLower();
        if (seen.insert(std::string(key.c_str())).second) once.push_back(name);
    }
    return once;
}

TextureBase<TextureImpl>* LoadLevelTexture(const char* path) {
    return TextureManager::Instance()->LoadTexture(String(path), TextureManager::MIPMAP_BUILD);
}

void SetLevelAddressMode(TextureBase<TextureImpl>* texture, TextureAddressMode mode) {
    // A texture that failed to load leaves the address mode alone instead of stopping the level.
    if (texture == nullptr || texture->GetImpl() == nullptr) return;
    texture->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_S, mode);
    texture->GetImpl()->SetAddressMode(TEXTURE_ADDRESS_T, mode);
}

// Clearing the caller's pointer makes a second release do nothing, so Exit can run on textures
// already given back.
void ReleaseLevelTexture(TextureBase<TextureImpl>*& texture) {
    if (texture != nullptr) texture->RemoveReference();
    texture = nullptr;
}

// Fog as the level's fog parameters ask, pushed for one Render.
void PushLevelFog(RenderStatesBuffer& states) {
    const FogParameters* fog = FogParameters::Get();
    if (fog == nullptr) return;
    // Clamped to 0..1 (NaN to 0), scaled, rounded half away from zero: the
    // scaled value is at most 255, so its sum with 0.5 in double is exact.
    const auto byte = [](float c) {
        // Both comparisons are false for NaN, which therefore ends at 0. A channel of 0.5 scales
        // to 127.5 and becomes 128.
        const float clamped = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
        return s32(double(clamped * 255.0f) + 0.5);
    };
    // Red goes in the top byte and alpha in the lowest; shifting as u32 avoids overflowing a
    // signed value. Red 1, green 0.5, blue 0 and alpha 1 give 0xFF8000FF.
    const s32 rgba = s32((u32(byte(fog->color.r)) << 24) | (u32(byte(fog->color.g)) << 16) |
                         (u32(byte(fog->color.b)) << 8) | u32(byte(fog->color.a)));
    // States hold s32 values, so the two distances travel as their float bit patterns: 1.0 is
    // passed as 0x3F800000, not as 1.
    states.Set({{RenderState::Fog, s32(fog->enabled ? 1 : 0)},
                {RenderState::FogType, s32(fog->GetFogMode())},
                {RenderState::FogColor, rgba},
                {RenderState::FogStart, std::bit_cast<s32>(fog->start)},
                {RenderState::FogEnd, std::bit_cast<s32>(fog->end)}});
}

}  // namespace

TestLevel::TestLevel() {
    SetName("TestLevel");
    simplifyShader = ShaderManager::Instance()->CreateShader(String("SimplifyShader"));
}

// Exit comes first so that the models are gone before their material cast is destroyed; Exit
// itself leaves that cast in the tree.
TestLevel::~TestLevel() {
    if (liveLevel == this) Exit();
    if (materialCastName.Length() > 0) {
        if (CastTree* tree = LevelCasts()) tree->DestroyCast(materialCastName);
    }
    if (simplifyShader != nullptr) simplifyShader->RemoveReference();
}

// Only records the state for AreRenderTargetsInitialised; the flag is static and does not depend
// on a live level.
void TestLevel::InitRenderTargets() { targetsInitialised = true; }

void TestLevel::ExitRenderTargets() { targetsInitialised = false; }

bool TestLevel::AreRenderTargetsInitialised() { return targetsInitialised; }

// Fills the handler array. The default handler is borrowed from the queue, while the other nine
// are created here and deleted in DestroyHandlers. Must run before models are added.
void TestLevel::CreateHandlers() {
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    typeHandlers[kDefaultHandler] = queue->GetDefaultTypeHandler();
    typeHandlers[kOpaqueDoubleSidedHandler] = new OpaqueDoubleSidedTypeHandler();
    typeHandlers[kTransparentHandler] = new TransparentTypeHandler();
    typeHandlers[kTransparentDoubleSidedHandler] = new TransparentDoubleSidedTypeHandler();
    typeHandlers[kCloudsHandler] = new CloudsTypeHandler(this);
    typeHandlers[kSkyHandler] = new SkyTypeHandler(this);
    typeHandlers[kGlassHandler] = new GlassTypeHandler();
    typeHandlers[kWaterHandler] = new WaterTypeHandler(this);
    typeHandlers[kPoolHandler] = new PoolTypeHandler();
    typeHandlers[kAnimateHandler] = new AnimateTypeHandler();
    // Registered again, the default handler starts with an empty list.
    queue->RemoveTypeHandler(typeHandlers[kDefaultHandler]);
    queue->RegisterTypeHandler(typeHandlers[kDefaultHandler]);
    // The registration order differs from the index order: pool comes first and animate last.
    for (unsigned i : {kPoolHandler, kGlassHandler, kSkyHandler, kCloudsHandler, kOpaqueDoubleSidedHandler, kTransparentHandler, kTransparentDoubleSidedHandler, kWaterHandler,
                       kAnimateHandler}) {
        queue->RegisterTypeHandler(typeHandlers[i]);
    }
}

// Takes each handler out of the queue before deleting it, so the queue never holds a dead pointer.
// The default handler is only removed and forgotten, because it belongs to the queue.
void TestLevel::DestroyHandlers() {
    GimgRenderQueue* queue = GimgRenderQueue::Instance();
    queue->RemoveTypeHandler(typeHandlers[kDefaultHandler]);
    typeHandlers[kDefaultHandler] = nullptr;
    for (unsigned i : {kOpaqueDoubleSidedHandler, kTransparentHandler, kTransparentDoubleSidedHandler, kWaterHandler, kCloudsHandler, kSkyHandler, kGlassHandler, kPoolHandler,
                       kAnimateHandler}) {
        if (typeHandlers[i] == nullptr) continue;
        queue->RemoveTypeHandler(typeHandlers[i]);
        delete typeHandlers[i];
        typeHandlers[i] = nullptr;
    }
}

// Builds the objects that models and shaders share, then lists them as members of the "Level"
// cast. Init needs that cast in place to give it a file name and load it.
void TestLevel::CreateSharedObjects() {
    light = new DirectionalLight();
    light->color = Color::WHITE;
    light->ambientColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
    light->direction = Vector3(-0.5f, -0.2f, -0.4f);
    light->userDirection = light->direction;
    DirectionalLight::NormalizeDirection(light->direction, light->normalizedDirection);
    DirectionalLight::NormalizeDirection(light->userDirection, light->normalizedUserDirection);

    cloudSettings = CloudSettings::CreateSettings();
    AmbientCube::CreateAmbientCubes();
    ambientCube = AmbientCube::Get();
    skinCube = AmbientCube::GetSkinCube();
    scattering = ScatteringParameters::CreateScatteringParameters();
    FogParameters::CreateFogParameters();
    PostProcessParameters::CreatePostProcessParameters();
    AmbientSettingsWii::CreateSettings();

    CastTree* tree = LevelCasts();
    if (tree == nullptr) return;
    // A cast left under this name is destroyed first, so the new one starts without old members.
    if (tree->GetCast(String(kLevelCast)) != nullptr) tree->DestroyCast(String(kLevelCast));
    Cast* cast = tree->CreateCast(String(kLevelCast), CAST_TYPE_EXTERNAL);
    Object* members[] = {light, ambientCube, skinCube, FogParameters::Get(), AmbientSettingsWii::GetSettings(),
                         cloudSettings, scattering, PostProcessParameters::Get()};
    // Added as external members; their destruction stays with DestroySharedObjects.
    for (Object* member : members) cast->AddMember(member, CAST_TYPE_EXTERNAL);
}

// Takes members out of the cast while the objects still exist, then destroys the cast, and only
// then the objects. Deleting an object first would leave the cast pointing at freed memory.
void TestLevel::DestroySharedObjects() {
    if (CastTree* tree = LevelCasts()) {
        if (Cast* cast = tree->GetCast(String(kLevelCast))) {
            Object* members[] = {scattering, AmbientSettingsWii::GetSettings(), FogParameters::Get(), ambientCube,
                                 skinCube, light, PostProcessParameters::Get()};
            for (Object* member : members) {
                if (member != nullptr) cast->RemoveMember(member);
            }
            tree->DestroyCast(cast);
        }
    }
    AmbientCube::Destroy(ambientCube);
    AmbientCube::Destroy(skinCube);
    FogParameters::DestroyFogParameters();
    PostProcessParameters::DestroyPostProcessParameters();
    ScatteringParameters::DestroyScatteringParameters();
    scattering = nullptr;
    CloudSettings::DestroySetttings();
    cloudSettings = nullptr;
    AmbientSettingsWii::DestroySetttings();
    delete light;
    light = nullptr;
}

void TestLevel::Init(const String& name) {
    // The live level is left untouched: the refusal comes before anything global is changed.
    if (liveLevel != nullptr) {
        FatalError("TestLevel: a second level while \"%s\" is live", liveLevel->levelPath.c_str());
        return;
    }
    // Set before the loading starts, so a level that finds no models is still live and Exit takes
    // down its handlers and shared objects.
    liveLevel = this;
    CreateHandlers();
    CreateSharedObjects();

    levelPath = DlcUtils::FindPath(String("\\Environments\\") + name + String("\\"),
                                   String("[WO_ENV]\\") + name + String("\\"));
    const String archive = String("[PP]/datafiles/") + name + String(".dat");
    // Opened before the folder is listed and closed on both ways out of Init.
    DataFileSystem::Instance()->Open(archive.c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0);

    std::vector<String> modelFiles = ListLevelFiles(PlatformPath::Decode(levelPath), "*.gimg");
    // Searched only when there is no .gimg at all; in a folder with both kinds the .mrw files are
    // not loaded as models.
    if (modelFiles.empty()) modelFiles = ListLevelFiles(levelPath, "*.mrw");
    if (modelFiles.empty()) {
        DataFileSystem::Instance()->Close(archive.c_str(), false);
        return;
    }

    FileSystem* files = FileSystem::Instance();
    // Has to exist for as long as LoadTextures runs, since its paths begin with [TEXPATH]. The
    // early return above comes before it and so has nothing to remove.
    files->SetShortcut("[TEXPATH]", (levelPath + String("Textures")).c_str());
    {
        MaterialCastUtil castUtil(levelPath);
        // Kept past the helper's lifetime so that the destructor can destroy the cast by name.
        materialCastName = castUtil.GetCastName();
        if (CastTree* tree = LevelCasts()) {
            if (Cast* cast = tree->GetCast(String(kLevelCast))) {
                // The file name must be set before the load on the next line, which addresses the
                // cast by name.
                cast->SetFilename(String::Create("%slevel_%s", castUtil.GetCastFolder().c_str(),
                                                 castUtil.GetModelName().c_str()));
                tree->Load(String(kLevelCast));
            }
        }
        // The store gets the light and this level before the first model is added.
        modelStore->Init(light, this);
        for (const String& file : modelFiles) modelStore->AddModel(levelPath + file, castUtil);

        const String propsFolder = levelPath + String("/props/");
        for (const String& file : ListLevelFiles(PlatformPath::Decode(propsFolder), "*.mrw")) {
            props.push_back(GeneralGameElement::Create(propsFolder + file, castUtil));
        }
        // Runs after the models and props, and tests waterRequirement, which must be final by
        // then.
        LoadTextures();
    }
    files->RemoveShortcut("[TEXPATH]");
    DataFileSystem::Instance()->Close(archive.c_str(), false);
}

// Loads water textures only for a level that needs water, but the glass and caustic textures for
// every level.
void TestLevel::LoadTextures() {
    if (waterRequirement != WATER_REQUIREMENT_NONE) {
        waterReflectionTexture = LoadLevelTexture("[TEXPATH]/sky_watershader.tga");
        waterFresnelTexture = LoadLevelTexture("[TEXPATH]/fresnel_watershader.tga");
        SetLevelAddressMode(waterFresnelTexture, TEXTURE_ADDRESS_CLAMP);
        waterNormalTexture = LoadLevelTexture("[TEXPATH]/normal_watershader.tga");
        SetLevelAddressMode(waterNormalTexture, TEXTURE_ADDRESS_REPEAT);
    }
    glassFresnelTexture = LoadLevelTexture("[TEXPATH]/fresnel_glass.tga");
    SetLevelAddressMode(glassFresnelTexture, TEXTURE_ADDRESS_CLAMP);
    // Empties the shared slots first, so a frame skipped below does not keep a texture from an
    // earlier level.
    CausticShader::ClearCausticTextures();
    TextureManager* textures = TextureManager::Instance();
    for (unsigned i = 0; i < kCausticFrames; ++i) {
        // Two digits with a leading zero: frame 7 is caustic07.tga.
        const String path = String::Create("[TEXPATH]/caustic/caustic%02d.tga", i);
        // A missing frame leaves its own slot empty; later frames keep their numbers.
        if (!textures->FileExists(path)) continue;
        causticTextures[i] = textures->LoadTexture(path, TextureManager::MIPMAP_BUILD);
        CausticShader::SetCausticTexture(i, causticTextures[i]);
    }
}

// Gives back what Init acquired: textures, props, cloud pointers, models, shared objects,
// handlers. Released pointers are nulled and lists cleared, so a second call finds nothing left to
// free.
void TestLevel::Exit() {
    for (unsigned i = 0; i < kCausticFrames; ++i) {
        // The shared slot is emptied before the texture is released, and only if it still holds
        // this level's texture; one set by someone else stays.
        if (CausticShader::GetCausticTexture(i) == causticTextures[i]) CausticShader::SetCausticTexture(i, nullptr);
        ReleaseLevelTexture(causticTextures[i]);
    }
    ReleaseLevelTexture(waterFresnelTexture);
    ReleaseLevelTexture(glassFresnelTexture);
    ReleaseLevelTexture(waterReflectionTexture);
    ReleaseLevelTexture(waterNormalTexture);

    for (GeneralGameElement* prop : props) delete prop;
    props.clear();
    // These point into the meshes, so they are dropped before the models are destroyed below.
    cloudMatrices.clear();
    cloudAngle = 0.0f;
    waterRequirement = WATER_REQUIREMENT_NONE;

    if (liveLevel == this) {
        // The groups leave the queue while their handlers still hold them.
        modelStore = std::make_unique<EnvironmentModelProxy>();
        DestroySharedObjects();
        DestroyHandlers();
        liveLevel = nullptr;
    }
}

void TestLevel::InitVegetationCount(const std::vector<String>& names) {
    // Does nothing without an animate handler, that is, once Exit has destroyed it.
    if (AnimateTypeHandler* animate = Animate()) animate->Init(names);
}

GimgBatchTypeHandler* TestLevel::GetTypeHandler(unsigned index) const {
    return index < kTypeHandlerCount ? typeHandlers[index] : nullptr;
}

// The wrapper is initialised before it is returned; it is allocated with new and not kept here.
Model* TestLevel::CreateEnvironmentModel(AnimatedModel* model) {
    auto* environmentModel = new EnvironmentModel(model);
    environmentModel->Init();
    return environmentModel;
}

// The unchecked cast relies on this slot holding nothing but an AnimateTypeHandler or null.
AnimateTypeHandler* TestLevel::Animate() const { return static_cast<AnimateTypeHandler*>(typeHandlers[kAnimateHandler]); }

void TestLevel::Update(float dt) {
    modelStore->Update(dt);
    if (AnimateTypeHandler* animate = Animate()) animate->Update(dt);
    for (GeneralGameElement* prop : props) prop->Update(dt);
    // Without cloud settings the speed is 0 and the clouds stand still.
    const float speed = cloudSettings != nullptr ? cloudSettings->speed : 0.0f;
    // A turn that is no number (a speed or frame time from data) leaves the
    // clouds where they are: a NaN angle would hide the sky for good.
    const float turned = cloudAngle + dt * speed;
    // Wrapping keeps the angle small, so small steps are not lost to rounding. An angle of 6.28
    // plus 0.016 times 0.5 is 6.288 and wraps to about 0.0048.
    if (std::isfinite(turned)) cloudAngle = turned > kLevelTwoPi ? std::fmod(turned, kLevelTwoPi) : turned;
    Transformation turn;
    turn.SetRotation(Quaternion(Vector3::Y_AXIS, cloudAngle));
    // The matrix is overwritten, not multiplied, so rounding does not build up over the frames;
    // whatever the mesh's matrix held before is lost.
    for (Matrix4* matrix : cloudMatrices) *matrix = turn.GetMatrix();
}

void TestLevel::Render() {
    // One lock for every pass of the level, not one per pass.
    GimgRenderQueue::Hold hold(GimgRenderQueue::Instance());
    RenderStatesBuffer fog;
    // Pushes nothing when there are no fog parameters.
    PushLevelFog(fog);
    GlassShader::SetFresnel(glassFresnelTexture);
    if (waterRequirement == WATER_REQUIREMENT_NONE) {
        RenderScene();
        RenderPool();
    } else {
        // The ground and caustic shaders need the normal map during the scene pass, so it is set
        // before RenderScene.
        WaterGroundShader::SetNormal(waterNormalTexture);
        CausticShader::SetNormal(waterNormalTexture);
        RenderScene();
        RenderPool();
        WaterShader::SetReflection(waterReflectionTexture);
        WaterShader::SetNormal(waterNormalTexture);
        WaterShader::SetFresnel(waterFresnelTexture);
        OceanShader::SetReflection(waterReflectionTexture);
        OceanShader::SetNormal(waterNormalTexture);
        OceanShader::SetFresnel(waterFresnelTexture);
        RenderStatesBuffer blend;
        blend.Set({{RenderState::BlendMode, 1}, {RenderState::BlendSrc, 4}, {RenderState::BlendDst, 5}});
        // Queued after scene and pool, because water is blended over what they have drawn.
        RenderWater();
        blend.Reset();
        // The slots are static and outlive the level; emptying them keeps them from pointing at
        // textures that Exit releases.
        WaterShader::SetReflection(nullptr);
        WaterShader::SetNormal(nullptr);
        WaterShader::SetFresnel(nullptr);
        OceanShader::SetReflection(nullptr);
        OceanShader::SetNormal(nullptr);
        OceanShader::SetFresnel(nullptr);
        WaterGroundShader::SetNormal(nullptr);
        CausticShader::SetNormal(nullptr);
    }
    GlassShader::SetFresnel(nullptr);
    // Puts back the states pushed at the start, so the level's fog does not reach what is drawn
    // next.
    fog.Reset();
}

// Queues the passes common to both kinds of level, then the props. Pool and water are left out
// because Render places them afterwards.
void TestLevel::RenderScene() const {
    for (int pass : {EnvironmentModelProxy::ENVIRONMENT_OPAQUE, EnvironmentModelProxy::ENVIRONMENT_SKY,
                     EnvironmentModelProxy::ENVIRONMENT_GLASS, EnvironmentModelProxy::ENVIRONMENT_ANIMATE}) {
        modelStore->Queue(pass);
    }
    for (GeneralGameElement* prop : props) prop->Queue();
}

void TestLevel::RenderPool() const { modelStore->Queue(EnvironmentModelProxy::ENVIRONMENT_POOL); }

void TestLevel::RenderWater() const {
    // Water also needs a camera controller; without one the pass is skipped and the rest of the
    // level still draws.
    if (waterRequirement == WATER_REQUIREMENT_NONE || cameraController == nullptr) return;
    modelStore->Queue(EnvironmentModelProxy::ENVIRONMENT_WATER);
}

// The value stored under this label is the whole folder path found by Init, not the bare name
// passed to it.
void TestLevel::Serialize(Serializer* serializer) { serializer->Update("Level Name", &levelPath); }
