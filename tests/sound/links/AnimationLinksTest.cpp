// The animation-link index and the voice timeline it builds, from link files
// written byte by byte and lines and workouts read from texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/files/DataArchiveWriter.h"
#include "base/memory/MemoryAllocation.h"
#include "sound/CSound_AnimationLinks.h"
#include "tests/sound/links/LinksTestSupport.h"
#include "tests/support/SmallDefaultHeap.h"

using CSound::CAnimationLinks;
using linkstest::Bytes;
using linkstest::LinkFile;
using linkstest::Step;

namespace {

const char* const kLines =
    "<s name=\"Ann\"><line id=\"10\" name=\"A\" wav=\"ann_a\" wavLen=\"1000\"/>"
    "<line id=\"11\" name=\"B\" wav=\"ann_b\" wavLen=\"1000\"/></s>"
    "<s name=\"TalkTrainerCounterR\"><line id=\"20\" name=\"1\" wav=\"count1\" wavLen=\"400\"/>"
    "<line id=\"21\" name=\"2\" wav=\"count2\" wavLen=\"400\"/></s>"
    "<s name=\"TalkTrainerTipsAfterWorkout\"><line id=\"30\" name=\"\" wav=\"tip\" wavLen=\"2000\"/></s>"
    "<s name=\"Comment\"><line id=\"40\" name=\"c40\" wav=\"c40\" wavLen=\"500\" Priority=\"1\"/>"
    "<line id=\"41\" name=\"c41\" wav=\"c41\" wavLen=\"300\" Priority=\"2\"/>"
    "<line id=\"42\" name=\"c42\" wav=\"c42\" wavLen=\"200\" BoundToNext=\"\"/>"
    "<line id=\"43\" name=\"c43\" wav=\"c43\" wavLen=\"400\" Priority=\"5\" BodypartHash=\"-1979169829\"/></s>";

class AnimationLinksTest : public linkstest::DiscTest {
protected:
    // Voice file names by time.
    std::map<u32, std::string> Timeline(const CAnimationLinks& links) {
        std::map<u32, std::string> out;
        for (const auto& [ms, line] : links.GetVoiceTimeline()) out[ms] = line->wav.c_str();
        return out;
    }
    // Exercise A from beat 0 (4 x 4 beats), N free beats, exercise B (4 x 4), 4 beats.
    void TwoExercises(const std::string& id, int freeBeats, const std::string& sequence = "main") {
        WriteLink("EXA_RRZ.LINK", LinkFile({}, 1, 0, 10));
        WriteLink("EXB_RRZ.LINK", LinkFile({}, 1, 0, 11));
        LoadWorkout(id, "<Sequence sequenceID=\"" + sequence + "\">" + Step("exa_a1", 4, 4) +
                            Step("REST_A1", 1, freeBeats) + Step("EXB_A1", 4, 4) + Step("END_A1", 1, 4) +
                            "</Sequence>");
    }
};

}  // namespace

TEST(AnimationLinkNames, StepNameToFileName) {
    EXPECT_STREQ(CAnimationLinks::LinkFileName("KNEE_LIFT_A1").c_str(), "KNEE_LIFT_RRZ.LINK");
    EXPECT_STREQ(CAnimationLinks::LinkFileName("knee_lift_b2").c_str(), "KNEE_LIFT_RRZ.LINK");
    EXPECT_STREQ(CAnimationLinks::LinkFileName("A").c_str(), "RRZ.LINK");
    EXPECT_EQ(CAnimationLinks::BeatMs(3, 120.0f), 1500u);
    EXPECT_EQ(CAnimationLinks::BeatMs(1, 128.571f), 466u);
    EXPECT_EQ(CAnimationLinks::BeatMs(0xFFFFFFFCu, 120.0f), 0xFFFFFFFFu);
}

