// The demo disc the build writes, read through the program's own readers: the
// settings built into the program, the archive, every texture (none falling
// back to the missing texture) and the arm's animation file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "animation_format/MarrowSamplingExports.h"
#include "base/files/DataFileSystem.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/files/MemoryFile.h"
#include "base/files/StdFile.h"
#include "base/image/Image.h"
#include "base/image/ImageReaderManager.h"
#include "base/xml/Settings.h"
#include "engine/animation/Marrow.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "engine/device/DeviceTestSupport.h"
#include "engine/models/GimgMesh.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgModelGroup.h"
#include "engine/models/GimgOption.h"
#include "engine/shaders/MaterialDescriptionRegistry.h"
#include "engine/shaders/MaterialShaderAssembly.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/shaders/ShaderMaterial.h"
#include "engine/textures/TextureManager.h"
#include "effects/MaterialLoader.h"
#include "game/BringUpApplication.h"
#include "game/DemoDisc.h"
#include "game/GameEnvironment.h"
#include "game/console/WiiPointer.h"
#include "game/MasterSettings.h"
#include "platform/dvd/DVD.h"
#include "tools/demopicgen/DemoPictures.h"

namespace {

// Reads the built demo disc back and checks what comes out of it, from the settings text through
// to pictures, animation and models. The settings tests need no disc, while the disc tests share a
// fixture that points the DVD root at the build's disc folder, starts the file, texture and shader
// singletons over it and mounts the archive. Path shortcuts and archive lookup are therefore in
// force when a test loads something. The picture tests at the end skip the disc and sample the
// generated pictures texel by texel against colours and formulas worked out by hand.
const std::string kDisc = std::string(HALC_BINARY_DIR) + "/disc";

// Goes straight to the host's files, past shortcuts and archives, so it sees the loose copy on the
// disc. A file that can't be opened gives an empty string rather than an error, so callers have to
// check for that.
std::string HostRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DemoDiscTest, SettingsTextIsTheShippedSingleLine) {
    EXPECT_STREQ(
        "<Config><Halcyrum><Windows><BackBuffer width=\"1280\" height=\"720\" refreshRate=\"60\" "
        "fullScreen=\"false\" vSync=\"true\" format=\"R8G8B8A8\" antiAliasing=\"none\"/></Windows><Ps3>"
        "<BackBuffer width=\"1280\" height=\"720\" vSync=\"true\" format=\"X8R8G8B8\" antiAliasing=\"none\"/>"
        "</Ps3><Wii><BackBuffer width=\"640\" height=\"480\" vSync=\"true\" format=\"R8G8B8\" "
        "antiAliasing=\"none\"/></Wii></Halcyrum><Common><GameState name=\"StartupState\"/></Common></Config>",
        masterSettings);
}

TEST(DemoDiscTest, SettingsBuiltIntoTheProgramHoldTheKeysTheFrameReads) {
    EXPECT_EQ(masterSettings, BringUpApplication(0).GetSettings());
    Settings* settings = Settings::Instance();
    settings->Init();
    // The length comes from strlen and so leaves out the terminating zero; the parser is given the
    // XML characters alone. The cast is there only because MemoryFile takes a pointer to non-const
    // bytes.
    MemoryFile file(reinterpret_cast<unsigned char*>(const_cast<char*>(masterSettings)),
                    u32(std::strlen(masterSettings)), false);
    settings->Load(file);
    file.Close();
    struct Row {
        const char* key;
        const char* value;
    };
    // A key is the path of element names below the root, ending in an attribute's name; the root
    // element Config is not part of it. The Wii branch gives width 640 where the Windows and Ps3
    // branches hold 1280, so a lookup that strayed into the wrong branch would show.
    for (const Row& r : {Row{"Halcyrum/Wii/BackBuffer/width", "640"}, Row{"Halcyrum/Wii/BackBuffer/height", "480"},
                         Row{"Halcyrum/Wii/BackBuffer/vSync", "true"}, Row{"Halcyrum/Wii/BackBuffer/format", "R8G8B8"},
                         Row{"Halcyrum/Wii/BackBuffer/antiAliasing", "none"},
                         Row{"Common/GameState/name", "StartupState"}}) {
        EXPECT_STREQ(r.value, settings->GetString(r.key).c_str()) << r.key;
    }
    // The same values read through the typed getters: the text "true" has to become a bool and
    // "640" a number.
    EXPECT_TRUE(settings->GetBool("Halcyrum/Wii/BackBuffer/vSync"));
    EXPECT_EQ(640, settings->GetInt("Halcyrum/Wii/BackBuffer/width"));
    // Settings is one instance for the whole process, so what was loaded here is dropped before
    // other tests run.
    settings->Exit();
}

