// Building a workout's voice timeline: 60 steps with their link files (found,
// loaded and combed for comments) beside the same workout without any link
// file, on a disc in a temporary folder; and one link file of many records.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"
#include "platform/dvd/DVD.h"
#include "sound/CSound_AnimationLinks.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/SectionInfo.h"
#include "workout/data/WorkoutInfo.h"

namespace {

constexpr int kSteps = 60;
constexpr int kAnimations = 20;
constexpr int kRecords = 24;

void Be32(std::vector<unsigned char>& v, unsigned x) {
    for (int i = 3; i >= 0; --i) v.push_back((unsigned char)(x >> (8 * i)));
}

struct links_disc {
    std::filesystem::path Root;
    std::unique_ptr<CData::LocaInfo> Loca;
    std::unique_ptr<CData::WorkoutInfo> Workout;
    std::string LocaText, WorkoutText;

    explicit links_disc(bool withLinks) {
        Root = std::filesystem::temp_directory_path() / ("bench-links-" + std::to_string(getpid()));
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root / "links");
        std::filesystem::create_directories(Root / "dlc" / "ANIMATIONLINKS");
        DVDSetRoot(Root.c_str());
        FileSystem::Instance()->SetShortcut("[PP]", "/");
        FileSystem::Instance()->SetShortcut("[DLC]", "/dlc");
        FileSystem::Instance()->SetShortcut("[ANIM_LINKS]", "/links");

        LocaText = "<loca><languages><l name=\"EN\"/></languages><sections><s name=\"Comment\">";
        for (int id = 100; id < 100 + 200; ++id) {
            LocaText += "<line id=\"" + std::to_string(id) + "\" name=\"c" + std::to_string(id) + "\" wav=\"c" +
                        std::to_string(id) + "\" wavLen=\"" + std::to_string(600 + id % 7 * 150) + "\" Priority=\"" +
                        std::to_string(id % 3) + "\"" + (id % 9 == 0 ? " BoundToNext=\"\"" : "") +
                        (id % 5 == 0 ? " BodypartHash=\"" + std::to_string(id % 4) + "\"" : "") + "/>";
        }
        LocaText += "</s><s name=\"TalkTrainerCounterR\"><line id=\"20\" name=\"1\" wav=\"r1\" wavLen=\"400\"/>"
                    "<line id=\"21\" name=\"2\" wav=\"r2\" wavLen=\"400\"/><line id=\"22\" name=\"3\" wav=\"r3\" "
                    "wavLen=\"400\"/></s><s name=\"Ann\"><line id=\"10\" name=\"a\" wav=\"ann\" wavLen=\"1500\"/>"
                    "</s></sections></loca>";
        XmlReader reader;
        std::unique_ptr<XmlDocument> loca(reader.Read(LocaText.c_str()));
        Loca = std::make_unique<CData::LocaInfo>();
        Loca->Load(loca->GetRootElement());

        WorkoutText = "<Workout workoutID=\"wo_bench\" baseBPM=\"128.571\"><Sequence sequenceID=\"main\">";
        for (int s = 0; s < kSteps; ++s) {
            WorkoutText += "<Animation repetitions=\"4\" beats=\"8\">EX" + std::to_string(s % kAnimations) +
                           "_A1</Animation>";
        }
        WorkoutText += "</Sequence></Workout>";
        std::unique_ptr<XmlDocument> workout(reader.Read(WorkoutText.c_str()));
        Workout = std::make_unique<CData::WorkoutInfo>();
        Workout->Load(workout->GetRootElement());

        if (!withLinks) return;
        for (int a = 0; a < kAnimations; ++a) {
            std::vector<unsigned char> v;
            for (int r = 0; r < kRecords; ++r) {
                Be32(v, 0);
                Be32(v, 0x55u << (r % 3));  // some beats of each repetition
                Be32(v, unsigned(100 + (a * 7 + r * 13) % 200));
                Be32(v, 0);
            }
            v.push_back(a % 2 == 0 ? 1 : 0);  // every other step starts an exercise
            v.push_back(a % 2 == 1 ? 8 : 0);
            Be32(v, 10);
            std::ofstream(Root / "links" / ("EX" + std::to_string(a) + "_RRZ.LINK"), std::ios::binary)
                .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
        }
    }
    ~links_disc() { std::filesystem::remove_all(Root); }
};