TEST_F(AnimationLinksTest, IndexLoadsOnDemandWithinItsPools) {
    LoadLines(kLines);
    WriteLink("EXA_RRZ.LINK", LinkFile({{0x1, 40}}, 1, 0, 10));
    Write("dlc/ANIMATIONLINKS/EXA_RRZ.LINK", LinkFile({{0x8000000000000001ull, 41}, {0x2, 40}}, 2, 3, 11));
    WriteLink("EXB_RRZ.LINK", LinkFile({{0x4, 42}}, 0, 2, 0));
    WriteLink("TINY_RRZ.LINK", Bytes{1, 2, 3, 4, 5});

    CAnimationLinks links(loca.get());
    links.InitAnimationLinksMemory();
    EXPECT_EQ(links.GetCapacity(), 2u);  // the downloaded EXA replaces the disc's; TINY is no link

    CAnimationLinks::SAnimLinksIndex* a = links.TryGetAnimationLink("EXA_A1");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->pName, "EXA_A1");
    EXPECT_EQ(a->numRecords, 2u);
    EXPECT_EQ(a->startBeat, 2);
    EXPECT_EQ(a->endBeat, 3);
    EXPECT_EQ(a->announceLineId, 11u);
    EXPECT_EQ(a->pRecords[0], 0x80);  // stored as in the file
    EXPECT_EQ(links.TryGetAnimationLink("EXA_A1"), a);
    EXPECT_EQ(links.TryGetAnimationLink("TINY_A1"), nullptr);
    // Same file under a second name: its two records no longer fit the pool.
    EXPECT_EQ(links.TryGetAnimationLink("EXA_B7"), nullptr);
    CAnimationLinks::SAnimLinksIndex* b = links.TryGetAnimationLink("EXB_A1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->numRecords, 1u);
    EXPECT_EQ(b->endBeat, 2);
    EXPECT_EQ(links.GetNumLoaded(), 2u);
    EXPECT_EQ(links.TryGetAnimationLink("NONE_A1"), nullptr);
}

TEST_F(AnimationLinksTest, SameFileTwiceWhenThePoolsAllow) {
    LoadLines(kLines);
    WriteLink("EXA_RRZ.LINK", LinkFile({}, 1, 0, 10));
    WriteLink("EXB_RRZ.LINK", LinkFile({}, 0, 0, 0));
    CAnimationLinks links(loca.get());
    links.InitAnimationLinksMemory();
    ASSERT_NE(links.TryGetAnimationLink("EXA_A1"), nullptr);
    ASSERT_NE(links.TryGetAnimationLink("EXA_A2"), nullptr);  // two entries of one file
    EXPECT_EQ(links.TryGetAnimationLink("EXB_A1"), nullptr);  // the index is full
}

TEST_F(AnimationLinksTest, NamesAreFoundByTheTreeAndAMissingFileIsLookedForOnce) {
    LoadLines(kLines);
    // Names added in an order that needs every rotation of the tree.
    const int order[] = {20, 10, 30, 5, 15, 25, 35, 3, 4, 12, 11, 27, 26, 40, 1, 2, 8, 7, 33, 34};
    for (int i : order) WriteLink("N" + std::to_string(i) + "_RRZ.LINK", LinkFile({}, u8(i), 0, 0));
    CAnimationLinks links(loca.get());
    links.InitAnimationLinksMemory();
    for (int i : order) {
        CAnimationLinks::SAnimLinksIndex* e = links.TryGetAnimationLink(String(("N" + std::to_string(i) + "_A1").c_str()));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->startBeat, i);
    }
    for (int i : order) {
        const std::string name = "N" + std::to_string(i) + "_A1";
        const CAnimationLinks::SAnimLinksIndex* e = links.TryGetAnimationLink(String(name.c_str()));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_STREQ(e->pName, name.c_str());
    }
    // A name without a file is not looked for on the disc again while the
    // index lives (each miss walks the mounted archives' directories).
    links.InitAnimationLinksMemory();
    EXPECT_EQ(links.TryGetAnimationLink("N3_A1")->startBeat, 3);
    EXPECT_EQ(links.TryGetAnimationLink("LATE_A1"), nullptr);
    WriteLink("LATE_RRZ.LINK", LinkFile({}, 1, 0, 0));
    EXPECT_EQ(links.TryGetAnimationLink("LATE_A1"), nullptr);
    EXPECT_EQ(links.GetNumLoaded(), 1u);
}

TEST_F(AnimationLinksTest, AnnouncementsBetweenTwelveAndFourBeatsAhead) {
    LoadLines(kLines);
    random.pick = [](int n) { return n - 1; };  // no count-down, the mood's tip (absent)
    const struct {
        int freeBeats;
        u32 at;  // exercise B starts at 16 + free beats; A ended at 15
    } rows[] = {{19, 11500}, {1, 6500}, {7, 7500}};
    for (const auto& r : rows) {
        TwoExercises("wo_demo", r.freeBeats);
        CAnimationLinks links(loca.get());
        String mood("shape");
        links.PrepareWorkoutLinks(*workout, 300, 120.0f, mood, false);
        // A starts on beat 0: its announcement wraps and never plays.
        const std::map<u32, std::string> expected = {{r.at, "ann_b"}, {0xFFFFFFFFu, "ann_a"}};
        EXPECT_EQ(Timeline(links), expected) << r.freeBeats;
        EXPECT_EQ(links.GetNextVoiceStart(), r.at);
    }
}

