// The catalogue on a test disc: content folders, lookups by id, the camera
// lists, the workout definitions by folder or id, and lookups from a second
// thread while Init runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/files/FileSystem.h"
#include "tests/base/files/FilesTestSupport.h"
#include "tests/support/SmallDefaultHeap.h"
#include "workout/catalogue/PathHelper.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/ClassInfo.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/data/WorkoutMetaInfo.h"

namespace {

// Runs the workout catalogue against small content trees and checks what it lists, finds, loads
// and reports. A disc test writes XML or camera files under "common", "wii" or "content", calls
// Init to scan them, and then queries the one shared manager. Because that manager outlives each
// test, the fixture calls Exit in its teardown, and the test without a disc calls Free before and
// after its work. Definitions are not part of the Init results checked here: they are loaded on
// request, and the caller owns the returned record.
std::string Meta(const std::string& id, const std::string& cls = "c1", const std::string& extra = "") {
    return "<Meta classID=\"" + cls + "\" workoutID=\"" + id + "\"><Cardio>3</Cardio>" + extra + "</Meta>";
}

std::string Definition(const std::string& id) {
    return "<Workout workoutID=\"" + id + "\" baseBPM=\"100\"><Sequence><Animation beats=\"2\">a</Animation>"
           "</Sequence></Workout>";
}

class WorkoutManagerDiscTest : public files_test::DiscFixture {
protected:
    // The base fixture goes first, and the shortcuts are set on top of it before a test calls
    // Init. "[GCP]" names another shortcut, so by default both lead to "/common"; the camera test
    // points it elsewhere to tell the two apart.
    void SetUp() override {
        DiscFixture::SetUp();
        FileSystem* files = FileSystem::Instance();
        files->SetShortcut("[CP]", "/common");
        files->SetShortcut("[PFP]", "wii");
        files->SetShortcut("[GCP]", "[CP]");
    }
    // Exit runs while the disc fixture is still up, and it drops the entries so the next test
    // starts empty. Some tests have already called Exit themselves, so a second call in a row has
    // to be harmless.
    void TearDown() override {
        manager->Exit();
        DiscFixture::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        WriteFile(name, files_test::Bytes(text.begin(), text.end()));
    }
    // The manager is a singleton and is not owned here; each test in the process gets the same
    // object.
    WorkoutManager* manager = WorkoutManager::Instance();
};

TEST_F(WorkoutManagerDiscTest, ClassesAndWorkoutsByIdFirstFoundStays) {
    Write("common/Classes/Yoga/cl_definition.xml", "<C classID=\"c1\" priority=\"2\"><Character>t</Character></C>");
    Write("common/Classes/Group/CL_Definition.XML", "<C classID=\"group\" priority=\"1\"><ContainsClasses/></C>");
    Write("common/Classes/Broken/cl_definition.xml", "<C classID=\"broken\"/>");
    Write("common/Classes/deep/er/cl_definition.xml", "<C classID=\"c2\" priority=\"5\"/>");
    // The two folders share the id "dup" and are written in the order B, A. The class ids "second"
    // and "first" show which one was kept: A wins by its path, not by the time of writing.
    Write("common/Workouts/B/wo_meta.xml", Meta("dup", "second"));
    Write("common/Workouts/A/wo_meta.xml", Meta("dup", "first"));
    Write("common/Workouts/C/sub/wo_meta.xml", Meta("w2"));
    Write("common/Workouts/C/sub/wo_fitnesstest.xml",
          "<F category=\"Balance\" object_name_key=\"k\" result_screen=\"Default\"><ValuesToReach>"
          "<Value age=\"30\" value_male=\"7\"/></ValuesToReach></F>");
    Write("common/Workouts/D/wo_meta.xml", "<Meta classID=\"c1\"/>");  // no workoutID: left out
    Write("common/Workouts/E/wo_meta.xml", "<Meta classID=\"c1\" workoutID=\"bad\"");  // not XML
    manager->Init();

    EXPECT_EQ(2, manager->GetNumWorkouts());
    // The list starts with one entry so that the sizes and indexes below prove that collecting
    // adds to the end and does not clear what the caller already had.
    std::vector<String> ids{String("kept")};
    manager->CollectAllWorkoutIDs(ids);
    ASSERT_EQ(3u, ids.size());  // appended
    EXPECT_STREQ("dup", ids[1].c_str());
    EXPECT_STREQ("w2", ids[2].c_str());

    CData::WorkoutMetaInfo meta;
    ASSERT_TRUE(manager->GetWorkoutById("dup", meta));
    EXPECT_STREQ("first", meta.classID.c_str());
    // The stored folder keeps its shortcut and ends in a slash, so a file name can be added to it
    // directly.
    EXPECT_STREQ("[WOP]/A/", meta.directory.c_str());
    EXPECT_TRUE(meta.isLocal);
    EXPECT_FALSE(meta.IsFitnessTest());
    ASSERT_TRUE(manager->GetWorkoutById("w2", meta));
    EXPECT_STREQ("[WOP]/C/sub/", meta.directory.c_str());
    EXPECT_EQ(CData::SFocusPointCategoryDef::Balance, meta.fitnessTestCategory);
    // The only row is for age 30 with the value 7. Asking for age 20, below that row, still gives
    // 7.
    EXPECT_EQ(7, meta.fitnessTestValues.GetValue(20, false));
    EXPECT_FALSE(manager->GetWorkoutById("DUP", meta));  // ids are case-sensitive

    std::vector<CData::ClassInfo> classes;
    manager->CollectAllClasses(classes);
    // Four class files were written but two records remain: "group" holds other classes and
    // "broken" has no priority. The order agrees with the byte order of the paths, where "Yoga"
    // comes before "deep" because capitals sort first.
    ASSERT_EQ(2u, classes.size());
    EXPECT_STREQ("c1", classes[0].classID.c_str());
    EXPECT_STREQ("[WO_CLASS]/Yoga/", classes[0].directory.c_str());
    EXPECT_TRUE(classes[0].isLocal);
    EXPECT_STREQ("[WO_CLASS]/deep/er/", classes[1].directory.c_str());
    CData::ClassInfo info;
    EXPECT_FALSE(manager->GetClassById("group", info));
    EXPECT_FALSE(manager->GetClassById("broken", info));
    ASSERT_TRUE(manager->GetClassById("c2", info));
    EXPECT_EQ(5, info.priority);

    std::vector<CData::WorkoutMetaInfo> workouts;
    manager->CollectAllWorkouts(workouts);
    ASSERT_EQ(2u, workouts.size());
    EXPECT_STREQ("w2", workouts[1].workoutID.c_str());
}

// The folders are taken in the order of their whole paths, not in the order a
// walk of the tree meets them: "A-b/" sorts before "A/sub/" ('-' < '/'), while
// the walk visits "A" and all below it first.
TEST_F(WorkoutManagerDiscTest, FirstFoundIsTheFirstInPathOrder) {
    Write("common/Workouts/A/sub/wo_meta.xml", Meta("dup", "walked first"));
    Write("common/Workouts/A-b/wo_meta.xml", Meta("dup", "sorted first"));
    // Both class files use the id "c" and differ only in priority, so reading 2 below proves that
    // "A-b" won; "A/sub" would give 1.
    Write("common/Classes/A/sub/cl_definition.xml", "<C classID=\"c\" priority=\"1\"/>");
    Write("common/Classes/A-b/cl_definition.xml", "<C classID=\"c\" priority=\"2\"/>");
    manager->Init();
    CData::WorkoutMetaInfo meta;
    ASSERT_TRUE(manager->GetWorkoutById("dup", meta));
    EXPECT_STREQ("sorted first", meta.classID.c_str());
    EXPECT_STREQ("[WOP]/A-b/", meta.directory.c_str());
    CData::ClassInfo info;
    ASSERT_TRUE(manager->GetClassById("c", info));
    EXPECT_EQ(2, info.priority);
}

TEST_F(WorkoutManagerDiscTest, AMissLeavesTheCopyUntouched) {
    Write("common/Classes/X/cl_definition.xml", "<C classID=\"c1\" priority=\"2\"/>");
    manager->Init();
    CData::WorkoutMetaInfo meta;
    // These values stand for a caller's own data. A lookup may write to its output only on a hit,
    // so code that ignores the result still has its earlier record.
    meta.workoutID = "mine";
    meta.cardio = 9;
    meta.intensities = {1, 2};
    EXPECT_FALSE(manager->GetWorkoutById("none", meta));
    EXPECT_STREQ("mine", meta.workoutID.c_str());
    EXPECT_EQ(9, meta.cardio);
    EXPECT_EQ(2u, meta.intensities.size());
    CData::ClassInfo info;
    info.classID = "mine";
    // The disc has "c1"; the capital letter alone makes this a miss.
    EXPECT_FALSE(manager->GetClassById("C1", info));
    EXPECT_STREQ("mine", info.classID.c_str());
}

TEST_F(WorkoutManagerDiscTest, DefinitionByFolderWithOrWithoutSlashOrById) {
    Write("common/Workouts/Demo/wo_meta.xml", Meta("demo_id"));
    Write("common/Workouts/Demo/wo_definition.xml", Definition("demo_id"));
    Write("common/Workouts/NoDef/wo_meta.xml", Meta("nodef"));
    Write("common/Workouts/Bad/wo_meta.xml", Meta("bad"));
    // This file is well-formed XML with the right id, but it has neither a tempo nor a sequence,
    // so the record refuses it.
    Write("common/Workouts/Bad/wo_definition.xml", "<Workout workoutID=\"bad\"/>");
    manager->Init();
    // The argument may be a folder or a workout id. Each successful call gives a record that the
    // caller must delete, hence the owning pointers throughout.
    std::unique_ptr<CData::WorkoutInfo> plain(manager->LoadWorkoutInfo("[WOP]/Demo"));
    std::unique_ptr<CData::WorkoutInfo> slash(manager->LoadWorkoutInfo("[WOP]/Demo/"));
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, slash);
    // Both spellings end up with the same stored folder, with one slash at the end.
    EXPECT_STREQ("[WOP]/Demo/", plain->directory.c_str());
    EXPECT_STREQ("[WOP]/Demo/", slash->directory.c_str());
    EXPECT_FLOAT_EQ(100.0f, plain->baseBPM);

