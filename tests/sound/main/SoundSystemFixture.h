#pragma once
// A running sound system on a test disc: the bank "UI.SDSBNK" under
// "[SOUND_BASE]/SOUNDBANKS" with the UI events the facade plays (a chime on
// "Global/PreloadWii", the playlist analysis' clock marks), a language and the playlist's name, the output
// stepped as in a headless run (the worker ticks every millisecond of wall
// time at an unchanged clock, and before each step).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/files/FileSystem.h"
#include "platform/audio/AudioHost.h"
#include "platform/audio/AudioWav.h"
#include "platform/host/HostOptions.h"
#include "platform/sonder/SonderMemory.h"
#include "platform/sonder/SonderTime.h"
#include "sound/CSound_Functor.h"
#include "sound/CSound_LocaQueries.h"
#include "sound/CSound_Main.h"
#include "sound/CSound_SonderInterface.h"
#include "sound/SoundTestSupport.h"
#include "sound/events/EventStepText.h"
#include "tools/soundbuild/BankWriter.h"
#include "workout/data/LocaInfo.h"

namespace soundtest {

// The step text of an event starting one sound of the bank under labels.
inline std::string StartStep(const std::string& sound, const char* labels) {
    HMEMDUMP e = SDR_create_event();
    const std::string list = "UI.SDSBNK/" + sound + ":1:";
    SDR_add_start_sound_event_step(e, list.c_str(), "", "", "", "", labels, 0, 1, 0, 0, 0x80, 1, "", 1.0f, 1.0f,
                                   1.0f, 1.0f, 0);
    char* text = SDR_close_event(e);
    std::string out = text ? text : "";
    SDR_mem_free_lock(text);
    return out;
}

// 100 ms of a 1 kHz tone at half scale, stereo.
inline std::vector<u8> Chime() {
    const u32 frames = 3203;
    std::vector<u8> wav(SDR_WAV_HEADER_SIZE);
    SDR_wav_header(wav.data(), 32028, 2, frames);
    for (u32 i = 0; i < frames; ++i) {
        const s16 v = s16(16000.0 * std::sin(2.0 * 3.14159265358979 * 1000.0 * i / 32028.0));
        for (int c = 0; c < 2; ++c) {
            wav.push_back(u8(u16(v) & 0xFF));
            wav.push_back(u8(u16(v) >> 8));
        }
    }
    return wav;
}

// Runs fn on the worker and returns after it ran.
inline void OnWorker(void (*fn)()) {
    CSound::Main::s_pMI.load()->SendMessageToThread(CSound::DeferCall(fn), true);
}

class SoundSystemTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        HostGetOptions().headless = true;
        AudioHostReset();
        FileSystem::Instance()->SetShortcut("[SOUND_BASE]", "/wii/Sound");
        soundbuild::BankWriter w;
        auto text = [&](const char* name, const std::string& body) {
            soundbuild::bank_entry e;
            e.Name = e.FileName = name;
            e.Data = soundbuild::BankWriter::Text(body);
            e.AssetLength = e.Data.size();
            w.Add(e);
        };
        text("Global.evt", "PreloadWii=" + StartStep("UI/Chime.wav", "Preload") + "\n" +
                               "PauseAll=" + StartStep("UI/Chime.wav", "PauseMark") + "\n" +
                               "ResumeAll=" + StartStep("UI/Chime.wav", "ResumeMark") + "\n");
        text("UI.evt", "Chime=" + StartStep("UI/Chime.wav", "Sfx") + "\n" +
                           "Clock=" + StartStep("UI/Chime.wav", "ClockMark") + "\n" +
                           "ClockStop=" + StartStep("UI/Chime.wav", "ClockStopMark") + "\n");
        soundbuild::bank_entry chime;
        chime.Name = "UI/Chime.wav";
        chime.FileName = "Chime.wav";
        chime.Type = ".wav";
        chime.Data = Chime();
        chime.AssetLength = chime.Data.size();
        w.Add(chime);
        Bank = w.Write();
        Write("wii/Sound/SOUNDBANKS/UI.SDSBNK", Bank);
        CSound::LocaQueries::HostSet(&Loca, "en", {{"OverlayOptions_playlist_ingame", "Ingame"}});
        CSound::LocaQueries::HostSet(&Silent, "", {});
    }
    void TearDown() override {
        CSound::Main::Shutdown();
        CSound::LocaQueries::HostClear();
        SDR_host_refuse_drivers(0);
        AudioHostReset();
        HostGetOptions().headless = false;
        SDR_ms_count_use_host();
        DiscTest::TearDown();
    }
    void Start(const CData::LocaInfo* loca = nullptr) {
        CSound::Main::Initialize();
        CSound::Main::InitializeSubsystems(loca ? loca : &Loca);
    }
    static CSound::CSonderInterface& System() { return *CSound::Main::s_pMI.load(); }
    static void OnWorker(void (*fn)()) { soundtest::OnWorker(fn); }
    static void Barrier() { OnWorker(&CSound::Empty); }

    CData::LocaInfo Loca;
    CData::LocaInfo Silent;
    std::vector<u8> Bank;
};

}  // namespace soundtest
