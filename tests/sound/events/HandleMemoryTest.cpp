// Handle memory, handle arrays, sound sources and instance enumeration.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderText.h"
#include "sound/SoundTestSupport.h"
#include "sound/events/HandleMemory.h"
#include "sound/events/LoadedBanks.h"
#include "sound/events/PODHandleArray.h"
#include "sound/events/SoundInstances.h"
#include "tools/soundbuild/BankWriter.h"

namespace {

// Exercises the movable memory behind the event system and the global lists of banks, sound
// sources and instances that live in it. A handle pairs a table index with a check value.
// Resolving it gives the block's current address, which holds only until a defrag moves the block,
// so code keeps handles and resolves them again. This fixture tests blocks and arrays on a bare
// buffer, and LoadedBanksTest adds bank files on top. Handle_Init has to come before any other
// handle call, and the lists must be emptied before Handle_Shutdown.
class HandleMemoryTest : public testing::Test {
protected:
    void SetUp() override { Handle_Init(Memory(), 65536); }
    void TearDown() override { Handle_Shutdown(); }
    u8* Memory() { return Block.data() + 3; }  // deliberately not aligned
    // The 64 spare bytes keep the 65536 handed to Handle_Init inside the vector although they
    // start 3 bytes in.
    std::vector<u8> Block = std::vector<u8>(65536 + 64);
};

TEST_F(HandleMemoryTest, BlockSizesAndAlignment) {
    const Handle a = Handle_Allocate(0);
    ASSERT_NE(Handle_Resolve(a), nullptr);
    // A request for no bytes is valid and still takes the smallest block.
    EXPECT_EQ(Handle_Size(a), 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Handle_Resolve(a)) % 16, 0u);
    // The first data lies at least 4 bytes (its header) past the block start.
    EXPECT_GE(Handle_Get<u8>(a) - Memory(), 4);
    // The size includes the 4-byte header and is rounded up to 16: 12 + 4 = 16 just fits, 13 + 4 =
    // 17 takes 32.
    EXPECT_EQ(Handle_Size(Handle_Allocate(12)), 16);
    EXPECT_EQ(Handle_Size(Handle_Allocate(13)), 32);
    const Handle d = Handle_Allocate(100);
    // The blocks lie back to back, so the distance is the sum of the three allocated before d: 16,
    // 16 and 32.
    EXPECT_EQ(Handle_Get<u8>(d) - Handle_Get<u8>(a), 16 + 16 + 32);
    EXPECT_EQ(g_SonderEvValidHandleCount, 4u);
    EXPECT_EQ(d.check, a.check + 3);  // check values count up
    EXPECT_EQ(Handle_Allocate(-1), NullHandle);
    // More than the whole 65536 bytes, so it fails cleanly, like the negative size above.
    EXPECT_EQ(Handle_Allocate(70000), NullHandle);
}

TEST_F(HandleMemoryTest, DefragMovesLiveBlocksAndStaleHandlesStayDead) {
    const Handle a = Handle_Allocate(40);
    const Handle b = Handle_Allocate(40);
    const Handle c = Handle_Allocate(40);
    // Fifteen bytes are the 14 characters and their NUL, which the string comparison after the
    // move needs.
    std::memcpy(Handle_Resolve(c), "behind the gap", 15);
    u8* before = Handle_Get<u8>(c);
    Handle_Free(b);
    EXPECT_EQ(Handle_Resolve(b), nullptr);
    // The freed block of 48 bytes (40 + 4, rounded up) lies between a and c, so c has to slide
    // down over it. The pointer taken before is now good only for comparing addresses.
    Handle_Defrag();
    ASSERT_NE(Handle_Resolve(c), nullptr);
    EXPECT_LT(Handle_Get<u8>(c), before);
    EXPECT_STREQ(Handle_Get<char>(c), "behind the gap");
    EXPECT_NE(Handle_Resolve(a), nullptr);
    // b's table entry is reused with a new check: the old handle stays dead.
    const Handle e = Handle_Allocate(8);
    EXPECT_EQ(e.index, b.index);
    EXPECT_NE(e.check, b.check);
    EXPECT_EQ(Handle_Resolve(b), nullptr);
    Handle_Free(b);  // stale: ignored
    EXPECT_NE(Handle_Resolve(e), nullptr);
}

