#pragma once
// A fresh flash folder, a fresh storage and the demo disc's banner pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "engine/textures/TextureManager.h"
#include "game/services/LotTrcError.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "platform/nand/NAND.h"
#include "profile/ProfileStorage.h"

class ProfileStorageFixture : public testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("profile-nand-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise look like existing
        // saves.
        std::filesystem::remove_all(root);
        NANDHostReset();
        NANDHostSetRoot(root.c_str());
        DVDSetRoot((std::string(HALC_BINARY_DIR) + "/disc").c_str());
        FileSystem::Instance()->Init();
        FileSystem::Instance()->SetShortcut("[PFP]", "wii");
        TextureManager::Instance()->Init();
        TextureManager::Instance()->SetPlatformPathCallback(&platformPath);
        savedLanguage = HostGetOptions().language;
        LotTrcError::SetErrorCode(nullptr);
        ProfileStorage::AtExit();
    }
    void TearDown() override {
        // The storage ends before the flash root is taken away, because AtExit waits for a
        // background save that is still writing.
        ProfileStorage::AtExit();
        TextureManager::Instance()->SetPlatformPathCallback(nullptr);
        TextureManager::Instance()->Exit();
        FileSystem::Instance()->RemoveShortcut("[PFP]");
        FileSystem::Instance()->Exit();
        HostGetOptions().language = savedLanguage;
        LotTrcError::SetErrorCode(nullptr);
        NANDHostReset();
        NANDHostSetRoot(nullptr);
        std::filesystem::remove_all(root);
    }

    static ProfileStorage* Storage() { return ProfileStorage::Instance(); }
    // As a new run of the program: the flash keeps its files.
    static void Restart() {
        ProfileStorage::AtExit();
        NANDHostRestart();
    }
    // A missing file gives an empty vector, so a size check also tells whether the file exists.
    std::vector<u8> HostBytes(const std::string& name) const {
        std::ifstream in(root / name, std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteHost(const std::string& name, const std::vector<u8>& bytes) const {
        // A test may write files before the first Init, when the folder does not exist yet.
        std::filesystem::create_directories(root);
        std::ofstream out(root / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::string Key() { return LotTrcError::GetErrorCode(); }

    // The game maps texture paths to its platform's files; ours are already.
    static String SamePath(const String& path) { return path; }

    std::filesystem::path root;
    int savedLanguage = -1;
    TextureManager::PlatformPathCallback platformPath{&SamePath};
};
