// The trainer's voice data as the sound worker reads it: the voice archive's
// index, every name of its tables looked up; and an exercise's link file,
// loaded by the animation-link index as a workout's steps ask for it and
// turned into the workout's voice timeline, which is then played through.
#include <filesystem>
#include <memory>
#include <string>

#include "base/core/Random.h"
#include "base/core/String.h"
#include "base/files/FileSystem.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"
#include "platform/dvd/DVD.h"
#include "sound/CSound_AnimationLinks.h"
#include "sound/CSound_VoiceArchive.h"
#include "tools/fuzz/GameLoaders.h"
#include "tools/halctool/HalcTool.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/WorkoutInfo.h"

namespace fuzz {
namespace {

// Comments (two bound to the next line, one for restarts only), an
// announcement, count-downs and tips: the ids 1 to 6 that the seeds' records
// name.
const char* const kVoiceLines =
    "<loca><languages><l name=\"EN\"/></languages><sections>"
    "<s name=\"Cm\"><line id=\"1\" name=\"a\" wav=\"c1\" wavLen=\"300\" Priority=\"3\"/>"
    "<line id=\"2\" name=\"b\" wav=\"c2\" wavLen=\"900\" Priority=\"1\" OffsetMs=\"100\"/>"
    "<line id=\"3\" name=\"c\" wav=\"c3\" wavLen=\"200\" BoundToNext=\"\"/>"
    "<line id=\"4\" name=\"d\" wav=\"c4\" wavLen=\"400\" BodypartHash=\"-1979169829\"/>"
    "<line id=\"6\" name=\"e\" wav=\"c6\" wavLen=\"0\" BoundToNext=\"\" BodypartHash=\"7\"/></s>"
    "<s name=\"Ann\"><line id=\"5\" name=\"x\" wav=\"ann\" wavLen=\"1000\"/></s>"
    "<s name=\"TalkTrainerCounterR\"><line id=\"20\" name=\"1\" wav=\"n1\" wavLen=\"400\"/>"
    "<line id=\"21\" name=\"2\" wav=\"n2\" wavLen=\"400\"/><line id=\"22\" name=\"3\" wav=\"n3\" wavLen=\"400\"/></s>"
    "<s name=\"TalkTrainerTipsAfterWorkout\"><line id=\"30\" name=\"\" wav=\"tip\" wavLen=\"2000\"/></s>"
    "</sections></loca>";

// Steps of the input's file under two names (one file, two entries), steps
// without a link between them, a cooldown; long steps past the records' 64
// beats.
std::string VoiceWorkout(const char* id) {
    auto step = [](const char* name, int repetitions, int beats) {
        return "<Animation repetitions=\"" + std::to_string(repetitions) + "\" beats=\"" + std::to_string(beats) +
               "\">" + std::string(name) + "</Animation>";
    };
    return "<Workout workoutID=\"" + std::string(id) + "\" baseBPM=\"120\"><Sequence sequenceID=\"main\">" +
           step("EXA_A1", 4, 8) + step("REST_A1", 1, 6) + step("EXA_B2", 3, 4) + step("EXA_A1", 1, 70) +
           "</Sequence><Sequence sequenceID=\"ex_cooldown\">" + step("EXA_A1", 2, 8) + "</Sequence></Workout>";
}

// A random generator whose answers run through the range in turn.
class CountingRandom : public RandomGenerator {
public:
    void SetSeed(int) override {}
    float Float() override { return 0.5f; }
    float FloatSymmetric() override { return 0.0f; }
    int Int(int n) override { return n <= 0 ? 0 : int(next++ % unsigned(n)); }
    int Int(int low, int high) override { return high <= low ? low : low + Int(high - low); }

private:
    unsigned next = 0;
};

}  // namespace

int GameLoaders::VoiceArchive(const char* path) {
    const std::filesystem::path input(path);
    DVDSetRoot(input.parent_path().c_str());
    CSound::VoiceIndex index;
    const std::string name = "/" + input.filename().string();
    if (!CSound::VoiceArchive::ReadIndex(name.c_str(), index)) return halctool::Fail("'%s': not opened", path);
    size_t found = 0;
    for (int i = 0; i < 64; ++i) {
        const std::string voice = "v" + std::to_string(i);
        if (const CSound::SNonDlcVoiceHelper* entry = index.Find(CSound::VoiceArchive::Key(voice.c_str()))) {
            found += CSound::VoiceArchive::SubFileName(String(name.c_str()), *entry).Length() != 0 ? 1 : 0;
        }
    }
    return found != 0 || !index.Empty() ? 0 : halctool::Fail("'%s': no voices", path);
}

int GameLoaders::AnimationLinkFile(const char* path) {
    // The input is the link file of the steps EXA_*: its folder is the
    // links' folder of a disc without the links' archive or downloaded files.
    const std::filesystem::path input(path);
    DVDSetRoot(input.parent_path().parent_path().c_str());
    const std::string folder = "/" + input.parent_path().filename().string();
    FileSystem* files = FileSystem::Instance();
    files->SetShortcut("[PP]", folder.c_str());
    files->SetShortcut("[DLC]", (folder + "/dlc").c_str());
    files->SetShortcut("[ANIM_LINKS]", folder.c_str());
    XmlReader reader;
    std::unique_ptr<XmlDocument> lines(reader.Read(kVoiceLines));
    CData::LocaInfo loca;
    loca.Load(lines->GetRootElement());
    CountingRandom random;
    RandomGenerator* saved = Random::generator;
    Random::generator = &random;
    u32 loaded = 0;
    {
        CSound::CAnimationLinks links(&loca);
        for (const char* id : {"wo_fuzz", "ft_fuzz"}) {
            const std::string text = VoiceWorkout(id);
            std::unique_ptr<XmlDocument> doc(reader.Read(text.c_str()));
            CData::WorkoutInfo workout;
            workout.Load(doc->GetRootElement());
            for (bool restarted : {false, true}) {
                String mood("shape");
                links.PrepareWorkoutLinks(workout, 600, 120.0f, mood, restarted);
                // Played through: every line asked for at its time.
                for (const auto& [ms, line] : links.GetVoiceTimeline()) {
                    if (links.GetNextVoiceStart() <= ms) links.TryGetWorkoutVoiceWav(ms);
                }
            }
        }
        loaded = links.GetNumLoaded();
    }
    Random::generator = saved;
    std::error_code ignored;
    files->SetShortcut("[PP]", std::filesystem::current_path(ignored).c_str());
    return loaded != 0 ? 0 : halctool::Fail("'%s': the index loaded no link", path);
}

}  // namespace fuzz