TEST_F(HandleMemoryTest, FreeingTheHighestIndexShrinksTheTable) {
    Handle_Allocate(8);
    const Handle b = Handle_Allocate(8);
    EXPECT_EQ(g_SonderEvValidHandleCount, 2u);
    Handle_Free(b);
    EXPECT_EQ(g_SonderEvValidHandleCount, 1u);
    // Indices start at 1. Freeing index 2, the highest, gave its entry back, so the next
    // allocation gets 2 again.
    EXPECT_EQ(Handle_Allocate(8).index, 2u);
    // An index beyond the table and the null handle must both be ignored. There is no result to
    // check, only that the calls do no harm.
    Handle_Free(Handle{99, 1});
    Handle_Free(NullHandle);
}

TEST_F(HandleMemoryTest, ArraysGrowFromFourByDoubling) {
    PODHandleArray<Handle> list;
    std::vector<s32> capacities;
    for (int i = 0; i < 17; ++i) {
        // The array merely stores these handles and never resolves them, so made-up ones will do.
        ASSERT_TRUE(list.Append(Handle{u32(i + 1), 7}));
        capacities.push_back(list.capacity);
    }
    // The list grows on the append that finds it full: the 5th, 9th and 17th, seen here at
    // positions 4, 8 and 16.
    EXPECT_EQ(capacities[0], 4);
    EXPECT_EQ(capacities[4], 8);
    EXPECT_EQ(capacities[8], 16);
    EXPECT_EQ(capacities[16], 32);
    list.RemoveAt(0);  // the last moves into the gap
    EXPECT_EQ(list.Refresh()[0].index, 17u);
    EXPECT_EQ(list.count, 16);
    Handle_Defrag();
    // The array is itself a handle block that a defrag may move, so its address is fetched again
    // through Refresh. Slot 1 was not touched by the removal and still holds the second handle.
    EXPECT_EQ(list.Refresh()[1].index, 2u);
    list.fixed = 1;
    // The count is raised by hand to the capacity of 32, so one more entry would need growth,
    // which a fixed list refuses.
    list.count = list.capacity;
    EXPECT_FALSE(list.ReserveOneMore());
    list.fixed = 0;
    list.Free();
}

TEST_F(HandleMemoryTest, RandomAllocFreeDefragAgainstAModel) {
    // The fixed seed makes a failure repeat with the same sequence of steps.
    std::mt19937 rng(31);
    std::map<u32, std::pair<Handle, std::string>> live;  // by index
    u32 serial = 0;
    for (int step = 0; step < 5000; ++step) {
        // Of ten draws five allocate, four free and one defrags. A free drawn while nothing is
        // live becomes a defrag.
        const u32 action = rng() % 10;
        if (action < 5) {
            const std::string text = "block" + std::to_string(serial++) + std::string(rng() % 90, 'x');
            const Handle h = Handle_Allocate(s32(text.size() + 1));
            // Running out of memory is a normal outcome here, and the model then stays as it was.
            if (h == NullHandle) continue;
            std::memcpy(Handle_Resolve(h), text.c_str(), text.size() + 1);
            // An index that still belongs to a live block must not be handed out a second time.
            ASSERT_EQ(live.count(h.index), 0u);
            live[h.index] = {h, text};
        } else if (action < 9 && !live.empty()) {
            auto it = std::next(live.begin(), long(rng() % live.size()));
            Handle_Free(it->second.first);
            EXPECT_EQ(Handle_Resolve(it->second.first), nullptr);
            live.erase(it);
        } else {
            Handle_Defrag();
        }
        // All live texts are compared on every 50th step, which catches a move that overwrote a
        // neighbour.
        if (step % 50 == 0) {
            for (const auto& [index, entry] : live) {
                ASSERT_NE(Handle_Resolve(entry.first), nullptr) << step;
                ASSERT_EQ(std::string(Handle_Get<char>(entry.first)), entry.second) << step;
            }
        }
    }
}

soundbuild::bank_entry HandleEntry(const std::string& name, const std::string& data) {
    soundbuild::bank_entry e;
    e.Name = name;
    e.FileName = name;
    e.Data.assign(data.begin(), data.end());
    e.AssetLength = data.size();
    return e;
}