    std::unique_ptr<CData::WorkoutInfo> byId(manager->LoadWorkoutInfo("demo_id"));
    ASSERT_NE(nullptr, byId);
    EXPECT_STREQ("[WOP]/Demo/", byId->directory.c_str());
    EXPECT_STREQ("demo_id", byId->workoutID.c_str());

    // Each kind of failure gives null: an id that is not in the catalogue, a known id without a
    // definition file, a definition that is refused (by folder and by id), and a folder that does
    // not exist.
    EXPECT_EQ(nullptr, manager->LoadWorkoutInfo("unknown_id"));
    EXPECT_EQ(nullptr, manager->LoadWorkoutInfo("nodef"));        // known id, no definition
    EXPECT_EQ(nullptr, manager->LoadWorkoutInfo("[WOP]/Bad"));    // does not load
    EXPECT_EQ(nullptr, manager->LoadWorkoutInfo("bad"));
    EXPECT_EQ(nullptr, manager->LoadWorkoutInfo("[WOP]/None/"));
}

// A definition whose tree the default heap cannot hold beside its reserve
// is no definition, and the message says why (before: refused in silence,
// the workout state's "no workout definition" was all there was).
TEST_F(WorkoutManagerDiscTest, ADefinitionRefusedForWantOfRoomSaysSo) {
    std::string steps;
    // Each step is 34 characters, so the text is about 204,000 bytes. The steps play 6000 x 2 =
    // 12,000 beats, well under the limit of 65,536, so only the lack of memory can refuse this
    // definition.
    for (int i = 0; i < 6000; ++i) steps += "<Animation beats=\"2\">a</Animation>";
    Write("common/Workouts/Big/wo_meta.xml", Meta("big"));
    Write("common/Workouts/Big/wo_definition.xml",
          "<Workout workoutID=\"big\" baseBPM=\"100\"><Sequence>" + steps + "</Sequence></Workout>");
    // The catalogue is filled before the heap is made small, so that the shortage touches only the
    // loading of the definition.
    manager->Init();
    bool installed = false;
    CData::WorkoutInfo* info = nullptr;
    testing::internal::CaptureStderr();
    {
        // The small heap of 1,048,576 bytes lives only in this block. It must be gone before the
        // captured text is fetched and before the second load, which needs the normal room.
        SmallDefaultHeap small(1u << 20);
        installed = small.Installed();
        if (installed) info = manager->LoadWorkoutInfo("big");
    }
    // The capture is ended before the skip below, so that standard error is restored on both ways
    // out of the test.
    const std::string said = testing::internal::GetCapturedStderr();
    if (!installed) GTEST_SKIP() << "the C library serves every request in this build";
    EXPECT_EQ(nullptr, info);
    EXPECT_NE(std::string::npos, said.find("Big/wo_definition.xml\" not read: no memory")) << said;
    // The same file loads once there is room, which shows that its content was not the reason for
    // the refusal.
    std::unique_ptr<CData::WorkoutInfo> fits(manager->LoadWorkoutInfo("big"));
    ASSERT_NE(nullptr, fits);
}