TEST_F(AnimationLinksTest, CountDownsAndTheTipAfterTheLastPlayableLine) {
    LoadLines(kLines);
    random.pick = [](int) { return 0; };  // every coin says yes; the plain tip
    TwoExercises("wo_demo", 19, "cooldown1");  // "cooldown" before index 3 does not count
    CAnimationLinks links(loca.get());
    String mood("shape");
    links.PrepareWorkoutLinks(*workout, 300, 120.0f, mood, false);
    // Count-downs end on beats 12 and 8 of A, 47 and 43 of B; the tip follows
    // the last line that plays, not the one at 0xFFFFFFFF.
    const std::map<u32, std::string> expected = {{3600, "count2"},  {5600, "count1"},  {11500, "ann_b"},
                                                 {21100, "count2"}, {23100, "count1"}, {23800, "tip"},
                                                 {0xFFFFFFFFu, "ann_a"}};
    EXPECT_EQ(Timeline(links), expected);
    EXPECT_STREQ(links.TryGetWorkoutVoiceWav(5000), "count2");
    EXPECT_EQ(links.GetNextVoiceStart(), 5600u);
    EXPECT_STREQ(links.TryGetWorkoutVoiceWav(23799), "count1");
    EXPECT_EQ(links.GetNextVoiceStart(), 23800u);
}

// A sound system started without localisation data (a disc without its
// database) has no line to lay down: an empty timeline, never a crash.
TEST_F(AnimationLinksTest, WithoutLocalisationTheTimelineStaysEmpty) {
    random.pick = [](int) { return 0; };
    TwoExercises("wo_demo", 19);
    CAnimationLinks links(nullptr);
    String mood("shape");
    links.PrepareWorkoutLinks(*workout, 300, 120.0f, mood, false);
    EXPECT_TRUE(links.GetVoiceTimeline().empty());
    EXPECT_EQ(links.GetNextVoiceStart(), 0xFFFFFFFFu);
}

TEST_F(AnimationLinksTest, FitnessTestsAndCooldownsCountNothingDown) {
    LoadLines(kLines);
    random.pick = [](int) { return 0; };
    {
        TwoExercises("ft_cardio01", 19);
        CAnimationLinks links(loca.get());
        String mood("cardio");
        links.PrepareWorkoutLinks(*workout, 300, 120.0f, mood, false);
        EXPECT_TRUE(links.GetVoiceTimeline().empty());  // and so no tip
        EXPECT_EQ(links.GetNextVoiceStart(), 0xFFFFFFFFu);
    }
    {
        TwoExercises("wo_demo", 19, "wo_cooldown");
        CAnimationLinks links(loca.get());
        String mood("shape");
        links.PrepareWorkoutLinks(*workout, 300, 120.0f, mood, false);
        const std::map<u32, std::string> expected = {{11500, "ann_b"}, {12800, "tip"}, {0xFFFFFFFFu, "ann_a"}};
        EXPECT_EQ(Timeline(links), expected);
    }
}

TEST_F(AnimationLinksTest, CommentsFillTheFreeTimeBackwards) {
    LoadLines(kLines);
    WriteLink("COM_RRZ.LINK", LinkFile({{0xFF, 40}, {0x01, 41}, {0xFF, 42}, {0xFF, 43}, {0xFF, 99}}, 0, 0, 0));
    LoadWorkout("wo_demo", "<Sequence>" + Step("COM_A1", 2, 8) + "</Sequence>");
    random.pick = [](int) { return 0; };
    {
        CAnimationLinks links(loca.get());
        String mood("shape");
        links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
        // c43 only fits a restarted workout; c40 and the bound c42 once each;
        // c41 only on a repetition's first beat.
        const std::map<u32, std::string> expected = {{4000, "c41"}, {7000, "c42"}, {7500, "c40"}, {8300, "tip"}};
        EXPECT_EQ(Timeline(links), expected);
    }
    {
        CAnimationLinks links(loca.get());
        String mood("shape");
        links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, true);
        const std::map<u32, std::string> expected = {
            {4000, "c41"}, {6000, "c40"}, {7000, "c42"}, {7500, "c43"}, {8200, "tip"}};
        EXPECT_EQ(Timeline(links), expected);
    }
}