class LoadedBanksTest : public soundtest::DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        Handle_Init(Block.data(), s32(Block.size()));
        soundbuild::BankWriter w;
        w.Add(HandleEntry("Sfx/Clap.wav", "CLAP-DATA"));
        // The markers belong to the sound whose name stands before ".markup", and are asked for by
        // that sound's name.
        w.Add(HandleEntry("Sfx/Clap.wav.markup", "# user markers=1\nLoopEnd=900\n"));
        w.Add(HandleEntry("Sounds.evt", "Click=9;3;4;c;\n"));
        w.Add(HandleEntry("P.pst", "Loud=0x1\nVolume=2\n=\n\n"));
        // The same bytes go out under three names. Without their directory, the first two differ
        // only in case, so both answer to the same bank name.
        const auto bytes = w.Write();
        Write("UI.SDSBNK", bytes);
        Write("Other/ui.sdsbnk", bytes);
        Write("Other/Two.SDSBNK", bytes);
    }
    void TearDown() override {
        // The lists are global and their storage is handle memory. They are emptied while that
        // memory still exists, or the next test would start with handles into a block that is
        // gone.
        s_SoundInstances.Free();
        s_SoundSources.Free();
        Container_FreeAll();
        Handle_Shutdown();
        DiscTest::TearDown();
    }
    std::vector<u8> Block = std::vector<u8>(65536);
};

TEST_F(LoadedBanksTest, NamesResolveToTheFirstMatchingBank) {
    SDSSOUNDBANK* first = SonderAddSoundBankInternal("UI.SDSBNK");
    ASSERT_NE(first, nullptr);
    SDSSOUNDBANK* second = SonderAddSoundBankInternal("Other/ui.sdsbnk");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(s_LoadedBanks.capacity, 4);
    const char* rest = nullptr;
    // The part before the slash is compared without regard to case. Both banks match, and the one
    // loaded first wins. What follows the slash comes back through rest.
    EXPECT_EQ(GetContainer("ui.SdsBnk/Sounds/Click", &rest), first);
    EXPECT_STREQ(rest, "Sounds/Click");
    rest = nullptr;
    EXPECT_EQ(GetContainer("NoSlash", &rest), nullptr);
    EXPECT_EQ(rest, nullptr);
    EXPECT_EQ(GetContainer("Missing.SDSBNK/x", &rest), nullptr);
    // A bank name of 300 characters must simply be a miss.
    EXPECT_EQ(GetContainer((std::string(300, 'a') + "/x").c_str(), &rest), nullptr);
    const char* click = Container_GetEvent("UI.SDSBNK/Sounds/Click");
    ASSERT_NE(click, nullptr);
    // Only the event's own eight characters are compared, since the returned text may run on
    // behind them.
    EXPECT_EQ(std::strncmp(click, "9;3;4;c;", 8), 0);
    EXPECT_NE(Container_GetPreset("UI.SDSBNK/P/Loud"), nullptr);
    // The preset exists, but lookups go by kind, so it is not found as an environment.
    EXPECT_EQ(Container_GetEnvironment("UI.SDSBNK/P/Loud"), nullptr);
    const MarkerSet* markers = Container_GetMarkerList("UI.SDSBNK/Sfx/Clap.wav");
    EXPECT_EQ(SDR_find_marker_in_list(markers, "LoopEnd"), 900);
    char name[SOUNDBANK_SUBFILE_NAME_MAX];
    EXPECT_EQ(Container_GetSound("UI.SDSBNK/Sfx/Clap.wav", name), 1);
    // The 9 is the length of "CLAP-DATA". Searching backwards from position 0 can match only at
    // the start, so this tests the prefix and leaves the rest open.
    EXPECT_EQ(std::string(name).rfind("*UI.SDSBNK*9*", 0), 0u) << name;
    EXPECT_EQ(Container_GetSound("UI.SDSBNK/Sfx/None", name), 0);
    EXPECT_EQ(Container_GetLoadedCount(), 2);
    EXPECT_STREQ(Container_GetLoadedFilename(1), "ui.sdsbnk");
    EXPECT_EQ(Container_GetLoadedFilename(2), nullptr);
    EXPECT_EQ(Container_GetMemUsage(), 2 * SDR_get_soundbank_mem_usage(first));
}