// How often `text` stands in `said`.
int CountLines(const std::string& said, const std::string& text) {
    int count = 0;
    // The search goes on behind each match, so matches do not overlap: "aa" stands twice in
    // "aaaa", not three times. `text` must not be empty, because its length is what moves the
    // search forward.
    for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + text.size())) ++count;
    return count;
}

// A file that opens but gives no record is named on standard error, once,
// and its entry is still left out (before: left out without a word, so the
// workout list simply lacked the workout). Files that load say nothing.
TEST_F(WorkoutManagerDiscTest, AFileThatGivesNoRecordIsNamedOnceAndLeftOut) {
    // The declaration and its line end take 39 bytes and the comment with its line end another 39,
    // so the Meta element begins at byte 78. Replacing the first 60 bytes spoils the head of the
    // file but leaves the element itself whole.
    const std::string good = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- a comment that fills the head -->\n" +
                             Meta("garbled") + "\n";
    files_test::Bytes garbled(good.begin(), good.end());
    const files_test::Bytes noise = files_test::Pattern(60, 7);
    std::copy(noise.begin(), noise.end(), garbled.begin());  // the first 60 bytes replaced
    WriteFile("common/Workouts/Garbled/wo_meta.xml", garbled);
    // This definition is valid but is never asked for, so the garbled folder accounts for one
    // message only, the one about its "wo_meta.xml".
    Write("common/Workouts/Garbled/wo_definition.xml", Definition("garbled"));
    Write("common/Workouts/NoId/wo_meta.xml", "<Meta classID=\"c1\"/>");
    Write("common/Workouts/Good/wo_meta.xml", Meta("good"));
    Write("common/Workouts/Good/wo_definition.xml", Definition("good"));
    Write("common/Workouts/BadDef/wo_meta.xml", Meta("baddef"));
    Write("common/Workouts/BadDef/wo_definition.xml", "<Workout baseBPM=\"100\"");  // cut off
    Write("common/Classes/Cut/cl_definition.xml", "<C classID=\"cut\" prio");
    Write("common/Classes/Fine/cl_definition.xml", "<C classID=\"c1\" priority=\"1\"/>");

    // The capture has to start before Init, since the messages about workouts and classes come
    // from the scan; the one about a definition comes from the later load.
    testing::internal::CaptureStderr();
    manager->Init();
    std::unique_ptr<CData::WorkoutInfo> good_definition(manager->LoadWorkoutInfo("good"));
    std::unique_ptr<CData::WorkoutInfo> bad_definition(manager->LoadWorkoutInfo("baddef"));
    const std::string said = testing::internal::GetCapturedStderr();

    std::vector<String> ids;
    manager->CollectAllWorkoutIDs(ids);
    // "baddef" stays in the catalogue because its own "wo_meta.xml" is good. A bad definition only
    // stops that workout from being loaded.
    ASSERT_EQ(2u, ids.size());
    EXPECT_STREQ("baddef", ids[0].c_str());
    EXPECT_STREQ("good", ids[1].c_str());
    std::vector<CData::ClassInfo> classes;
    manager->CollectAllClasses(classes);
    ASSERT_EQ(1u, classes.size());
    EXPECT_STREQ("c1", classes[0].classID.c_str());
    EXPECT_NE(nullptr, good_definition);
    EXPECT_EQ(nullptr, bad_definition);

    const char* const named[] = {
        {"WorkoutManager: \"[WOP]/Garbled/wo_meta.xml\" cannot be read; its workout is left out\n"},
        {"WorkoutManager: \"[WOP]/NoId/wo_meta.xml\" cannot be read; its workout is left out\n"},
        {"WorkoutManager: \"[WO_CLASS]/Cut/cl_definition.xml\" cannot be read; its class is left out\n"},
        {"WorkoutManager: \"[WOP]/BadDef/wo_definition.xml\" cannot be read; its workout cannot be played\n"},
    };
    for (const char* line : named) EXPECT_EQ(1, CountLines(said, line)) << line << "in:\n" << said;
    // The total must equal the four lines above, so another message from the manager, for instance
    // about a good file, fails the test.
    EXPECT_EQ(int(std::size(named)), CountLines(said, "WorkoutManager:")) << said;
}

