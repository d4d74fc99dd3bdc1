// Stage particle effects: switching between settings, the settings read
// from hand-written files, clones with settings of their own, the names
// they register under, and the effects manager's pass order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/core/GenericFactory.h"
#include "base/files/MemoryFile.h"
#include "base/serialization/Serializer.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/FastParticleSystem.h"
#include "effects/ParticleFxSettings.h"
#include "engine/device/RenderStatesCacheBase.h"
#include "engine/device/RendererInterface.h"
#include "engine/device/VertexDeclaration.h"
#include "engine/elements/GameElementBinBase.h"
#include "engine/render/RenderEngine.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/TextureUnit.h"
#include "engine/textures/TextureManager.h"
#include "platform/gx/GXHost.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "workout/scene/FxManager.h"
#include "workout/scene/GeParticleSystem.h"
#include "workout/scene/ParticleFx.h"

namespace {

// Feeds hand-written XML to particle effects and checks what they then hold, write out, switch
// between, copy and draw. A body is wrapped in a section named fx, which the reader enters before
// the object reads its members; a recording serializer covers the opposite direction. Drawing is
// watched in two ways: as recorded GX calls, and as calls on recording subclasses that append to
// one shared list, cleared before each pass. The effects manager is a single shared instance, so
// tests that add local effects to it remove them before those objects die.
void FxReadXml(Object& object, const std::string& body) {
    const std::string xml = "<Root><Section id=\"fx\">" + body + "</Section></Root>";
    std::vector<unsigned char> bytes(xml.begin(), xml.end());
    MemoryFile file(bytes.data(), u32(bytes.size()), false);
    XmlSerializerToObject reader(&file);
    reader.SectionBegin("fx");
    object.Serialize(&reader);
    reader.SectionEnd();
}

// Records the section paths and member names written, in order.
class FxNameRecorder : public Serializer {
public:
    // Runs in the writing direction, so Serialize hands over the object's own values and nothing
    // is stored back through the pointers.
    FxNameRecorder() : Serializer(FROM_OBJECT, 0) {}
    void SectionBegin(const char* name) override {
        path += std::string(name) + "/";
        names.push_back(path);
    }
    bool SectionEnd() override {
        // Drops the last section from the path. The search starts two from the end to step over
        // the closing slash: "Settings00/particle system/" is cut after the slash at index 10 and
        // leaves "Settings00/". A path with one section has no earlier slash, so it is erased from
        // 0 and becomes empty.
        path.erase(path.rfind('/', path.size() - 2) == std::string::npos ? 0 : path.rfind('/', path.size() - 2) + 1);
        return true;
    }
    // The Update overloads end here, so a member is noted by its full path whatever its type, and
    // its value is ignored. Returning true tells the object that the member was handled.
    bool Note(const char* name) {
        names.push_back(path + name);
        return true;
    }
    bool Update(const char* n, char*&, unsigned long*) override { return Note(n); }
    bool Update(const char* n, bool*) override { return Note(n); }
    bool Update(const char* n, unsigned char*) override { return Note(n); }
    bool Update(const char* n, signed char*) override { return Note(n); }
    bool Update(const char* n, unsigned short*) override { return Note(n); }
    bool Update(const char* n, short*) override { return Note(n); }
    bool Update(const char* n, unsigned int* d) override {
        // The one value that is kept. An effect without settings writes a count that differs from
        // the number it holds, and names alone could not show that.
        if (std::string(n) == "SettingsCount") settingsCount = *d;
        return Note(n);
    }
    bool Update(const char* n, int*) override { return Note(n); }
    bool Update(const char* n, float*) override { return Note(n); }
    bool Update(const char* n, String*) override { return Note(n); }
    bool Update(const char* n, Vector2*) override { return Note(n); }
    bool Update(const char* n, Vector3*) override { return Note(n); }
    bool Update(const char* n, Vector4*) override { return Note(n); }
    bool Update(const char* n, IVector2*) override { return Note(n); }
    bool Update(const char* n, IVector3*) override { return Note(n); }
    bool Update(const char* n, IVector4*) override { return Note(n); }
    bool Update(const char* n, Quaternion*) override { return Note(n); }
    bool Update(const char* n, Color*) override { return Note(n); }
    bool Update(const char* n, FRect*) override { return Note(n); }
    bool Update(const char* n, IRect*) override { return Note(n); }
    // Hands the count back unchanged and notes nothing, so a container adds no name of its own to
    // the list.
    unsigned int ContainerBegin(unsigned int count) override { return count; }
    void ContainerEnd() override {}