const char* const kTwoComments =
    "<s name=\"Cm\"><line id=\"50\" name=\"a\" wav=\"cA\" wavLen=\"200\" Priority=\"5\"/>"
    "<line id=\"51\" name=\"b\" wav=\"cB\" wavLen=\"200\" Priority=\"1\"/></s>";

// A start beat past its step (10 of 4) puts the exercise's first beat after
// its last: it covers no beats, so the free time before it is searched with
// every candidate (A then B), not through an exercise's narrow window.
TEST_F(AnimationLinksTest, AStartBeatPastItsStepOpensNoExercise) {
    LoadLines(kTwoComments);
    WriteLink("EXS_RRZ.LINK", LinkFile({{0xFF, 50}, {0xFF, 51}}, 10, 0, 0));
    WriteLink("EXE_RRZ.LINK", LinkFile({{0xFF, 50}, {0xFF, 51}}, 0, 1, 0));
    LoadWorkout("wo_demo", "<Sequence>" + Step("EXS_A1", 2, 4) + Step("EXE_A1", 1, 4) + "</Sequence>");
    random.pick = [](int) { return 0; };
    CAnimationLinks links(loca.get());
    String mood("shape");
    links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
    // Beats of 500 ms; a 250 ms gap after each line; each line once per step.
    const std::map<u32, std::string> expected = {{3000, "cB"}, {3500, "cA"}, {5000, "cB"}, {5500, "cA"}};
    EXPECT_EQ(Timeline(links), expected);
}

// A 1 MB link file (65,536 records of one line, half of what the index
// keeps) is gathered in one sort; a search per record would take seconds for
// each step.
TEST_F(AnimationLinksTest, ALinkFileOfManyRecordsIsGatheredAtOnce) {
    LoadLines(kTwoComments);
    WriteLink("MANY_RRZ.LINK", LinkFile(std::vector<linkstest::Record>(65536, {0x01, 50}), 0, 0, 0));
    LoadWorkout("wo_demo", "<Sequence>" + Step("MANY_A1", 1, 4) + "</Sequence>");
    random.pick = [](int) { return 0; };
    CAnimationLinks links(loca.get());
    String mood("shape");
    links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
    const std::map<u32, std::string> expected = {{0, "cA"}};
    EXPECT_EQ(Timeline(links), expected);
}

// Counts the out-of-memory handler's calls while it stands: the program's
// handler ends the program, so a refusal that asks it is no refusal.
class OutOfMemoryAsked {
public:
    OutOfMemoryAsked() : previous(MemoryAllocation::outOfMemCallback) {
        calls = 0;
        MemoryAllocation::outOfMemCallback = [](unsigned long, unsigned int&) {
            ++calls;
            return 0;
        };
    }
    ~OutOfMemoryAsked() { MemoryAllocation::outOfMemCallback = previous; }
    OutOfMemoryAsked(const OutOfMemoryAsked&) = delete;
    OutOfMemoryAsked& operator=(const OutOfMemoryAsked&) = delete;
    int Calls() const { return calls; }

private:
    static inline int calls = 0;
    MemoryAllocation::OutOfMemCallback previous;
};

// A link file whose length asks for pools of nearly 4 GB (a sparse file
// here; an archive member states its own size): pools that cannot be had
// leave the index empty instead of ending the program (the out-of-memory
// handler is never asked). Where the memory is had, the small file's
// comment is placed as usual.
TEST_F(AnimationLinksTest, PoolsTooLargeToHoldLeaveTheIndexEmpty) {
    const OutOfMemoryAsked handler;
    LoadLines(kTwoComments);
    WriteLink("SMALL_RRZ.LINK", LinkFile({{0x01, 50}}, 0, 0, 0));
    WriteLink("HUGE_RRZ.LINK", {});
    std::filesystem::resize_file(root / "links" / "HUGE_RRZ.LINK", 0xF0000000u);
    LoadWorkout("wo_demo", "<Sequence>" + Step("SMALL_A1", 1, 4) + "</Sequence>");
    random.pick = [](int) { return 0; };
    CAnimationLinks links(loca.get());
    String mood("shape");
    links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
    const std::map<u32, std::string> placed = {{0, "cA"}};
    if (links.GetCapacity() == 0) {
        EXPECT_TRUE(links.GetVoiceTimeline().empty());
    } else {
        EXPECT_EQ(Timeline(links), placed);
    }
    EXPECT_EQ(handler.Calls(), 0);
}