TEST_F(WorkoutManagerDiscTest, CameraListsFallBackAndStillCamerasDoNotLoop) {
    // With "[GCP]" moved to "/content" there are three separate places: "wii" and "content" are
    // searched first, and "common" is used for a category only if those two had nothing.
    FileSystem::Instance()->SetShortcut("[GCP]", "/content");
    Write("wii/Cameras/extro_cams/b.mrw", "x");
    Write("wii/Cameras/extro_cams/a.MRW", "x");
    Write("wii/Cameras/extro_cams/notes.txt", "x");
    Write("common/Cameras/extro_cams/ignored.mrw", "x");  // the first places had files
    Write("content/Cameras/intro_cams/c.mrw", "x");
    Write("common/Cameras/move_cams/fallback.mrw", "x");
    Write("common/Cameras/move_cams/deeper/not_listed.mrw", "x");
    Write("wii/Cameras/still_cams/s.mrw", "x");
    Write("content/Cameras/still_cams/r.mrw", "x");
    manager->Init();
    const std::vector<WorkoutManager::SCameraInfo> cameras = manager->GetCameraFiles();
    struct Row {
        const char* category;
        const char* fileName;
        const char* name;
        int loop;
    };
    // The "extro_cams" rows come from "wii" alone, with the ending matched in either case and the
    // text file passed over. For "still_cams" both first places count, "wii" before "content", so
    // "s" precedes "r". The loop value is 0 for that category and 1 for the others, and
    // "move_cams" does not look into its subfolder.
    const Row rows[] = {
        {"extro_cams", "a.MRW", "a", 1},       {"extro_cams", "b.mrw", "b", 1},
        {"intro_cams", "c.mrw", "c", 1},       {"move_cams", "fallback.mrw", "fallback", 1},
        {"still_cams", "s.mrw", "s", 0},       {"still_cams", "r.mrw", "r", 0},
    };
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(std::size(rows), cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i) {
        EXPECT_STREQ(rows[i].category, cameras[i].category.c_str()) << i;
        EXPECT_STREQ(rows[i].fileName, cameras[i].fileName.c_str()) << i;
        EXPECT_STREQ(rows[i].name, cameras[i].name.c_str()) << i;
        EXPECT_EQ(rows[i].loop, cameras[i].loop) << i;
    }
    // A second start lists each file once.
    manager->Exit();
    manager->Init();
    EXPECT_EQ(std::size(rows), manager->GetCameraFiles().size());
}

