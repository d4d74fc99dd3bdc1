/*
 * Builds link files, localisation lines and workouts in memory and gives each test its own
 * temporary disc folder to read them from. SetUp points the DVD layer and the path shortcuts at
 * that folder before it starts DataFileSystem, then puts the scripted generator in place of the
 * global one. A test next writes files or loads texts, and may set the generator's answers.
 * TearDown restores the global generator and shuts DataFileSystem down before the folder is
 * deleted.
 */
#pragma once
// A disc for the animation-link and voice tests: link files written byte by
// byte, localisation lines and workouts read from texts by their own
// loaders, and a random generator the test scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/Random.h"
#include "base/files/DataFileDevice.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"
#include "platform/dvd/DVD.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/SectionInfo.h"
#include "workout/data/WorkoutInfo.h"

namespace linkstest {

using Bytes = std::vector<u8>;

// Most significant byte first, whatever the host's byte order: 0x01020304 is appended as 01 02 03
// 04.
inline void Be32(Bytes& v, u32 x) {
    for (int i = 3; i >= 0; --i) v.push_back(u8(x >> (8 * i)));
}

struct Record {
    u64 mask;
    u32 lineId;
};

// Records, then start beat, end beat and the announcing line's id.
inline Bytes LinkFile(const std::vector<Record>& records, u8 startBeat, u8 endBeat, u32 announce) {
    // Each record takes 16 bytes, the mask's high half first, and the tail takes 6, so two records
    // make a file of 38 bytes. No record count is written.
    Bytes v;
    for (const Record& r : records) {
        Be32(v, u32(r.mask >> 32));
        Be32(v, u32(r.mask));
        Be32(v, r.lineId);
        Be32(v, 0xDEADBEEF);  // not read
    }
    v.push_back(startBeat);
    v.push_back(endBeat);
    Be32(v, announce);
    return v;
}

// Int(n) answers from a function of n (0 for n <= 0, as the console's).
class ScriptedRandom : public RandomGenerator {
public:
    // A test may replace this; its result is not range-checked, so it must itself stay within 0 to
    // n - 1.
    std::function<int(int)> pick = [](int) { return 0; };
    void SetSeed(int) override {}
    float Float() override { return 0.0f; }
    float FloatSymmetric() override { return 0.0f; }
    int Int(int n) override { return n <= 0 ? 0 : pick(n); }
    // The upper bound is exclusive as long as pick stays below its argument: Int(3, 7) asks
    // pick(4), and an answer of 2 gives 5.
    int Int(int low, int high) override { return high <= low ? low : low + pick(high - low); }
};

class DiscTest : public testing::Test {
protected:
    void SetUp() override {
        // The counter separates tests within one process, the process id separates test programs
        // running at the same time.
        static std::atomic<int> counter{0};
        root = std::filesystem::temp_directory_path() /
               ("links-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "dlc" / "ANIMATIONLINKS");
        std::filesystem::create_directories(root / "links");
        DVDSetRoot(root.c_str());
        // The file system is a singleton that outlives each fixture, so the device is added once
        // per process; only the root changes from test to test.
        static bool deviceAdded = false;
        if (!deviceAdded) {
            FileSystem::Instance()->AddFileDevice(new DataFileDevice(), 1);
            deviceAdded = true;
        }
        FileSystem* fs = FileSystem::Instance();
        fs->SetShortcut("[PP]", "/");
        fs->SetShortcut("[DLC]", "/dlc");
        fs->SetShortcut("[ANIM_LINKS]", "/links");
        DataFileSystem::Instance()->Init();
        // The global will point into this fixture, so the old generator must be back before the
        // fixture is destroyed.
        saved = Random::generator;
        Random::generator = &random;
    }
    void TearDown() override {
        Random::generator = saved;
        DataFileSystem::Instance()->Exit();
        std::filesystem::remove_all(root);
    }
    void Write(const std::string& path, const Bytes& bytes) {
        // The path must be relative: one with a leading slash would replace root instead of
        // extending it.
        const auto full = root / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteLink(const std::string& file, const Bytes& bytes) { Write("links/" + file, bytes); }

    // <root><sections>...</sections></root> through the database's own loader.
    void LoadLines(const std::string& sections) {
        text = "<loca><languages><l name=\"EN\"/></languages><sections>" + sections + "</sections></loca>";
        XmlReader reader;
        std::unique_ptr<XmlDocument> doc(reader.Read(text.c_str()));
        loca = std::make_unique<CData::LocaInfo>();
        // A failed ASSERT returns from this helper only; the test body goes on with a loca that
        // was created but not loaded.
        ASSERT_NE(doc->GetRootElement(), nullptr);
        loca->Load(doc->GetRootElement());
    }
    // A workout definition's text through the workout's own loader.
    void LoadWorkout(const std::string& id, const std::string& sequences, float bpm = 120.0f) {
        wtext = "<Workout workoutID=\"" + id + "\" baseBPM=\"" + std::to_string(bpm) + "\">" + sequences + "</Workout>";
        XmlReader reader;
        std::unique_ptr<XmlDocument> doc(reader.Read(wtext.c_str()));
        workout = std::make_unique<CData::WorkoutInfo>();
        ASSERT_NE(doc->GetRootElement(), nullptr);
        workout->Load(doc->GetRootElement());
    }

    std::filesystem::path root;
    ScriptedRandom random;
    RandomGenerator* saved = nullptr;
    std::string text, wtext;
    std::unique_ptr<CData::LocaInfo> loca;
    std::unique_ptr<CData::WorkoutInfo> workout;
};

// The name goes in unescaped, so it must not hold XML characters such as & or <.
inline std::string Step(const std::string& name, int reps, int beats) {
    return "<Animation repetitions=\"" + std::to_string(reps) + "\" beats=\"" + std::to_string(beats) + "\">" + name +
           "</Animation>";
}

}  // namespace linkstest