// Only the files a workout reads are kept, each within what the index may
// keep and beside the default heap's reserve (a 1 MB heap here): a large file
// no step reads takes nothing, and one a step reads that the index or the
// heap cannot spare is refused; its step plays as one without a link, and the
// small file's comment is placed as usual.
TEST_F(AnimationLinksTest, OnlyTheFilesReadAreKeptWithinTheirShare) {
    struct {
        const char* what;
        u64 bigBytes;
        bool bigRead;
        bool smallHeap;  // the row needs the small heap (not in the sanitizer builds)
    } cases[] = {
        {"an unread 12.5 MB file", 12500000, false, false},
        {"a read file beyond what the index keeps", CAnimationLinks::kMaxKeptBytes, true, false},
        {"a read file the heap cannot spare beside its reserve", 950000, true, true},
        {"a read file the heap spares", 64000, true, false},
    };
    LoadLines(kTwoComments);
    WriteLink("SMALL_RRZ.LINK", LinkFile({{0x01, 50}}, 0, 0, 0));
    random.pick = [](int) { return 0; };
    String mood("shape");
    {
        // A first read starts the drive's own thread and state: made here,
        // not in the small heap, which goes at the end of its scope.
        CAnimationLinks first(loca.get());
        first.InitAnimationLinksMemory();
        ASSERT_NE(first.TryGetAnimationLink("SMALL_A1"), nullptr);
    }
    for (const auto& c : cases) {
        // Zeros: records of no beat, a trailer of no exercise.
        WriteLink("BIG_RRZ.LINK", {});
        std::filesystem::resize_file(root / "links" / "BIG_RRZ.LINK", c.bigBytes + 6);
        LoadWorkout("wo_demo", "<Sequence>" + std::string(c.bigRead ? Step("BIG_A1", 1, 4) : "") +
                                   Step("SMALL_A1", 1, 4) + "</Sequence>");
        const OutOfMemoryAsked handler;
        bool installed = false;
        // On the small step's first beat: beat 4 behind the big step's four.
        const std::map<u32, std::string> expected = {{c.bigRead ? 2000u : 0u, "cA"}};
        bool placedAsExpected = false;
        u64 kept = 0;
        bool bigLoaded = false;
        // The folders are listed outside the small heap (the drive lists them
        // on its own thread); the files are read in it.
        auto links = std::make_unique<CAnimationLinks>(loca.get());
        links->InitAnimationLinksMemory();
        {
            SmallDefaultHeap small(1u << 20);
            installed = small.Installed();
            if (!installed && c.smallHeap) continue;
            links->PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
            // Compared here: the timeline's copy is made in the small heap.
            placedAsExpected = Timeline(*links) == expected;
            kept = links->GetKeptBytes();
            bigLoaded = links->GetNumLoaded() == 2;
            links.reset();
            const Heap& heap = small.Get();
            if (installed) {
                EXPECT_LE(heap.GetPeakUsedBytes(), heap.GetTotalSize() - heap.GetTotalSize() / 8) << c.what;
            }
        }
        const bool spared = c.bigRead && c.bigBytes < 100000;
        EXPECT_EQ(bigLoaded, spared) << c.what;
        EXPECT_LE(kept, spared ? c.bigBytes + 4096 : 4096) << c.what;
        EXPECT_TRUE(placedAsExpected) << c.what;
        EXPECT_EQ(handler.Calls(), 0) << c.what;
    }
}

// A comment starts only on a beat its record's mask has: a beat past 63 of
// a repetition, or one no record has, looks at no candidate, and steps of
// one animation share their gathered candidates.
TEST_F(AnimationLinksTest, CommentsLookOnlyAtTheCandidatesOfTheirBeat) {
    LoadLines(kLines);
    std::vector<linkstest::Record> records(6, {0x1, 40});
    records.push_back({u64(1) << 63, 41});
    WriteLink("LONG_RRZ.LINK", LinkFile(records, 0, 0, 0));
    LoadWorkout("wo_demo", "<Sequence>" + Step("REST_A1", 1, 4) + Step("LONG_A1", 1, 2000) + Step("LONG_A1", 1, 2000) +
                               "</Sequence>");
    CAnimationLinks links(loca.get());
    String mood("shape");
    links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
    // Beat 0 of each step: the seven candidates' block has the beat; beat 63
    // of each step: the one of c41. Before, 7 x 4000.
    EXPECT_EQ(links.GetCandidatesExamined(), 4u * 7u);
    const std::map<u32, std::string> expected = {
        {2000u, "c40"}, {33500u, "c41"}, {1002000u, "c40"}, {1033500u, "c41"}, {1034100u, "tip"}};
    EXPECT_EQ(Timeline(links), expected);
}