TEST_F(WorkoutManagerDiscTest, EnvironmentAndCharacterFolders) {
    // The two folders expected below each have an underscore in their name and a file directly
    // inside. "plain" has neither and is not listed itself, but the search goes on into it.
    // "file_name.txt" has an underscore but is a file, so it does not count.
    Write("wii/Environments/demo_level/level.txt", "x");
    Write("wii/Environments/plain/inner_one/x.txt", "x");
    Write("wii/Environments/file_name.txt", "x");
    Write("wii/Characters/demo_trainer/x.txt", "x");
    manager->Init();
    const std::vector<String> environments = manager->GetEnvironmentFolders();
    ASSERT_EQ(2u, environments.size());
    EXPECT_STREQ("wii/Environments/demo_level", environments[0].c_str());
    EXPECT_STREQ("wii/Environments/plain/inner_one", environments[1].c_str());
    ASSERT_EQ(1u, manager->GetCharacterFolders().size());
}

TEST_F(WorkoutManagerDiscTest, ShortcutsAfterExit) {
    manager->Init();
    FileSystem* files = FileSystem::Instance();
    EXPECT_STREQ("/common/Workouts/x", files->DecodePath("[WOP]/x").c_str());
    manager->Exit();
    // Exit takes away only part of the shortcuts: these two still decode afterwards.
    EXPECT_STREQ("/common/ProductionData/x", files->DecodePath("[PD]/x").c_str());
    EXPECT_STREQ("/common/Cameras/x", files->DecodePath("[WO_CAM]/x").c_str());
    for (const char* gone : {"[WOP]", "[WO_VP]", "[WO_CHAR]", "[WO_ENV]", "[WO_CLASS]"}) {
        // A shortcut that is not set comes back as it was written, so getting the input back
        // unchanged shows that it was removed.
        EXPECT_STREQ((std::string(gone) + "/x").c_str(), files->DecodePath(String(gone) + "/x").c_str()) << gone;
    }
    EXPECT_EQ(0, manager->GetNumWorkouts());
}