// Arg 1: with link files; 0: none. A fresh index each run finds and loads
// the files; "again" reuses the loaded index, as a second workout does.
void BM_PrepareWorkoutLinks(benchmark::State& state) {
    links_disc disc(state.range(0) != 0);
    const bool again = state.range(1) != 0;
    CSound::CAnimationLinks kept(disc.Loca.get());
    String mood("shape");
    if (again) kept.PrepareWorkoutLinks(*disc.Workout, 600, 128.571f, mood, false);
    size_t lines = 0;
    for (auto _ : state) {
        if (again) {
            kept.PrepareWorkoutLinks(*disc.Workout, 600, 128.571f, mood, false);
            lines = kept.GetVoiceTimeline().size();
        } else {
            CSound::CAnimationLinks links(disc.Loca.get());
            links.PrepareWorkoutLinks(*disc.Workout, 600, 128.571f, mood, false);
            lines = links.GetVoiceTimeline().size();
        }
    }
    state.counters["lines"] = double(lines);
    state.SetLabel(state.range(0) != 0 ? "60 steps with link files; goal < 5 ms" : "reference: no link files");
}
BENCHMARK(BM_PrepareWorkoutLinks)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// One link file of 65,536 records of one comment (1 MB, half of what the
// index keeps), for the three steps of its animation: the candidates of each step are gathered in one sort. A
// search per record (an insertion into the sorted candidates) takes seconds
// here; the row beside it is the same workout without link files.
void BM_PrepareManyRecordLinks(benchmark::State& state) {
    links_disc disc(false);
    if (state.range(0) != 0) {
        std::vector<unsigned char> v;
        for (int r = 0; r < 65536; ++r) {
            Be32(v, 0);
            Be32(v, 0x01);
            Be32(v, 101);
            Be32(v, 0);
        }
        v.push_back(0);
        v.push_back(0);
        Be32(v, 10);
        std::ofstream(disc.Root / "links" / "EX0_RRZ.LINK", std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
    }
    String mood("shape");
    size_t lines = 0;
    for (auto _ : state) {
        CSound::CAnimationLinks links(disc.Loca.get());
        links.PrepareWorkoutLinks(*disc.Workout, 600, 128.571f, mood, false);
        lines = links.GetVoiceTimeline().size();
    }
    state.counters["lines"] = double(lines);
    state.SetLabel(state.range(0) != 0 ? "3 steps of 65,536 records; goal < 50 ms" : "reference: no link files");
}
BENCHMARK(BM_PrepareManyRecordLinks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void WriteLinkFile(const std::filesystem::path& path, int records, unsigned mask) {
    std::vector<unsigned char> v;
    for (int r = 0; r < records; ++r) {
        Be32(v, 0);
        Be32(v, mask);
        Be32(v, unsigned(100 + r % 200));
        Be32(v, 0);
    }
    v.push_back(0);
    v.push_back(0);
    Be32(v, 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
}

std::unique_ptr<CData::WorkoutInfo> ReadWorkout(const std::string& sequences) {
    const std::string text = "<Workout workoutID=\"wo_bench\" baseBPM=\"120\">" + sequences + "</Workout>";
    XmlReader reader;
    std::unique_ptr<XmlDocument> doc(reader.Read(text.c_str()));
    auto workout = std::make_unique<CData::WorkoutInfo>();
    workout->Load(doc->GetRootElement());
    return workout;
}

// N link files, each looked up by its name and by a name without a file, as
// the steps of a workout of N animations ask: N log N. The complexity row
// reads N^2 when every look-up walks the loaded names (or every miss the
// disc again).
void BM_LinkNameLookup(benchmark::State& state) {
    links_disc disc(false);
    const int n = int(state.range(0));
    for (int a = 0; a < n; ++a) WriteLinkFile(disc.Root / "links" / ("N" + std::to_string(a) + "_RRZ.LINK"), 1, 1);
    std::vector<String> names;
    for (int a = 0; a < n; ++a) {
        names.push_back(String(("N" + std::to_string(a) + "_A1").c_str()));
        names.push_back(String(("MISSING" + std::to_string(a) + "_A1").c_str()));
    }
    CSound::CAnimationLinks links(disc.Loca.get());
    links.InitAnimationLinksMemory();
    for (const String& name : names) links.TryGetAnimationLink(name);
    for (auto _ : state) {
        for (const String& name : names) benchmark::DoNotOptimize(links.TryGetAnimationLink(name));
    }
    state.SetComplexityN(n);
}
// Up to 1,024 files: each first look-up of a missing name searches the disc
// folder, which the set-up pays for every name (20 s at 4,096).
BENCHMARK(BM_LinkNameLookup)->RangeMultiplier(4)->Range(1 << 6, 1 << 10)->Complexity();

// One step of N beats over a link file of N records whose masks have only
// beat 0: the beats past 63 and those no record has look at no candidate,
// N log N. The complexity row reads N^2 when every beat walks the window.
void BM_CommentsOverLongSteps(benchmark::State& state) {
    links_disc disc(false);
    const int n = int(state.range(0));
    WriteLinkFile(disc.Root / "links" / "LONG_RRZ.LINK", n, 1);
    const auto workout = ReadWorkout("<Sequence><Animation repetitions=\"1\" beats=\"" + std::to_string(n) +
                                     "\">LONG_A1</Animation></Sequence>");
    CSound::CAnimationLinks links(disc.Loca.get());
    String mood("shape");
    for (auto _ : state) {
        links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
        benchmark::DoNotOptimize(links.GetVoiceTimeline().size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CommentsOverLongSteps)->RangeMultiplier(4)->Range(1 << 8, 1 << 14)->Complexity();

// The link file and workout that make comment placement work hardest: N
// records of one line whose masks have every beat, over N beats in steps of
// 64 (every beat has its bit). Each line fits before the next one placed,
// but the 20-id ring refuses it once the step has placed it, so every beat
// judges as many candidates as it may: the whole window while it holds
// kMaxJudgedPerBeat or fewer (N^2 up to N = 256), that many after (N). The
// checks have effects on later ones (the rings, the limit, the fixed lines)
// and the order of the window decides which line is placed, so a beat
// cannot skip a candidate it judges; the bound is what keeps the largest
// file the index keeps (65,536 records in 1 MB) over the longest workout
// (65,536 beats) to about a tenth of a second on the sound worker (it was
// about 25 s: 6 ns x N^2).
void BM_CommentsEveryBeatEveryRecord(benchmark::State& state) {
    links_disc disc(false);
    const int n = int(state.range(0));
    {
        std::vector<unsigned char> v;
        for (int r = 0; r < n; ++r) {
            Be32(v, 0xFFFFFFFFu);
            Be32(v, 0xFFFFFFFFu);
            Be32(v, 101);
            Be32(v, 0);
        }
        v.push_back(0);
        v.push_back(0);
        Be32(v, 0);
        std::ofstream(disc.Root / "links" / "ALL_RRZ.LINK", std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
    }
    const auto workout = ReadWorkout("<Sequence><Animation repetitions=\"" + std::to_string(n / 64) +
                                     "\" beats=\"64\">ALL_A1</Animation></Sequence>");
    CSound::CAnimationLinks links(disc.Loca.get());
    String mood("shape");
    for (auto _ : state) {
        links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
        benchmark::DoNotOptimize(links.GetVoiceTimeline().size());
    }
    state.counters["examined"] = double(links.GetCandidatesExamined());
    state.counters["judged"] = double(links.GetCandidatesJudged());
    state.SetComplexityN(n);
}
BENCHMARK(BM_CommentsEveryBeatEveryRecord)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