// The disc as the program sees it: shortcuts, archive device and path
// callbacks set up by the game environment over the built disc.
class DemoDiscFilesTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // Kept as a string of its own, so that setting a new root can't change it before TearDown
        // puts it back.
        previousRoot = DVDGetRoot();
        // The root has to point at the built disc before anything below opens a file.
        DVDSetRoot(kDisc.c_str());
        FileSystem::Instance()->Init();
        // The tests count the archives: none but the one mounted here.
        DataFileSystem::Instance()->Exit();
        TextureManager::Instance()->Init();
        ShaderManager::Instance()->Init();
        // The registry is shared by the whole process, so it is emptied first and the assembly's
        // Init starts from the same state in each test.
        MaterialDescriptionRegistry::Instance()->Exit();
        MaterialShaderAssembly::Init();
        Marrow::Init();
        environment.Init();
        // Comes last because it relies on the file system and on the archive device that the
        // environment has just set up.
        DemoDisc::MountArchive();
    }
    void TearDown() override {
        // Takes things down in the reverse order of SetUp, so that each part goes while those
        // started before it still stand. The DVD root is restored only after the file system has
        // closed.
        environment.Exit();
        Marrow::Exit();
        MaterialShaderAssembly::Exit();
        MaterialDescriptionRegistry::Instance()->Exit();
        ShaderManager::Instance()->Exit();
        TextureManager::Instance()->Exit();
        FileSystem::Instance()->Exit();
        DVDSetRoot(previousRoot.c_str());
        DeviceTest::TearDown();
    }

    // The whole file as the file system reads it (archives first).
    static std::string Read(const char* path) {
        StdFile file(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
        // A failed open and a short read both return an empty string, so a caller's single check
        // for emptiness covers either, and a partly read file is never compared as if it were
        // whole.
        if (!file.IsValid()) return {};
        std::string bytes(file.Length(), '\0');
        if (file.Read(bytes.data(), u32(bytes.size())) != bytes.size()) return {};
        return bytes;
    }

    std::string previousRoot;
    GameEnvironment environment;
};

TEST_F(DemoDiscFilesTest, ArchiveHoldsTheCrateAndWinsOverTheLooseCopy) {
    DataFileSystem* archives = DataFileSystem::Instance();
    ASSERT_EQ(1u, archives->GetNumDataFiles());
    const DataFileSystem::DataFileInfo& info = archives->GetDataFileInfo(0);
    // An assertion rather than an expectation, since Entry(0) below is only meaningful if the
    // archive has an entry.
    ASSERT_EQ(1u, info.entryCount);
    const u8* entry = info.Entry(0);
    // Bytes 4 to 7 of an entry hold the offset of its directory name in the directory table,
    // highest byte first: 00 00 01 20 gives 0x120, or 288. Building it byte by byte works whatever
    // the host's byte order, and widening to u32 first keeps the shift by 24 out of an int's sign
    // bit.
    const char* directory = reinterpret_cast<const char*>(info.directoryTable + ((u32(entry[4]) << 24) |
                                                                               (u32(entry[5]) << 16) |
                                                                               (u32(entry[6]) << 8) | entry[7]));
    // A member's path is stored in two zero-terminated pieces: the directory, slash included, in
    // the shared table, and the file name right after the entry's fixed part. Joined, they give
    // the full path.
    EXPECT_EQ("common/textures/crate.png",
              std::string(directory) + reinterpret_cast<const char*>(entry + DataFileSystem::ENTRY_FIXED_SIZE));

    // Through the file system the member is read, not the loose file beside it.
    const std::string member = Read("[CP]/textures/crate.png");
    const std::string loose = HostRead(kDisc + "/common/textures/crate.png");
    ASSERT_FALSE(member.empty());
    ASSERT_FALSE(loose.empty());
    // The two copies differ on purpose; were they equal, the test could not tell which one had
    // been read.
    EXPECT_NE(member, loose);
    std::unique_ptr<Image> picture(ImageReaderManager::Instance()->ReadImage("[CP]/textures/crate.png"));
    ASSERT_TRUE(picture);
    // The centre of the 64 x 64 picture, compared with the colour that belongs to the archive's
    // copy. This shows that the image reader, too, takes the archived member.
    const ColorRGBA middle = picture->GetPixelRGBA(32, 32);
    const demopictures::Rgb amber = demopictures::kCrateArchive;
    EXPECT_EQ(ColorRGBA(u8(amber.r), u8(amber.g), u8(amber.b), 255), middle);
}