    // The open sections, each followed by a slash; empty at the top level. SectionEnd relies on
    // that closing slash.
    std::string path;
    std::vector<std::string> names;
    unsigned settingsCount = 0;
};

// The emitter value tells the settings apart after reading: setting i gets 10 * (i + 1), so 10, 20
// and 30 for a count of 3. None of these equals the default of 100 while the count stays below 10.
std::string FxSettingsBody(int count) {
    std::string body = "<V id=\"SettingsCount\" val=\"" + std::to_string(count) + "\"/>";
    for (int i = 0; i < count; ++i) {
        char name[24];
        // The index is padded to two digits, as the effect itself names its sections, so setting 2
        // is "Settings02" and setting 10 is "Settings10".
        std::snprintf(name, sizeof name, "Settings%02d", i);
        body += std::string("<Section id=\"") + name + "\"><Section id=\"particle system\"><V id=\"emitter\" val=\"" +
                std::to_string(10 * (i + 1)) + "\"/></Section></Section>";
    }
    return body;
}

// A setting counts as emitting when its system has the automatic generation flag. GetSetting is
// used without a check, so the index must name an existing setting.
bool FxEmits(const ParticleFx& fx, int i) {
    return (fx.GetSetting(i)->GetParticleSystem()->flags & FastParticleSystem::FLAG_AUTO_GENERATE) != 0;
}

std::vector<bool> FxEmitting(const ParticleFx& fx) {
    std::vector<bool> on;
    for (int i = 0; i < fx.GetSettingsCount(); ++i) on.push_back(FxEmits(fx, i));
    return on;
}

TEST(ParticleFxSettingsTest, ANewSettingHasADefaultSystemThatDoesNotEmit) {
    ParticleFxSettings setting;
    EXPECT_EQ(setting.GetName(), String("ParticleFxSettings"));
    const FastParticleSystem* system = setting.GetParticleSystem();
    // Compares the whole flag word and not one bit: the depth test is the only flag set, which
    // also proves that automatic generation is off.
    EXPECT_EQ(system->flags, FastParticleSystem::FLAG_Z_TEST);
    EXPECT_EQ(system->emitter, 100.0f);
    EXPECT_EQ(FxSettings().GetName(), String("StageSettings"));
}

// One effect is read again and again, so each count is applied to the list the previous read left:
// 0, 1, 3, 1, then two refusals that keep 1, and last 100.
TEST(ParticleFxTest, SettingsCountGrowsShrinksAndRefusesMoreThanAHundred) {
    ParticleFx fx;
    EXPECT_EQ(fx.GetName(), String("ParticleFx"));
    EXPECT_EQ(fx.GetSettingsCount(), 0);
    FxReadXml(fx, "<V id=\"Position\" x=\"1\" y=\"2\" z=\"3\"/>");  // no count: one default setting
    ASSERT_EQ(fx.GetSettingsCount(), 1);
    EXPECT_EQ(fx.GetSetting(0)->GetParticleSystem()->emitter, 100.0f);
    EXPECT_EQ(fx.transformation.GetTranslation(), Vector3(1, 2, 3));

    FxReadXml(fx, FxSettingsBody(3));
    ASSERT_EQ(fx.GetSettingsCount(), 3);
    EXPECT_EQ(fx.GetSetting(2)->GetParticleSystem()->emitter, 30.0f);
    // The address is remembered, not a value, so that shrinking can be seen to keep the object
    // itself instead of building a new first setting.
    const FxSettings* first = fx.GetSettings()[0];
    FxReadXml(fx, FxSettingsBody(1));
    ASSERT_EQ(fx.GetSettingsCount(), 1);
    EXPECT_EQ(fx.GetSettings()[0], first);  // the first kept, the last two deleted

    FxReadXml(fx, "<V id=\"SettingsCount\" val=\"101\"/>");
    EXPECT_EQ(fx.GetSettingsCount(), 1);  // refused, kept
    // The largest 32-bit value turns into -1 when taken as a signed int, so a signed test for more
    // than a hundred would let it through. The count has to be refused before such a conversion
    // can matter.
    FxReadXml(fx, "<V id=\"SettingsCount\" val=\"4294967295\"/>");
    EXPECT_EQ(fx.GetSettingsCount(), 1);
    // Accepted where 101 was refused, so the limit itself is still allowed.
    FxReadXml(fx, "<V id=\"SettingsCount\" val=\"100\"/>");
    EXPECT_EQ(fx.GetSettingsCount(), 100);
}

TEST(ParticleFxTest, WrittenNamesAndSectionsInOrder) {
    ParticleFx empty;
    FxNameRecorder none;
    empty.Serialize(&none);
    EXPECT_EQ(none.settingsCount, 1u);  // none: written as 1, and no section to write
    EXPECT_EQ(none.names, (std::vector<std::string>{"Position", "Rotation", "SettingsCount"}));

    ParticleFx fx;
    // Eleven settings are the fewest that reach a two-digit index, which shows that the padding
    // gives "Settings10" after "Settings09".
    FxReadXml(fx, FxSettingsBody(11));
    FxNameRecorder out;
    fx.Serialize(&out);
    EXPECT_EQ(out.settingsCount, 11u);
    std::vector<std::string> sections;
    for (const std::string& name : out.names) {
        // Keeps only the openings of the outer sections: eight letters, two digits and a slash
        // make 11 characters. "SettingsCount" has 13, and names inside a section are longer still.
        if (name.size() == 11 && name.rfind("Settings", 0) == 0) sections.push_back(name);
    }
    ASSERT_EQ(sections.size(), 11u);
    EXPECT_EQ(sections[0], "Settings00/");
    EXPECT_EQ(sections[9], "Settings09/");
    EXPECT_EQ(sections[10], "Settings10/");
    // Index 4 because three members and the opening of the first section come before it: Position,
    // Rotation, SettingsCount, "Settings00/". The particle system is therefore the first thing
    // written inside a setting.
    EXPECT_EQ(out.names[4], "Settings00/particle system/");
}

TEST(ParticleFxTest, SwitchingBetweenSettings) {
    ParticleFx fx;
    FxReadXml(fx, FxSettingsBody(3));
    EXPECT_EQ(FxEmitting(fx), (std::vector<bool>{false, false, false}));
    // Indices that name no setting change nothing; an empty list is refused, not read.
    EXPECT_FALSE(fx.FadeToSetting({3}, 0.0f));
    EXPECT_FALSE(fx.FadeToSetting({-1}, 0.0f));
    EXPECT_FALSE(fx.FadeToSetting({}, 0.0f));
    EXPECT_FALSE(fx.ForceSetting({}, 0.0f));
    // The refused calls must not have activated the effect on their way out, or the first step
    // below would start from another state.
    EXPECT_FALSE(fx.IsActive());

    struct Step {
        const char* what;
        bool (*run)(ParticleFx&);
        bool active;
        int previous, current;
        std::vector<bool> emitting;
    };
    // The rows run in order on one effect, and each starts from the state the row above left.
    // Fading out stops the emission but keeps 1 and 2 as previous and current, which is why the
    // next fade to 0 reports 2 as previous. Disabling resets both to -1, so the fade after it has
    // no previous setting. The first row passes two indices and expects the first of them.
    const Step steps[] = {
        {"fade to 1", [](ParticleFx& f) { return f.FadeToSetting({1, 2}, 5.0f); }, true, -1, 1, {false, true, false}},
        {"fade to 2", [](ParticleFx& f) { return f.FadeToSetting({2}, 0.0f); }, true, 1, 2, {false, false, true}},
        {"fade out", [](ParticleFx& f) { return f.FadeOut(); }, true, 1, 2, {false, false, false}},
        {"fade to 0", [](ParticleFx& f) { return f.FadeToSetting({0}, 0.0f); }, true, 2, 0, {true, false, false}},
        {"disable", [](ParticleFx& f) { return f.Disable(); }, false, -1, -1, {false, false, false}},
        {"disable again", [](ParticleFx& f) { return f.Disable(); }, false, -1, -1, {false, false, false}},
        {"fade to 2", [](ParticleFx& f) { return f.FadeToSetting({2}, 0.0f); }, true, -1, 2, {false, false, true}},
        {"fade to 0", [](ParticleFx& f) { return f.FadeToSetting({0}, 0.0f); }, true, 2, 0, {true, false, false}},
        // Forced: setting 1 current, alone emitting, no previous.
        {"force 1", [](ParticleFx& f) { return f.ForceSetting({1}, 0.0f); }, true, -1, 1, {false, true, false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step must report success, including the second disable, which finds the effect
        // already inactive.
        EXPECT_TRUE(step.run(fx));
        EXPECT_EQ(fx.IsActive(), step.active);
        EXPECT_EQ(fx.GetPreviousSetting(), step.previous);
        EXPECT_EQ(fx.GetCurrentSetting(), step.current);
        EXPECT_EQ(FxEmitting(fx), step.emitting);
    }
}

TEST(ParticleFxTest, ForcingAnIdleEffectActivatesItWithOneSettingEmitting) {
    ParticleFx fx;
    FxReadXml(fx, FxSettingsBody(2));
    // Switched on by hand while the effect is idle, so no current setting points to it. Forcing
    // setting 1 must therefore clear the flag on the others as well, not just on the one that was
    // current.
    fx.GetSetting(0)->GetParticleSystem()->flags |= FastParticleSystem::FLAG_AUTO_GENERATE;
    EXPECT_TRUE(fx.ForceSetting({1}, 0.0f));
    EXPECT_TRUE(fx.IsActive());
    EXPECT_EQ(FxEmitting(fx), (std::vector<bool>{false, true}));
}

TEST(ParticleFxTest, AnActiveEffectMovesAndUpdatesEverySetting) {
    ParticleFx fx;
    FxReadXml(fx, "<V id=\"Position\" x=\"4\" y=\"5\" z=\"6\"/>" + FxSettingsBody(2));
    fx.Update(1.0f);  // inactive: nothing moves
    EXPECT_EQ(fx.GetSetting(1)->GetParticleSystem()->GetPosition(), Vector3(0, 0, 0));
    fx.FadeToSetting({0}, 0.0f);
    fx.Update(0.1f);
    // Both systems are moved although only setting 0 is current, so a setting that was faded out
    // still follows the effect.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(fx.GetSetting(i)->GetParticleSystem()->GetPosition(), Vector3(4, 5, 6));
    EXPECT_TRUE(fx.NeedsAlphaSorting());
    EXPECT_FALSE(fx.IsGlowSource());
    // The depth is the position in view space.
    RenderEngine::Instance()->Init();
    // With the view that Init sets up, the z of the position, 6, comes back unchanged. The engine
    // is shut down again right after, as later tests share the same instance.
    EXPECT_EQ(fx.GetViewspaceZ(), 6.0f);
    RenderEngine::Instance()->Exit();
}

TEST(ParticleFxTest, AClonedEffectOwnsCopiesOfItsSettings) {
    std::unique_ptr<ParticleFx> fx(static_cast<ParticleFx*>(
        GenericFactory<GameElement, String>::Instance()->Create(String("ParticleFx"), true)));
    ASSERT_NE(fx, nullptr);
    FxReadXml(*fx, FxSettingsBody(2));
    fx->FadeToSetting({1}, 0.0f);
    // Copied while setting 1 is active, so the clone has to take over the switching state along
    // with the settings.
    std::unique_ptr<ParticleFx> clone(
        static_cast<ParticleFx*>(FactoryRegister<GameElement, ParticleFx>::Clone(fx.get())));
    ASSERT_EQ(clone->GetSettingsCount(), 2);
    EXPECT_TRUE(clone->IsActive());
    EXPECT_EQ(clone->GetCurrentSetting(), 1);
    for (int i = 0; i < 2; ++i) {
        // Both levels are compared, the setting and the system inside it: a copied setting that
        // still pointed to the original's system would pass the first check alone. Equal emitter
        // values show that the content was copied too.
        EXPECT_NE(clone->GetSetting(i), fx->GetSetting(i));
        EXPECT_NE(clone->GetSetting(i)->GetParticleSystem(), fx->GetSetting(i)->GetParticleSystem());
        EXPECT_EQ(clone->GetSetting(i)->GetParticleSystem()->emitter, fx->GetSetting(i)->GetParticleSystem()->emitter);
    }
    EXPECT_EQ(FxEmitting(*clone), (std::vector<bool>{false, true}));
    fx.reset();  // once deleted twice; now each deletes its own
    // Run after the original is gone, since the update goes through the clone's settings and their
    // systems. The value 20 below is what setting 1 was given, 10 * (1 + 1).
    clone->Update(0.1f);
    EXPECT_EQ(clone->GetSetting(1)->GetParticleSystem()->emitter, 20.0f);
}

// Drawing needs the device, textures and shaders.
class ParticleFxDrawTest : public devicetest::DeviceTest {
protected:
    // The caches remember what was last sent and could skip a state they believe is already set.
    // They are emptied before the managers start, so that nothing left from an earlier test is
    // relied on.
    void SetUp() override {
        DeviceTest::SetUp();
        // The library was reset: nothing the engine sent before is still set.
        for (auto& entry : RenderStatesCacheBase::states) entry.appliedValue = -1;
        VertexDeclaration::InvalidateCache();
        TextureUnit::InvalidateCache();
        TextureManager::Instance()->Init();
        ShaderManager::Instance()->Init();
    }
    void TearDown() override {
        // Ends a recording that a failing test may have left open and discards what it holds, then
        // shuts the managers down in the reverse order of SetUp. The device goes last.
        GXHostStopRecording();
        GXHostTakeRecording();
        ShaderManager::Instance()->Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        TextureManager::Instance()->Exit();
        DeviceTest::TearDown();
    }
    // The vertex counts of the draws RenderTransparent makes, in order.
    static std::vector<std::string> Draws(const ParticleFx& fx) {
        GXHostStartRecording();
        fx.RenderTransparent(nullptr);
        GXHostStopRecording();
        std::vector<std::string> draws;
        for (const std::string& call : GXHostTakeRecording()) {
            // Keeps what follows the last space of a GXBegin call, which is the vertex count
            // together with the closing bracket: a draw of 8 vertices gives "8)". Other recorded
            // calls are passed over.
            if (call.rfind("GXBegin(", 0) == 0) draws.push_back(call.substr(call.rfind(' ') + 1));
        }
        return draws;
    }
};

// The effect's only drawing: while it is active, every setting whose system
// has its records, a texture and a live particle draws its quads (four
// vertices a particle); a setting that lacks any of the three draws nothing.
TEST_F(ParticleFxDrawTest, RenderTransparentDrawsEverySettingWithRecordsTextureAndParticles) {
    ParticleFx fx;
    std::string body = "<V id=\"SettingsCount\" val=\"5\"/>";
    for (int i = 0; i < 5; ++i) {
        // The pool size limits how many particles can live. With 10 there is room for the two or
        // three emitted below; with 0 the system has no records at all, whatever is asked of it.
        const std::string pool = i == 3 ? "0" : "10";  // setting 3: no records
        body += "<Section id=\"Settings0" + std::to_string(i) + "\"><Section id=\"particle system\">" +
                "<V id=\"numParticles\" val=\"" + pool + "\"/><Section id=\"lifeTime\"><V id=\"Type\" val=\"0\"/>" +
                "<Section id=\"emitter\"><V id=\"Value\" val=\"1\"/></Section></Section></Section></Section>";
    }
    FxReadXml(fx, body);
    ASSERT_EQ(5, fx.GetSettingsCount());
    TextureBase<TextureImpl>* texture = TextureManager::Instance()->GetMissingTexture();
    struct row {
        bool Texture;
        unsigned Live;
    };
    // 0 and 4 draw; 1 has no particle, 2 no texture, 3 no records.
    const row rows[] = {{true, 2}, {true, 0}, {false, 3}, {true, 3}, {true, 3}};
    for (int i = 0; i < 5; ++i) {
        FastParticleSystem* system = fx.GetSetting(i)->GetParticleSystem();
        if (rows[i].Texture) {
            // One texture is shared by four systems, so a reference is added for each one that
            // stores it; the manager keeps its own.
            texture->AddReference();
            system->texture = texture;
        }
        system->EmitParticles(rows[i].Live, nullptr);
    }
    // Checks the setup before any drawing: the emission really gave three live particles, and the
    // empty pool really left no records. Otherwise an empty result could have the wrong cause.
    ASSERT_EQ(3u, fx.GetSetting(4)->GetParticleSystem()->liveCount);
    ASSERT_FALSE(fx.GetSetting(3)->GetParticleSystem()->HasRecords());
    EXPECT_TRUE(Draws(fx).empty()) << "an inactive effect draws nothing";
    ASSERT_TRUE(fx.FadeToSetting({0}, 0.0f));
    // Setting 0 has two particles and setting 4 has three, at four vertices each: 8 and 12. Only
    // setting 0 was faded to, so drawing does not depend on which setting is current.
    EXPECT_EQ(Draws(fx), (std::vector<std::string>{"8)", "12)"}));
    ASSERT_TRUE(fx.Disable());
    EXPECT_TRUE(Draws(fx).empty());
}

TEST(ParticleFxTest, RegisteredNamesAndTheExactClassBin) {
    std::unique_ptr<Object> object(GenericFactory<Object, String>::Instance()->Create(String("ParticleFx"), false));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetName(), String("ParticleFx"));
    std::unique_ptr<GameElementBinBase> bin(
        GenericFactory<GameElementBinBase, String>::Instance()->Create(String("GameElementBinParticleFx"), false));
    ASSERT_NE(bin, nullptr);
    ParticleFx fx;
    GeParticleSystem other;
    EXPECT_TRUE(bin->MatchesType(&fx));
    // The bin compares the exact class, so another kind of particle element is turned away.
    EXPECT_FALSE(bin->MatchesType(&other));
    bin->Add(&fx);
    bin->Add(&fx);  // no duplicate check
    // The element was added twice, so one removal leaves one entry and Contains still finds it;
    // the second removal takes the last.
    bin->Remove(&fx);
    EXPECT_TRUE(bin->Contains(&fx));
    bin->Remove(&fx);
    EXPECT_FALSE(bin->Contains(&fx));
}

// Notes every drawing call of the effects, in order.
std::vector<std::string> gFxCalls;

// The glow answer decides which pass draws the effect. The switching methods only report success,
// and the depth is the same for all, so the order seen in a test cannot come from the depth.
class FxRecordingEffect : public StageFx {
public:
    FxRecordingEffect(const char* label, bool glow) : tag(label), glowing(glow) {}
    void Render(RendererInterface*) const override { gFxCalls.push_back(tag + ".Render"); }
    void RenderTransparent(RendererInterface*) const override { gFxCalls.push_back(tag + ".RenderTransparent"); }
    bool Disable() override { return true; }
    bool ForceSetting(const std::vector<int>&, float) override { return true; }
    bool FadeToSetting(const std::vector<int>&, float) override { return true; }
    bool FadeOut() override { return true; }
    float GetViewspaceZ() const override { return 0.0f; }
    bool IsGlowSource() const override { return glowing; }

    std::string tag;
    bool glowing;
};

TEST(FxManagerPassTest, EachPassDrawsItsEffectsInOrder) {
    FxManager* fx = FxManager::Instance();
    FxRecordingEffect a("a", false), g("g", true), late("late", false), lateGlow("lateGlow", true);
    fx->AddStageEffect(&a, false);
    fx->AddStageEffect(&g, false);
    fx->AddStageEffect(&late, true);
    fx->AddStageEffect(&lateGlow, true);
    fx->AddStageEffect(&a, false);  // once only
    struct Pass {
        int pass;
        std::vector<std::string> calls;
    };
    // Effects that do not glow belong to pass 0 and glowing ones to pass 1. Within a pass, Render
    // is called on all its effects before the first RenderTransparent, so transparent parts are
    // drawn over finished opaque ones.
    const Pass passes[] = {
        {0, {"a.Render", "late.Render", "a.RenderTransparent", "late.RenderTransparent"}},
        {1, {"g.Render", "lateGlow.Render", "g.RenderTransparent", "lateGlow.RenderTransparent"}},
        {2, {}},
    };
    for (const Pass& p : passes) {
        gFxCalls.clear();
        fx->renderPass = p.pass;
        fx->Render(nullptr);
        EXPECT_EQ(gFxCalls, p.calls) << "pass " << p.pass;
    }
    fx->renderPass = 0;
    // One removal is enough for the effect that was added twice, as the second add was ignored.
    // The manager holds plain pointers to these local objects, so they must be gone from it before
    // the test returns.
    fx->RemoveStageEffect(&a);
    fx->RemoveStageEffect(&g);
    fx->RemoveStageEffect(&late);
    fx->RemoveStageEffect(&lateGlow);
    gFxCalls.clear();
    fx->Render(nullptr);
    EXPECT_TRUE(gFxCalls.empty());
}

// A particle element that notes its draws.
class FxRecordingParticles : public GeParticleSystem {
public:
    explicit FxRecordingParticles(const char* label) : tag(label) {}
    // The text changes when the renderer is not the expected one, so comparing the call list also
    // checks that the manager passes its own argument on.
    void Render(RendererInterface* renderer) const override {
        gFxCalls.push_back(tag + ".Render" + (renderer == expected ? "" : " (another renderer)"));
    }
    std::string tag;
    // Shared by all instances and set by the test before it draws.
    static inline RendererInterface* expected = nullptr;
};

// Pass 0 draws the registered particle elements, in the order they were
// made, after the opaque parts of the effects and before their transparent
// parts; the glow pass leaves them out. One that is gone is not drawn.
TEST(FxManagerPassTest, ParticleElementsAreDrawnBetweenOpaqueAndTransparentInPassZero) {
    FxManager* fx = FxManager::Instance();
    FxRecordingEffect a("a", false), g("g", true), late("late", false);
    fx->AddStageEffect(&a, false);
    fx->AddStageEffect(&g, false);
    fx->AddStageEffect(&late, true);
    // Constructing the element is enough to register it, as the check below shows; no add call is
    // made. It lives on the heap so that it can be destroyed before the second one.
    auto first = std::make_unique<FxRecordingParticles>("p1");
    FxRecordingParticles second("p2");
    ASSERT_TRUE(fx->Contains(first.get()));
    // Only its address matters here, as a value other than null that can be recognised when it
    // arrives.
    struct NoRenderer : RendererInterface {
        void Queue(RenderObject*) override {}
        void Submit() override {}
        void RenderPrimitives(const Shader*, const ShaderMaterial*, const BufferDrawCall&) override {}
        void RenderPrimitives(const Shader*, const ShaderMaterial*, const DrawCall&) override {}
        void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedBufferDrawCall&) override {}
        void RenderPrimitives(const Shader*, const ShaderMaterial*, const IndexedDrawCall&) override {}
        void RenderPrimitives(const Shader*, const ShaderMaterial*, const CommandBufferDrawCall&) override {}
    } passedOn;
    RendererInterface* renderer = &passedOn;
    FxRecordingParticles::expected = renderer;
    struct Pass {
        int pass;
        std::vector<std::string> calls;
    };
    const Pass passes[] = {
        {0, {"a.Render", "late.Render", "p1.Render", "p2.Render", "a.RenderTransparent", "late.RenderTransparent"}},
        {1, {"g.Render", "g.RenderTransparent"}},
    };
    for (const Pass& p : passes) {
        gFxCalls.clear();
        fx->renderPass = p.pass;
        fx->Render(renderer);
        EXPECT_EQ(gFxCalls, p.calls) << "pass " << p.pass;
    }
    fx->renderPass = 0;
    // The destructor takes the element out of the manager's list. The next draw must skip it and
    // still reach p2, which was registered after it.
    first.reset();
    gFxCalls.clear();
    fx->Render(renderer);
    EXPECT_EQ(gFxCalls, (std::vector<std::string>{"a.Render", "late.Render", "p2.Render", "a.RenderTransparent",
                                                  "late.RenderTransparent"}));
    fx->RemoveStageEffect(&a);
    fx->RemoveStageEffect(&g);
    fx->RemoveStageEffect(&late);
    // The renderer is a local object, so the static pointer to it must not outlive the test.
    FxRecordingParticles::expected = nullptr;
}

}  // namespace