TEST_F(WorkoutManagerDiscTest, LookupsFromAnotherThreadDuringInit) {
    const int count = 60;
    for (int i = 0; i < count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "w%02d", i);
        // Each entry gets three intensities, and Meta adds a cardio value of 3. The reading loop
        // uses these known values to notice an entry that is visible before it is completely
        // filled.
        Write(std::string("common/Workouts/") + id + "/wo_meta.xml",
              Meta(id, "c1", "<Intensities><I>1</I><I>2</I><I>3</I></Intensities>"));
    }
    // The flag is atomic because one thread sets it while the other polls it. All files are
    // written before the thread starts, so the two threads share only the manager and this flag.
    std::atomic<bool> done{false};
    std::thread init([&] {
        manager->Init();
        done = true;
    });
    int lastCount = 0;
    // Problems are gathered in a flag and reported after the join. Leaving the test early with the
    // thread still joinable would end the whole process.
    bool consistent = true;
    while (!done) {
        const int now = manager->GetNumWorkouts();
        // Entries may be added while Init runs but never vanish, so the count must not go down
        // from one look to the next.
        consistent = consistent && now >= lastCount;
        lastCount = now;
        // The list is new in each round because collecting appends to it.
        std::vector<CData::WorkoutMetaInfo> all;
        manager->CollectAllWorkouts(all);
        for (const CData::WorkoutMetaInfo& meta : all) {
            consistent = consistent && meta.intensities.size() == 3u && meta.cardio == 3;
        }
        CData::WorkoutMetaInfo one;
        // A miss is fine here, as "w00" may not have been added yet; only a hit has to be
        // complete.
        if (manager->GetWorkoutById("w00", one)) consistent = consistent && one.isLocal;
    }
    init.join();
    EXPECT_TRUE(consistent);
    EXPECT_EQ(count, manager->GetNumWorkouts());
}