TEST_F(DemoDiscFilesTest, EveryTextureLoadsWithoutTheMissingTexture) {
    struct Row {
        const char* path;
        TextureFormat format;
        u32 side;
        u32 levels;
    };
    // The checker comes from the platform folder's RGB565 file with its
    // levels; the others are decoded pictures (RGBA8, levels built).
    for (const Row& r : {Row{DemoDisc::kChecker, TEXTURE_FORMAT_RGB565, 64, 5},
                         Row{DemoDisc::kCrate, TEXTURE_FORMAT_RGBA8, 64, 5},
                         Row{DemoDisc::kArmTexture, TEXTURE_FORMAT_RGBA8, 64, 5}}) {
        TextureBase<TextureImpl>* texture = DemoDisc::LoadTexture(r.path, TextureManager::MIPMAP_BUILD);
        // A failed load shows up as the shared missing texture, so the check compares against that
        // pointer instead of null.
        ASSERT_NE(TextureManager::Instance()->GetMissingTexture(), texture) << r.path;
        EXPECT_EQ(r.format, texture->GetImpl()->GetFormat()) << r.path;
        EXPECT_EQ(r.side, texture->GetImpl()->GetWidth()) << r.path;
        EXPECT_EQ(r.side, texture->GetImpl()->GetHeight()) << r.path;
        EXPECT_EQ(r.levels, texture->GetImpl()->GetLevelCount()) << r.path;
        texture->RemoveReference();
    }
}

TEST_F(DemoDiscFilesTest, ArmLoadsFromThePackedImageWithATrackGroupForItsModel) {
    MarrowFile* file = DemoDisc::LoadAnimationFile(DemoDisc::kArm);
    EXPECT_TRUE(file->HasFormat(MarrowFile::FORMAT_MRRZ)) << file->GetPath().c_str();
    // Decoding resolves the shortcuts to a path relative to the disc, which shows that the
    // platform folder's packed file was picked.
    EXPECT_STREQ("wii/characters/arm.mrrz", FileSystem::Instance()->DecodePath(file->GetPath()).c_str());
    ASSERT_EQ(1u, file->GetModelDataCount());
    ASSERT_EQ(1u, file->GetMeshDataCount());
    ASSERT_EQ(1u, file->GetAnimationDataCount());
    const marrow_model* model = file->GetModelData(0).GetItem();
    EXPECT_STREQ("Arm", model->Name);
    EXPECT_EQ(3, model->Skeleton->BoneCount);
    const marrow_animation* animation = file->GetAnimationData(0).GetItem();
    EXPECT_FLOAT_EQ(2.0f, animation->Duration);
    // Starts at -1 so that a found index of 0 can be told from an output that was never written.
    s32 group = -1;
    EXPECT_NE(0, MarrowFindTrackGroupForModel(animation, model->Name, &group));
    EXPECT_EQ(0, group);
    file->RemoveReference();

    // The plain runtime file beside it reads too.
    MarrowFile* plain = MarrowResourceManager::Instance()->LoadFile(String("[PFP]/characters/arm.mrw"));
    ASSERT_NE(nullptr, plain);
    EXPECT_TRUE(plain->IsLoaded());
    EXPECT_EQ(1u, plain->GetAnimationDataCount());
    plain->RemoveReference();
}

