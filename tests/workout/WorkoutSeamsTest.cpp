// The workout side's stand-ins: empty localisation data and catalogue, no
// camera, the precached camera shader.
#include <gtest/gtest.h>

#include "base/core/GenericFactory.h"
#include "base/core/String.h"
#include "engine/shaders/Shader.h"
#include "workout/camera/UsbCamera.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/level/TestLevel.h"
#include "workout/loca/LocaDB.h"
#include "workout/trainer/Trainer.h"

TEST(LocaDBTest, InitGivesEmptyDataAndExitDropsIt) {
    LocaDB* db = LocaDB::Instance();
    EXPECT_EQ(nullptr, db->GetLocaInfo());
    db->Init();
    EXPECT_NE(nullptr, db->GetLocaInfo());
    db->SetLanguageToUse("English");
    std::vector<String> languages;
    db->GetLanguages(languages);
    EXPECT_TRUE(languages.empty());
    EXPECT_STREQ("", db->GetUsedLanguage().c_str());
    db->Init();  // again: replaces, never leaks
    db->Exit();
    EXPECT_EQ(nullptr, db->GetLocaInfo());
}

TEST(WorkoutManagerTest, EmptyCatalogue) {
    WorkoutManager* manager = WorkoutManager::Instance();
    manager->Init();
    EXPECT_EQ(0, manager->GetNumWorkouts());
    std::vector<String> ids;
    manager->CollectAllWorkoutIDs(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(nullptr, manager->LoadWorkoutInfo("[WOP]/any"));
    EXPECT_EQ(nullptr, manager->currentWorkout);
    manager->Exit();
}

TEST(UsbCameraTest, NeverFoundSoEnablingIsNotRemembered) {
    UsbCamera* camera = UsbCamera::Instance();
    camera->Init();
    camera->SetEnabled(true);
    camera->Update(1.0f / 60.0f);
    EXPECT_FALSE(camera->IsFound());
    EXPECT_FALSE(camera->IsEnabled());
    EXPECT_FALSE(camera->IsAttached());
    EXPECT_EQ(nullptr, camera->GetRenderTarget());
    camera->Exit();
}

TEST(WorkoutRenderTargetsTest, InitAndExitAreNoted) {
    Trainer::InitRenderTargets();
    TestLevel::InitRenderTargets();
    EXPECT_TRUE(Trainer::AreRenderTargetsInitialised());
    EXPECT_TRUE(TestLevel::AreRenderTargetsInitialised());
    Trainer::ExitRenderTargets();
    TestLevel::ExitRenderTargets();
    EXPECT_FALSE(Trainer::AreRenderTargetsInitialised());
    EXPECT_FALSE(TestLevel::AreRenderTargetsInitialised());
}

TEST(WorkoutShadersTest, CameraShaderIsRegistered) {
    Shader* shader = GenericFactory<Shader, String>::Instance()->Create(String("UsbCameraTestShader"), true);
    ASSERT_NE(nullptr, shader);
    shader->RemoveReference();
}
