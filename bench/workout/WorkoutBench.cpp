// The localisation database's start-up (Init + SetLanguageToUse over a 1 MB
// global file) in MB/s beside a bare RapidXml parse of the same bytes (goal:
// at least a third of it), and the catalogue's Init over 100 workout and 10
// class folders beside enumerating and parsing the same files directly
// (goal: at most 1.5x its time). A fitness test's values to reach read from
// one file, with a complexity fit over their count.
#include <benchmark/benchmark.h>
#include <rapidxml.hpp>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/files/FileUtil.h"
#include "base/files/StdFile.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"
#include "platform/dvd/DVD.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutMetaInfo.h"
#include "workout/loca/LocaDB.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

// About 1 MB of lines shaped like the game's: ids, names, texts, voice files.
std::string GlobalFile() {
    std::string text = "<?xml version=\"1.0\"?>\n<loca><languages><l name=\"English\" master=\"true\"/>"
                       "<l name=\"German\"/></languages><sections>\n";
    int id = 1;
    for (int section = 0; text.size() < (1u << 20); ++section) {
        text += "<s name=\"section" + std::to_string(section) + "\">\n";
        for (int line = 0; line < 50; ++line, ++id) {
            text += "  <line id=\"" + std::to_string(id) + "\" name=\"line" + std::to_string(line) +
                    "\" text=\"The trainer says something encouraging, number " + std::to_string(id) +
                    ".\" wav=\"vo_" + std::to_string(id) + ".wav\" wavLen=\"1500\" Priority=\"2\"/>\n";
        }
        text += "</s>\n";
    }
    return text + "</sections></loca>\n";
}

// One disc for the whole run.
struct Disc {
    Disc() {
        root = fs::temp_directory_path() / ("bench-workout-" + std::to_string(getpid()));
        fs::create_directories(root);
        DVDSetRoot(root.c_str());
        FileSystem* files = FileSystem::Instance();
        files->SetShortcut("[PP]", "/");
        files->SetShortcut("[CP]", "/common");
        files->SetShortcut("[PFP]", "wii");
        files->SetShortcut("[GCP]", "[CP]");
        files->SetShortcut("[LOCADB]", "[CP]/Localization");
        global = GlobalFile();
        WriteText(root / "common/Localization/palvo__global.xml", global);
        WriteText(root / "common/Localization/palvo_german.xml",
                  "<loca><translations><t id=\"1\" text=\"Los\"/></translations></loca>");
        for (int i = 0; i < 10; ++i) {
            const std::string id = "class" + std::to_string(i);
            WriteText(root / "common/Classes" / id / "cl_definition.xml",
                      "<Class classID=\"" + id + "\" priority=\"1\"><Character>t</Character>"
                      "<Environment>e</Environment><ColorScheme>blue</ColorScheme></Class>");
        }
        for (int i = 0; i < 100; ++i) {
            const std::string id = "workout" + std::to_string(i);
            WriteText(root / "common/Workouts" / ("class" + std::to_string(i % 10)) / id / "wo_meta.xml",
                      "<Meta classID=\"class" + std::to_string(i % 10) + "\" workoutID=\"" + id +
                          "\"><Cardio>2</Cardio><Balance>1</Balance><Timeframe>10</Timeframe><Intensities>"
                          "<I>1</I><I>2</I><I>3</I></Intensities></Meta>");
        }
    }
    ~Disc() { fs::remove_all(root); }
    fs::path root;
    std::string global;
};

Disc& TheDisc() {
    static Disc disc;
    return disc;
}

void BM_LocaDBInitAndLanguage(benchmark::State& state) {
    Disc& disc = TheDisc();
    LocaDB* db = LocaDB::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        db->Exit();  // freeing the last run's data is not start-up work
        state.ResumeTiming();
        db->Init();
        db->SetLanguageToUse("German");
        benchmark::DoNotOptimize(db->GetLocaInfo());
    }
    db->Exit();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.global.size()));
    state.SetLabel("goal: at least a third of the bare parse's MB/s");
}
BENCHMARK(BM_LocaDBInitAndLanguage)->Unit(benchmark::kMillisecond);

// The reference: the same bytes copied into a buffer and parsed in place.
void BM_RapidXmlParseReference(benchmark::State& state) {
    Disc& disc = TheDisc();
    std::vector<char> buffer(disc.global.size() + 1);
    auto document = std::make_unique<rapidxml::xml_document<char>>();
    for (auto _ : state) {
        std::memcpy(buffer.data(), disc.global.c_str(), buffer.size());
        document->clear();
        document->parse<0>(buffer.data());
        benchmark::DoNotOptimize(document->first_node());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.global.size()));
}
BENCHMARK(BM_RapidXmlParseReference)->Unit(benchmark::kMillisecond);

void BM_WorkoutManagerInit(benchmark::State& state) {
    TheDisc();
    WorkoutManager* manager = WorkoutManager::Instance();
    for (auto _ : state) {
        manager->Init();
        benchmark::DoNotOptimize(manager->GetNumWorkouts());
        manager->Exit();
    }
    state.SetLabel("goal: at most 1.5x the direct enumeration and parse");
}
BENCHMARK(BM_WorkoutManagerInit)->Unit(benchmark::kMillisecond);

void ParseAll(const char* folder, const char* pattern) {
    for (const String& path : FileUtil::EnumerateFiles(folder, pattern, true, FileUtil::FILE_ENUMERATION_FILES, false)) {
        StdFile file;
        if (!file.Open(path.c_str(), File::FILE_ACCESS_READ)) continue;
        XmlReader reader;
        std::unique_ptr<XmlDocument> document(reader.Read(&file, false));
        benchmark::DoNotOptimize(document->GetRootElement());
    }
}

// The reference: the same folders enumerated and every file parsed.
void BM_DirectEnumerateAndParseReference(benchmark::State& state) {
    TheDisc();
    for (auto _ : state) {
        ParseAll("/common/Classes", "cl_definition.xml");
        ParseAll("/common/Workouts", "wo_meta.xml");
    }
}
BENCHMARK(BM_DirectEnumerateAndParseReference)->Unit(benchmark::kMillisecond);

// A fitness test of n values to reach, youngest last (each value sorts to
// the front): linear-logarithmic in n. The complexity row reads N^2 when the
// list is sorted again after every value.
void BM_FitnessTestLoad(benchmark::State& state) {
    const unsigned n = unsigned(state.range(0));
    std::string text = "<F category=\"Cardio\" object_name_key=\"k\" result_screen=\"Default\"><ValuesToReach>";
    for (unsigned i = 0; i < n; ++i) {
        text += "<Value age=\"" + std::to_string(n - i) + "\" value_male=\"1\" value_female=\"2\"/>";
    }
    text += "</ValuesToReach></F>";
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    XmlDocument document(buffer.data(), nullptr);  // parsed in place; the buffer stays ours
    for (auto _ : state) {
        CData::WorkoutMetaInfo meta;
        meta.LoadFitnessTest(document.GetRootElement());
        benchmark::DoNotOptimize(meta.GetFitnessTestValuesToReach().GetValues().data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FitnessTestLoad)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity();

}  // namespace