// Floor and crate, each under its own material whose texture is the disc's
// checker or the archive's crate, and the light's direction.
TEST_F(DemoDiscFilesTest, ModelGroupImportsWithItsTwoMaterials) {
    // Loaded ahead of the models so that their pointers are at hand: the materials must end up
    // with these very texture objects, not with equal copies.
    TextureBase<TextureImpl>* checker = DemoDisc::LoadTexture(DemoDisc::kChecker, TextureManager::MIPMAP_BUILD);
    TextureBase<TextureImpl>* crate = DemoDisc::LoadTexture(DemoDisc::kCrate, TextureManager::MIPMAP_BUILD);
    {
        // Never passed to LoadModelGroup, yet it stays alive while the group is imported and
        // examined. The block's end destroys it after the group is deleted and before the
        // textures' own references are released.
        MaterialLoader materials(nullptr, DemoDisc::kTextureFolder, false);
        GimgModelGroup* group = DemoDisc::LoadModelGroup(DemoDisc::kModels);
        ASSERT_EQ(1u, group->models.size());
        const GimgModel* model = group->models[0];
        ASSERT_EQ(2u, model->meshes.size());
        struct Row {
            const char* mesh;
            TextureBase<TextureImpl>* texture;
        };
        const Row rows[] = {{"Floor", checker}, {"Crate", crate}};
        for (u32 i = 0; i < 2; ++i) {
            const GimgMesh* mesh = model->meshes[i];
            EXPECT_STREQ(rows[i].mesh, mesh->name.c_str());
            ASSERT_EQ(1u, mesh->batches.size()) << rows[i].mesh;
            ASSERT_NE(nullptr, mesh->batches[0].material) << rows[i].mesh;
            ASSERT_NE(nullptr, mesh->batches[0].shader) << rows[i].mesh;
            EXPECT_EQ(rows[i].texture, mesh->batches[0].material->GetTexture(0)) << rows[i].mesh;
        }
        // Separate materials are needed because each mesh has its own texture in slot 0.
        EXPECT_NE(model->meshes[0]->batches[0].material, model->meshes[1]->batches[0].material);
        ASSERT_EQ(1u, group->options.size());
        EXPECT_EQ(0u, group->options[0]->type);
        EXPECT_LT(group->options[0]->y, 0.0f);  // the light shines down
        delete group;
    }
    checker->RemoveReference();
    crate->RemoveReference();
}

}  // namespace