// Every candidate of a beat's window that has the beat is judged in turn,
// up to CAnimationLinks::kMaxJudgedPerBeat of them, and a skipped one can
// still decide what follows: a line whose id the step placed already is
// skipped after its body part was written to the ring, and that body part
// then keeps a later candidate of the beat out. Exercise from beat 0 to 9
// (EX: start beat 1, EY: end beat 2); beats of 500 ms; fillers F, then A
// (body part 7), then C (body part 7).
// - Five F that never have a beat: A is placed at beat 15 (free time, whole
//   window). At beat 9 the exercise's end clears the body-part ring, and its
//   window of 2 (base 5: A and C) judges A (id seen this step: skipped, but
//   body part 7 written) and then C (body part 7: skipped). Without A on
//   beat 9, C takes it.
// - F on beats 15 and 14: the first F takes beat 15 (a gap of 250 ms after
//   it); on beat 14 every F is judged and skipped (id seen), and A, when
//   among the first kMaxJudgedPerBeat, is placed there; one F more and A is
//   the next candidate after them, not judged. The exercise's windows hold
//   only F, which have none of its beats.
TEST_F(AnimationLinksTest, ASkippedCommentStillWritesItsBodyPart) {
    LoadLines("<s name=\"Cm\"><line id=\"60\" name=\"a\" wav=\"a\" wavLen=\"100\" Priority=\"5\" BodypartHash=\"7\"/>"
              "<line id=\"62\" name=\"c\" wav=\"c\" wavLen=\"100\" Priority=\"1\" BodypartHash=\"7\"/>"
              "<line id=\"70\" name=\"f\" wav=\"f\" wavLen=\"100\" Priority=\"9\"/></s>");
    LoadWorkout("wo_demo", "<Sequence>" + Step("EX_A1", 2, 4) + Step("EY_A1", 1, 8) + "</Sequence>");
    WriteLink("EX_RRZ.LINK", LinkFile({}, 1, 0, 0));
    constexpr u32 k = CAnimationLinks::kMaxJudgedPerBeat;
    constexpr u64 beats15And14 = u64(1) << 7 | u64(1) << 6;
    struct Case {
        u32 fillers;
        u64 maskOfFillers;
        u64 maskOfA;
        std::map<u32, std::string> expected;
    };
    const Case cases[] = {
        {5, 0, u64(1) << 7 | u64(1) << 1, {{7500, "a"}}},
        {5, 0, u64(1) << 7, {{4500, "c"}, {7500, "a"}}},
        {k - 1, beats15And14, u64(1) << 6, {{7000, "a"}, {7500, "f"}}},
        {k, beats15And14, u64(1) << 6, {{7500, "f"}}},
    };
    for (const Case& c : cases) {
        std::vector<linkstest::Record> records(c.fillers, {c.maskOfFillers, 70});
        records.push_back({c.maskOfA, 60});
        records.push_back({u64(1) << 1, 62});
        WriteLink("EY_RRZ.LINK", LinkFile(records, 0, 2, 0));
        random.pick = [](int) { return 0; };
        CAnimationLinks links(loca.get());
        String mood("shape");
        links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
        EXPECT_EQ(Timeline(links), c.expected) << c.fillers << " fillers, A " << std::hex << c.maskOfA;
    }
}