TEST_F(LoadedBanksTest, ListGrowsAndEmptiesAndRefillsAgain) {
    // Loading one file again adds another list entry, so four loads fill the first capacity of 4
    // and the fifth bank doubles it.
    for (int i = 0; i < 4; ++i) ASSERT_NE(SonderAddSoundBankInternal("Other/Two.SDSBNK"), nullptr);
    EXPECT_EQ(s_LoadedBanks.capacity, 4);
    ASSERT_NE(SonderAddSoundBankInternal("UI.SDSBNK"), nullptr);
    EXPECT_EQ(s_LoadedBanks.capacity, 8);
    EXPECT_EQ(Container_GetLoadedCount(), 5);
    EXPECT_EQ(SonderAddSoundBankInternal("Missing.SDSBNK"), nullptr);
    EXPECT_EQ(Container_GetLoadedCount(), 5);
    Container_FreeAll();
    EXPECT_EQ(Container_GetLoadedCount(), 0);
    EXPECT_EQ(Container_GetEvent("UI.SDSBNK/Sounds/Click"), nullptr);
    // Freeing must leave the list ready for use: a bank added afterwards is stored and found as in
    // a fresh one.
    ASSERT_NE(SonderAddSoundBankInternal("UI.SDSBNK"), nullptr);
    EXPECT_NE(Container_GetEvent("UI.SDSBNK/Sounds/Click"), nullptr);
}

// Banks whose counted memory each reaches the largest s32 (a 150,000-
// character entry name on 15,000 lines): their sum stays there.
TEST_F(LoadedBanksTest, MemoryUseOfLargeBanksAddsUpToTheLargestS32) {
    // 15,000 lines times 150,000 characters is 2,250,000,000, more than the 2,147,483,647 an s32
    // can hold. With the bank loaded twice, the sum has to be capped as well.
    std::string text;
    for (int i = 0; i < 15000; ++i) text += "e" + std::to_string(i) + "=9;3;\n";
    soundbuild::BankWriter w;
    w.Add(HandleEntry(std::string(150000, 'n') + ".evt", text));
    Write("Big.SDSBNK", w.Write());
    ASSERT_NE(SonderAddSoundBankInternal("Big.SDSBNK"), nullptr);
    ASSERT_NE(SonderAddSoundBankInternal("Big.SDSBNK"), nullptr);
    EXPECT_EQ(Container_GetMemUsage(), INT32_MAX);
}

TEST_F(LoadedBanksTest, BankThatCannotBeListedIsClosedNotLeaked) {
    // Fill handle memory so the list cannot grow.
    while (Handle_Allocate(1000) != NullHandle) {
    }
    // Gaps too small for 1000 bytes may remain, so the smallest requests use those up too.
    while (Handle_Allocate(0) != NullHandle) {
    }
    EXPECT_EQ(SonderAddSoundBankInternal("UI.SDSBNK"), nullptr);
    EXPECT_EQ(Container_GetLoadedCount(), 0);
}

TEST_F(LoadedBanksTest, SourcesAreSharedByReferenceCount) {
    ASSERT_NE(SonderAddSoundBankInternal("UI.SDSBNK"), nullptr);
    const Handle source = Sound_Load("UI.SDSBNK/Sfx/Clap.wav");
    SoundSource* s = Handle_Get<SoundSource>(source);
    ASSERT_NE(s, nullptr);
    u32 size = 0;
    // The loaded data starts with its size in 4 bytes, and the sound's bytes follow.
    std::memcpy(&size, s->data, 4);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(std::memcmp(static_cast<u8*>(s->data) + 4, "CLAP-DATA", 9), 0);
    // The cache lookup ignores case but needs the whole name: one character short finds nothing.
    EXPECT_EQ(Sound_FindCached("ui.sdsbnk/SFX/clap.wav"), source);
    EXPECT_EQ(Sound_FindCached("UI.SDSBNK/Sfx/Clap.wa"), NullHandle);
    // Cached twice and played once: three references.
    s->referenceCount = 3;
    // The count falls from 3 to 2 to 1 and the source stays. The third call brings it to 0, which
    // frees the source and takes it off the list.
    Sound_Free(source);
    Sound_Free(source);
    EXPECT_NE(Handle_Resolve(source), nullptr);
    Sound_Free(source);
    EXPECT_EQ(Handle_Resolve(source), nullptr);
    EXPECT_EQ(s_SoundSources.count, 0);
    SDR_set_error("");
    EXPECT_EQ(Sound_Load("UI.SDSBNK/Sfx/Missing.wav"), NullHandle);
    EXPECT_STREQ(SDR_last_error(), "SonderEvent: Sound could not be loaded.");
}

