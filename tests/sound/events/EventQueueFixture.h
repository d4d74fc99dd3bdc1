#pragma once
// A started event system on a digital driver, with one bank "UI.SDSBNK"
// whose events "Click" (a missing sample, then "Done") and "Done" the queue
// tests run.
#include <gtest/gtest.h>

#include <string>

#include "platform/sonder/SonderSample.h"
#include "sound/SoundTestSupport.h"
#include "sound/events/EventQueue.h"
#include "sound/events/LoadedBanks.h"
#include "tools/soundbuild/BankWriter.h"

namespace soundtest {

class EventQueueFixture : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        Driver = SDR_open_digital_driver(32028, 16, 2, 0);
        ASSERT_EQ(SonderStartupEventSystemInternal(Driver, 0, nullptr, 0), 1);
        soundbuild::BankWriter w;
        soundbuild::bank_entry e;
        e.Name = "UI.evt";
        e.FileName = "UI.evt";
        const std::string text = "Click=9;3;1;UI.SDSBNK/Missing.wav:1:;;UI.SDSBNK/UI/Done;;;Sfx;0;1;0000;0000;80;01;;1.0;1.0;1.0;1.0;0;\n"
                                 "Done=9;3;4;done;\n";
        e.Data.assign(text.begin(), text.end());
        e.AssetLength = e.Data.size();
        w.Add(e);
        Write("UI.SDSBNK", w.Write());
        Bank = SonderAddSoundBankInternal("UI.SDSBNK");
        ASSERT_NE(Bank, nullptr);
    }
    void TearDown() override {
        SonderShutdownEventSystemInternal();
        SDR_close_digital_driver(Driver);
        DiscTest::TearDown();
    }
    HDIGDRIVER Driver = nullptr;
    SDSSOUNDBANK* Bank = nullptr;
};

}  // namespace soundtest