TEST(WorkoutManagerTest, AddRefusesDuplicatesUnlessReplacingDownloadedContent) {
    WorkoutManager* manager = WorkoutManager::Instance();
    // This test has no fixture to clean up for it, so it empties the shared manager first.
    manager->Free();
    auto make = [](const char* id, int contentType) {
        auto* c = new CData::ClassInfo();
        c->classID = id;
        c->contentType = contentType;
        return c;
    };
    // Ownership follows the result: after true the manager has the record, and after false the
    // caller still has to delete it.
    EXPECT_FALSE(manager->AddClass(nullptr, true));
    CData::ClassInfo* group = make("g", 0);
    group->containsClasses = true;
    EXPECT_FALSE(manager->AddClass(group, true));
    delete group;
    ASSERT_TRUE(manager->AddClass(make("local", 0), false));
    CData::ClassInfo* again = make("local", 1);
    EXPECT_FALSE(manager->AddClass(again, true));  // a local entry is never replaced
    delete again;
    ASSERT_TRUE(manager->AddClass(make("dlc", 1), false));
    CData::ClassInfo* other = make("dlc", 2);
    // The stored "dlc" entry is downloaded content, so the flag decides: the same record is
    // refused without it and replaces the entry with it.
    EXPECT_FALSE(manager->AddClass(other, false));
    EXPECT_TRUE(manager->AddClass(other, true));
    // The same address comes back, so the manager keeps the record it was given, not a copy. Do
    // not delete `other` here.
    EXPECT_EQ(other, manager->AccessClassById("dlc"));
    EXPECT_EQ(nullptr, manager->AccessClassById("none"));
    // Local (0) and DLC (1) classes are valid; external ones (2) and null are not.
    EXPECT_FALSE(manager->IsValid(other));
    EXPECT_TRUE(manager->IsValid(manager->AccessClassById("local")));
    // This record is never added, so validity depends on the record itself and not on its being in
    // the catalogue.
    CData::ClassInfo* dlc = make("dlc1", 1);
    EXPECT_TRUE(manager->IsValid(dlc));
    delete dlc;
    EXPECT_FALSE(manager->IsValid(nullptr));
    manager->Free();
    EXPECT_EQ(nullptr, manager->AccessClassById("dlc"));
}

TEST(PathHelperTest, PathAndDirname) {
    struct Row {
        const char* path;
        const char* folder;
        const char* dirname;
    };
    // The folder keeps its last slash, and the directory name is the last part of that folder
    // without slashes. Backslashes come out as forward slashes, a bare file name gives two empty
    // texts, and "dir/" is already a folder.
    const Row rows[] = {
        {"folder/sub/file", "folder/sub/", "sub"},
        {"[WOP]/Demo/wo_meta.xml", "[WOP]/Demo/", "Demo"},
        {"/abs/file.xml", "/abs/", "abs"},
        {"dvd:/a/b.xml", "dvd:/a/", "a"},
        {"a\\b\\c.txt", "a/b/", "b"},
        {"file.xml", "", ""},
        {"", "", ""},
        {"dir/", "dir/", "dir"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(row.folder, PathHelper::GetPath(row.path).c_str()) << row.path;
        EXPECT_STREQ(row.dirname, PathHelper::GetDirname(row.path).c_str()) << row.path;
    }
}

}  // namespace