// An instance record with its copies, as a start step leaves it.
Handle AddInstance(u64 eventId, u64 parentId, u64 soundId, s32 state, const char* labels, s32 payload) {
    const Handle h = Handle_Allocate(sizeof(SoundInstance));
    // The record is filled on the stack and copied in at the end, so no pointer into handle memory
    // is held across the two allocations below.
    SoundInstance s{};
    s.eventId = eventId;
    s.parentId = parentId;
    s.soundId = soundId;
    s.state = state;
    s.labels = Handle_Allocate(s32(std::strlen(labels) + 1));
    std::memcpy(Handle_Resolve(s.labels), labels, std::strlen(labels) + 1);
    s.payload = Handle_Allocate(sizeof payload);
    std::memcpy(Handle_Resolve(s.payload), &payload, sizeof payload);
    s.payloadSize = sizeof payload;
    *Handle_Get<SoundInstance>(h) = s;
    s_SoundInstances.Append(h);
    return h;
}

TEST_F(LoadedBanksTest, EnumerationVisitsEachMatchOnce) {
    AddInstance(2, 2, 0x8000000000000001ull, SOUND_PENDING, "#", 10);
    AddInstance(3, 3, 0x8000000000000002ull, SOUND_PLAYING, "Music,WorkoutMusic", 20);
    AddInstance(4, 4, 0x8000000000000003ull, SOUND_PENDING, "#", 30);
    AddInstance(5, 3, 0x8000000000000004ull, SOUND_COMPLETE, "Voice", 40);
    Handle_Defrag();
    // Walks with one filter and returns the payload numbers, which tell the instances apart. A
    // mask of 0, a null query and a target of 0 each leave their filter open.
    auto collect = [](s32 mask, const char* query, u64 target) {
        std::vector<s32> payloads;
        s32 it = -1;
        SOUND_INSTANCE_INFO info{};
        while (SonderEnumerateSoundInstancesInternal(&it, mask, query, target, &info)) {
            payloads.push_back(*static_cast<s32*>(info.payload));
        }
        // Calling again after the end must go on reporting the end instead of starting over.
        EXPECT_EQ(SonderEnumerateSoundInstancesInternal(&it, mask, query, target, &info), 0);
        return payloads;
    };
    EXPECT_EQ(collect(SOUND_PENDING, "#", 0), (std::vector<s32>{10, 30}));
    EXPECT_EQ(collect(0, nullptr, 0), (std::vector<s32>{10, 20, 30, 40}));
    EXPECT_EQ(collect(0, "WorkoutMusic", 0), (std::vector<s32>{20}));
    EXPECT_EQ(collect(0, nullptr, 3), (std::vector<s32>{20, 40}));  // its event, and an event it raised
    // The top bit marks a sound id, so this finds the one sound, while plain 3 above is matched
    // against event and parent ids.
    EXPECT_EQ(collect(0, nullptr, 0x8000000000000003ull), (std::vector<s32>{30}));
    // A label with a minus excludes: the mask lets 20 and 40 through, and "-Voice" drops 40.
    EXPECT_EQ(collect(SOUND_PLAYING | SOUND_COMPLETE, "-Voice", 0), (std::vector<s32>{20}));
    // Without an iterator each call returns the first match.
    SOUND_INSTANCE_INFO info{};
    ASSERT_EQ(SonderEnumerateSoundInstancesInternal(nullptr, SOUND_PENDING, "#", 0, &info), 1);
    EXPECT_EQ(info.eventId, 2u);
    ASSERT_EQ(SonderEnumerateSoundInstancesInternal(nullptr, SOUND_PENDING, "#", 0, &info), 1);
    EXPECT_EQ(info.eventId, 2u);
    // A caller's iterator below -1 starts at the first instance; one at the
    // largest index stays at the end.
    struct {
        // The search resumes one index further on. From 1 it finds index 2, event 4, and leaves 2.
        // From 3, the last index, it finds nothing and leaves 4, the count. INT32_MAX cannot be
        // stepped, as adding one would overflow.
        s32 from;
        s32 found;  // 0: none
        s32 after;  // the iterator afterwards
    } cursors[] = {{-2, 2, 0}, {-1000000, 2, 0}, {INT32_MIN, 2, 0}, {1, 4, 2}, {3, 0, 4}, {INT32_MAX, 0, INT32_MAX}};
    for (const auto& c : cursors) {
        s32 it = c.from;
        // Cleared so that the event id of the previous row cannot pass for this one's.
        info = SOUND_INSTANCE_INFO{};
        EXPECT_EQ(SonderEnumerateSoundInstancesInternal(&it, SOUND_PENDING, "#", 0, &info), c.found ? 1 : 0) << c.from;
        if (c.found) {
            EXPECT_EQ(info.eventId, u64(c.found)) << c.from;
        }
        EXPECT_EQ(it, c.after) << c.from;
    }
}

}  // namespace