// The lines a build copies are counted with the index: count-downs of a
// 64 KB voice name, two for each of 40 exercises (5 MB), stop where the
// share ends instead of growing with the workout; their texts are not kept.
TEST_F(AnimationLinksTest, CopiedLinesStayWithinTheIndexShare) {
    const std::string longWav(65536, 'w');
    LoadLines("<s name=\"TalkTrainerCounterR\"><line id=\"20\" name=\"1\" wav=\"" + longWav +
              "\" wavLen=\"400\" text=\"one\"/><line id=\"21\" name=\"2\" wav=\"" + longWav +
              "\" wavLen=\"400\" text=\"two\"/></s>");
    random.pick = [](int) { return 0; };  // every coin says yes
    WriteLink("EXA_RRZ.LINK", LinkFile({}, 1, 0, 0));
    std::string steps;
    for (int i = 0; i < 40; ++i) steps += Step("EXA_A1", 4, 4) + Step("REST_A1", 1, 4);
    LoadWorkout("wo_demo", "<Sequence>" + steps + "</Sequence>");
    CAnimationLinks links(loca.get());
    String mood("shape");
    links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
    size_t countDowns = 0;
    for (const auto& [ms, line] : links.GetVoiceTimeline()) {
        countDowns += line->wav.Length() == 65536;
        EXPECT_EQ(line->text.Length(), 0) << ms;
    }
    EXPECT_GE(countDowns, 20u);
    EXPECT_LE(countDowns, CAnimationLinks::kMaxKeptBytes / 65536);  // before: 80
    EXPECT_LE(links.GetKeptBytes() + links.GetLineBytes(), CAnimationLinks::kMaxKeptBytes);
}

// The timeline's entries are counted with the index: a comment on each of
// 40,960 beats (32 lines of 100 ms on every beat, a 250 ms gap after each)
// asks for 2.6 MB of entries, and those past the share are not placed
// instead of growing with the workout.
TEST_F(AnimationLinksTest, TimelineEntriesStayWithinTheIndexShare) {
    std::string lines = "<s name=\"Cm\">";
    std::vector<linkstest::Record> records;
    for (u32 id = 100; id < 132; ++id) {
        lines += "<line id=\"" + std::to_string(id) + "\" name=\"" + std::to_string(id) + "\" wav=\"w" +
                 std::to_string(id) + "\" wavLen=\"100\"/>";
        records.push_back({~u64(0), id});
    }
    LoadLines(lines + "</s>");
    WriteLink("ALL_RRZ.LINK", LinkFile(records, 0, 0, 0));
    LoadWorkout("wo_demo", "<Sequence>" + Step("ALL_A1", 640, 64) + "</Sequence>");
    random.pick = [](int) { return 0; };
    CAnimationLinks links(loca.get());
    String mood("shape");
    links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
    const u64 entries = links.GetVoiceTimeline().size();
    EXPECT_GT(entries, 30000u);  // the share is used
    EXPECT_LT(entries, 40960u);  // before: every beat
    EXPECT_EQ(links.GetTimelineBytes(), entries * CAnimationLinks::kTimelineEntryBytes);
    EXPECT_LE(links.GetKeptBytes() + links.GetLineBytes() + links.GetTimelineBytes(), CAnimationLinks::kMaxKeptBytes);
    // Rebuilt, the timeline starts its count again.
    links.PrepareWorkoutLinks(*workout, 600, 120.0f, mood, false);
    EXPECT_EQ(links.GetVoiceTimeline().size(), entries);
}

TEST_F(AnimationLinksTest, ScriptedRandomNeverOverlapsLines) {
    LoadLines(kLines);
    WriteLink("EXA_RRZ.LINK", LinkFile({{0xFFFF, 40}, {0x5555, 41}, {0xFFFF, 42}, {0xFFFF, 43}}, 1, 0, 10));
    WriteLink("EXB_RRZ.LINK", LinkFile({{0x00FF, 40}, {0xFF00, 41}, {0xF0F0, 42}}, 3, 2, 11));
    WriteLink("FREE_RRZ.LINK", LinkFile({{0xFFFF, 41}, {0xFFFF, 40}, {0xFFFF, 42}, {0xFFFF, 43}}, 0, 0, 0));
    LoadWorkout("wo_demo", "<Sequence>" + Step("FREE_A1", 2, 16) + Step("EXA_A1", 4, 16) + Step("FREE_A1", 3, 16) +
                               Step("EXB_A1", 6, 8) + Step("FREE_A1", 2, 16) + "</Sequence>");
    u32 state = 0;
    size_t comments = 0;
    for (u32 seed = 1; seed <= 40; ++seed) {
        state = seed;
        random.pick = [&state](int n) {
            state = state * 1664525u + 1013904223u;
            return int((state >> 8) % u32(n));
        };
        CAnimationLinks links(loca.get());
        String mood("shape");
        links.PrepareWorkoutLinks(*workout, 600, 128.571f, mood, seed % 2 == 0);
        u32 end = 0;
        const CData::SectionInfo* previous = nullptr;
        for (const auto& [ms, line] : links.GetVoiceTimeline()) {
            if (ms == 0xFFFFFFFFu) continue;
            if (previous != nullptr && previous->id >= 40 && line->id >= 40 && line->id != 30) {
                EXPECT_LE(end, ms) << "seed " << seed << " at " << ms;  // comments never overlap
            }
            if (seed % 2 != 0) {
                EXPECT_NE(line->id, 43u) << "seed " << seed;
            }
            end = ms + u32(line->wavLen);
            previous = line;
            if (line->id >= 40) ++comments;
        }
    }
    EXPECT_GT(comments, 40u * 4);  // the free time is used
}