namespace {

// The loading indicator's sheet: where "[CP]/Startup/LoadingAnimation.tga"
// maps, the platform folder's texture file of the whole 4 x 3 sheet.
TEST_F(DemoDiscFilesTest, LoadingIndicatorSheetLoadsThroughItsCommonName) {
    TextureBase<TextureImpl>* sheet =
        TextureManager::Instance()->LoadTexture(String("[CP]/Startup/LoadingAnimation.tga"), TextureManager::MIPMAP_NONE);
    ASSERT_NE(nullptr, sheet);
    ASSERT_NE(TextureManager::Instance()->GetMissingTexture(), sheet);
    EXPECT_EQ(TEXTURE_FORMAT_RGBA8, sheet->GetImpl()->GetFormat());
    // Four cells across and three down, so the width and height also prove that the whole sheet
    // was loaded, not a single cell.
    EXPECT_EQ(u32(4 * demopictures::kLoadingCell), sheet->GetImpl()->GetWidth());
    EXPECT_EQ(u32(3 * demopictures::kLoadingCell), sheet->GetImpl()->GetHeight());
    sheet->RemoveReference();
}

// The pointer cursor: where "[PP]/Common/Cursor/Cursor.tga" maps, the
// platform folder's 32 x 32 texture file, loaded as the pointer loads it.
TEST_F(DemoDiscFilesTest, PointerCursorLoadsThroughItsCommonName) {
    // Two steps are checked together: the environment maps the common name to the platform's
    // texture file, then the file system resolves the shortcuts in the result.
    EXPECT_STREQ("wii/Cursor/Cursor.q5",
                 FileSystem::Instance()->DecodePath(environment.GetPlatformPathTex(String(WiiPointer::cursorPath))).c_str());
    WiiPointer::Init();
    TextureBase<TextureImpl>* cursor = WiiPointer::texturePointer;
    ASSERT_NE(nullptr, cursor);
    ASSERT_NE(TextureManager::Instance()->GetMissingTexture(), cursor);
    EXPECT_EQ(TEXTURE_FORMAT_RGBA8, cursor->GetImpl()->GetFormat());
    EXPECT_EQ(1u, cursor->GetImpl()->GetLevelCount());
    EXPECT_EQ(demopictures::kCursorSide, WiiPointer::texturePointerWidth);
    EXPECT_EQ(demopictures::kCursorSide, WiiPointer::texturePointerHeight);
    const BackBuffer* back = RenderDevice::Instance()->GetBackBuffer();
    EXPECT_EQ(int(back->GetWidth()), WiiPointer::backBufferWidth);
    EXPECT_EQ(int(back->GetHeight()), WiiPointer::backBufferHeight);
    // Keeps the texture alive past Exit so that its count can still be read: one reference from
    // Init, two after this line, one after Exit, and the last is released at the end.
    cursor->AddReference();
    WiiPointer::Exit();
    EXPECT_EQ(nullptr, WiiPointer::texturePointer);
    EXPECT_EQ(1, cursor->GetReferenceCount()) << "the pointer's reference released";
    cursor->RemoveReference();
}

// An arrow with its tip at the top-left texel: a dark edge round a white
// face, transparent elsewhere.
TEST(CursorPictureTest, ArrowWithItsTipAtTheOrigin) {
    std::unique_ptr<Image> cursor = demopictures::Make("cursor");
    ASSERT_TRUE(cursor);
    ASSERT_EQ(demopictures::kCursorSide, cursor->width);
    ASSERT_EQ(demopictures::kCursorSide, cursor->height);
    const demopictures::Rgb face = demopictures::kCursorFace, edge = demopictures::kCursorEdge;
    const ColorRGBA faceColour(u8(face.r), u8(face.g), u8(face.b), 255), edgeColour(u8(edge.r), u8(edge.g), u8(edge.b), 255);
    EXPECT_EQ(edgeColour, cursor->GetPixelRGBA(0, 0)) << "the tip";
    EXPECT_EQ(edgeColour, cursor->GetPixelRGBA(0, 12)) << "the left side";
    EXPECT_EQ(faceColour, cursor->GetPixelRGBA(3, 10));
    EXPECT_EQ(faceColour, cursor->GetPixelRGBA(11, 22)) << "the tail";
    for (const auto& [x, y] : {std::pair{31, 0}, std::pair{31, 31}, std::pair{0, 31}, std::pair{12, 2}, std::pair{20, 14}}) {
        // Alpha is the low byte of the packed value. Only that byte is tested, since the colour of
        // a fully transparent texel doesn't matter.
        EXPECT_EQ(0u, cursor->GetPixelRGBA(x, y).value & 0xFFu) << x << "," << y;
    }
}

// The trainer's rim ramps light only surfaces edge-on to the light, the
// middle of the ramp: (1 - |2x/63 - 1|)^3. The right end, where the diffuse
// ramp lights faces towards the camera, adds nothing (the rim ramps were the
// diffuse ramp, which washed the trainer out: head white, body +108).
TEST(RimLightRampPictureTest, LightsOnlyTheMiddleWorkedOutByHand) {
    std::unique_ptr<Image> ramp = demopictures::Make("rim-light-ramp");
    ASSERT_TRUE(ramp);
    ASSERT_EQ(64, ramp->width);
    ASSERT_EQ(4, ramp->height);
    // Worked values: at x = 16 the base is 32/63 = 0.508, its cube 0.131, and times 255 that is
    // 33.4, stored as 33. At x = 48 it is 1 - 33/63 = 0.476, cubed 0.108, giving 27.5, stored as
    // 28, so values are rounded, not cut off. Columns 31 and 32 lie equally far from the middle
    // and share 243.
    const std::pair<int, u8> known[] = {{0, 0}, {16, 33}, {31, 243}, {32, 243}, {48, 28}, {63, 0}};
    // The ramp varies only along x, so the four rows must be identical.
    for (int y = 0; y < 4; ++y) {
        for (const auto& [x, v] : known) EXPECT_EQ(ColorRGBA(v, v, v, 255), ramp->GetPixelRGBA(x, y)) << x << "," << y;
    }
}

// Cell n lights dot n of its ring (dot 0 at the top, clockwise) and carries
// its number; the twelfth cell is empty.
TEST(LoadingSheetPictureTest, CellsAreNumberedAndLightTheirOwnDot) {
    std::unique_ptr<Image> sheet = demopictures::Make("loading-sheet");
    ASSERT_TRUE(sheet);
    const int cell = demopictures::kLoadingCell;
    ASSERT_EQ(4 * cell, sheet->width);
    ASSERT_EQ(3 * cell, sheet->height);
    const demopictures::Rgb lit = demopictures::kLoadingLit, dim = demopictures::kLoadingDim;
    const ColorRGBA litColour(u8(lit.r), u8(lit.g), u8(lit.b), 255), dimColour(u8(dim.r), u8(dim.g), u8(dim.b), 255);
    for (int n = 0; n < 11; ++n) {
        // Cells run left to right, then down: cell 6 is column 2, row 1. The point is the cell's
        // centre, round which the ring is measured.
        const int cx = (n % 4) * cell + cell / 2, cy = (n / 4) * cell + cell / 2;
        for (int dot = 0; dot < 11; ++dot) {
            // Eleven dots share the full circle, on a radius of 48 texels. Sine gives x and cosine
            // is subtracted for y because rows count downwards, so dot 0 lies at (cx, cy - 48) and
            // the order is clockwise. Dot 3 comes to (cx + 48, cy + 7).
            const double angle = 6.283185307 * dot / 11.0;
            const int x = cx + int(std::lround(48.0 * std::sin(angle))), y = cy - int(std::lround(48.0 * std::cos(angle)));
            // Tests the dim dots as well as the lit one, so a cell that lights a neighbour's dot
            // too would fail.
            EXPECT_EQ(dot == n ? litColour : dimColour, sheet->GetPixelRGBA(x, y)) << "cell " << n << " dot " << dot;
        }
        EXPECT_EQ(0u, sheet->GetPixelRGBA((n % 4) * cell + 2, (n / 4) * cell + 2).value & 0xFFu) << "corner of cell " << n;
    }
    // "0": the top row of the digit's blocks is lit, its middle is hollow.
    EXPECT_EQ(litColour, sheet->GetPixelRGBA(cell / 2 - 9 + 1, cell / 2 - 15 + 1));
    EXPECT_EQ(0u, sheet->GetPixelRGBA(cell / 2, cell / 2).value & 0xFFu);
    // Cell 11 is column 3, row 2, hence these starting points. It is sampled at every seventh
    // texel in both directions, and the assertion stops at the first one that isn't transparent
    // instead of reporting them all.
    for (int y = 2 * cell; y < 3 * cell; y += 7) {
        for (int x = 3 * cell; x < 4 * cell; x += 7) {
            ASSERT_EQ(0u, sheet->GetPixelRGBA(x, y).value & 0xFFu) << "cell 11 at " << x << "," << y;
        }
    }
}

}  // namespace