// A language loaded after the timeline was built replaces every line on it
// (with longer voice file names: the old ones are freed). The timeline keeps
// the lines as they were when it was built; the next build takes the new.
TEST_F(AnimationLinksTest, ALanguageLoadedAfterTheBuildLeavesTheTimelineAsBuilt) {
    LoadLines(kLines);
    random.pick = [](int) { return 0; };
    TwoExercises("wo_demo", 19, "cooldown1");
    CAnimationLinks links(loca.get());
    String mood("shape");
    links.PrepareWorkoutLinks(*workout, 300, 120.0f, mood, false);
    const std::map<u32, std::string> built = Timeline(links);

    const std::string language =
        "<loca><sections><s name=\"Ann\"><line id=\"10\" name=\"A\" wav=\"ann_a_in_another_language\" wavLen=\"1000\"/>"
        "<line id=\"11\" name=\"B\" wav=\"ann_b_in_another_language\" wavLen=\"1000\"/></s>"
        "<s name=\"TalkTrainerCounterR\"><line id=\"20\" name=\"1\" wav=\"count1_in_another_language\" wavLen=\"400\"/>"
        "<line id=\"21\" name=\"2\" wav=\"count2_in_another_language\" wavLen=\"400\"/></s>"
        "<s name=\"TalkTrainerTipsAfterWorkout\"><line id=\"30\" name=\"\" wav=\"tip_in_another_language\" "
        "wavLen=\"2000\"/></s></sections></loca>";
    XmlReader reader;
    std::unique_ptr<XmlDocument> doc(reader.Read(language.c_str()));
    ASSERT_NE(doc, nullptr);
    loca->Load(doc->GetRootElement());

    EXPECT_EQ(Timeline(links), built);
    EXPECT_STREQ(links.TryGetWorkoutVoiceWav(23799), "count1");
    links.PrepareWorkoutLinks(*workout, 300, 120.0f, mood, false);
    EXPECT_STREQ(links.TryGetWorkoutVoiceWav(23799), "count1_in_another_language");
}

// "[PP]datafiles/animationLinks.dat" is mounted while an index lives, so the
// link files inside it are found; the last index to go unmounts it.
TEST_F(AnimationLinksTest, TheLinkArchiveIsMountedWhileAnIndexLives) {
    DataArchiveWriter writer;
    writer.AddMember("links/EXA_RRZ.LINK", LinkFile({{0x1, 40}}, 1, 0, 10), false);
    Bytes archive;
    ASSERT_TRUE(writer.Build(archive));
    Write("datafiles/animationLinks.dat", archive);
    LoadLines(kLines);
    DataFileSystem* dfs = DataFileSystem::Instance();
    auto found = [](CAnimationLinks& links) {
        links.InitAnimationLinksMemory();
        const CAnimationLinks::SAnimLinksIndex* a = links.TryGetAnimationLink("EXA_A1");
        return links.GetCapacity() == 1 && a != nullptr && a->numRecords == 1 && a->announceLineId == 10;
    };

    auto first = std::make_unique<CAnimationLinks>(loca.get());
    EXPECT_EQ(dfs->GetNumDataFiles(), 1u);
    EXPECT_TRUE(found(*first));
    auto second = std::make_unique<CAnimationLinks>(loca.get());
    first.reset();
    EXPECT_GE(dfs->GetNumDataFiles(), 1u);  // the second index still holds it
    EXPECT_TRUE(found(*second));
    second.reset();
    EXPECT_EQ(dfs->GetNumDataFiles(), 0u);
    EXPECT_FALSE(FileSystem::Instance()->FileExists("/links/EXA_RRZ.LINK"));
}
