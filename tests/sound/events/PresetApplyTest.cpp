// Sound and environment presets on a recording sample and driver.
#include <gtest/gtest.h>

#include <string>

#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderSample.h"
#include "platform/sonder/SonderText.h"
#include "sound/events/PresetApply.h"

namespace {

// Applies preset texts to a sample or driver and reads the resulting fields back. A text opens
// with a name and a hexadecimal mask, continues with one property a line and ends at a "=" line.
// Applying reads the properties, while removal goes by the mask. RampMain is a small filter
// provider, registered by the fixture so that "Filter" lines have something to find by name. Each
// test gets a fresh driver and sample, so fields that a text does not name show their starting
// values.
s32 RampMain(HPROVIDER p, s32 up) {
    // With up at 0 nothing is registered, and the call still reports success.
    if (!up) return 1;
    const PRB_INTERFACE_ENTRY entries[] = {{PRB_ATTRIBUTE, "Name", 1, 0x80000007}};
    PRB_register_interface(p, "FLT sample filter", 1, entries);
    return 1;
}

class PresetApplyTest : public testing::Test {
protected:
    void SetUp() override {
        Ramp = PRB_load_static_provider_library(RampMain, "Ramp");
        Driver = SDR_open_digital_driver(32028, 16, 2, 0);
        Sample = SDR_allocate_sample_handle(Driver);
    }
    // The sample was allocated from the driver, so it is released first.
    void TearDown() override {
        SDR_release_sample_handle(Sample);
        SDR_close_digital_driver(Driver);
    }
    HPROVIDER Ramp = PRB_NO_PROVIDER;
    HDIGDRIVER Driver = nullptr;
    HSAMPLE Sample = nullptr;
};

TEST_F(PresetApplyTest, GroupsAreSentAtTheTerminatingLine) {
    // Unknown names such as "Unknown=9" are passed over without failing the call. Occlusion and
    // rate factor lie outside the mask 0x1041 yet are still applied, since the mask matters just
    // for removal.
    const char* text =
        "Loud=0x1041\nVolume=0.5\nLeft-right pan=0.25\nReverb wet level=0.3\nOcclusion=0.7\n"
        "Playback rate scale factor=1.5\nBuilt-in LPF cutoff=0.4\nS 3=0.2\nUnknown=9\n=\n\n";
    ASSERT_EQ(SDR_apply_raw_sound_preset(Sample, text), 1);
    EXPECT_FLOAT_EQ(Sample->volume, 0.5f);
    EXPECT_FLOAT_EQ(Sample->leftRight, 0.25f);
    EXPECT_FLOAT_EQ(Sample->frontBack, 0.5f);  // read from the sample, sent back unchanged
    EXPECT_FLOAT_EQ(Sample->wet, 0.3f);
    // Only the wet level is named, so the dry level sent along with it stays at 1.0.
    EXPECT_FLOAT_EQ(Sample->dry, 1.0f);
    EXPECT_FLOAT_EQ(Sample->occlusion, 0.7f);
    EXPECT_FLOAT_EQ(Sample->rateFactor, 1.5f);
    EXPECT_FLOAT_EQ(Sample->lowPass[5], 0.4f);
    EXPECT_FLOAT_EQ(Sample->speakers[3], 0.2f);
    EXPECT_FLOAT_EQ(Sample->speakers[0], 1.0f);
    // Removal by the mask 0x1041: reverb, 5.1 volume and pan, spatialisation.
    Sample->is3D = 1;
    // The same text is passed again, but its property values are not used: fields covered by the
    // mask return to neutral values, such as 0.5 for left-right pan. is3D was set by hand because
    // the text itself never made the sample 3D.
    ASSERT_EQ(SDR_unapply_raw_sound_preset(Sample, text), 1);
    EXPECT_FLOAT_EQ(Sample->volume, 1.0f);
    EXPECT_FLOAT_EQ(Sample->leftRight, 0.5f);
    EXPECT_FLOAT_EQ(Sample->wet, 0.0f);
    EXPECT_EQ(Sample->is3D, 0);
    EXPECT_EQ(Sample->channelLevelsSet, 0);
    EXPECT_FLOAT_EQ(Sample->occlusion, 0.7f);  // not in the mask
    EXPECT_FLOAT_EQ(Sample->rateFactor, 1.5f);
}

TEST_F(PresetApplyTest, SpatialPropertiesNeedTheirType) {
    // Without a "Spatialization type" line the position is read but not sent, and the call still
    // succeeds.
    ASSERT_EQ(SDR_apply_raw_sound_preset(Sample, "P=0x0\n3D position=1, 2, 3\n=\n"), 1);
    EXPECT_FLOAT_EQ(Sample->position[0], 0.0f);
    // The orientation holds two vectors split by a colon, the face first and then the up vector:
    // "0, 0, 1:0, 1, 0" gives face[2] = 1 and up[1] = 1.
    ASSERT_EQ(SDR_apply_raw_sound_preset(Sample,
                                         "P=0x0\nSpatialization type=1\n3D position=1, 2, 3\n3D orientation=0, 0, 1:0, 1, 0\n"
                                         "3D cone inner angle=90\n3D wet reverb attenuation=False\nC 1,2=0.5\n=\n"),
              1);
    EXPECT_EQ(Sample->is3D, 1);
    EXPECT_FLOAT_EQ(Sample->position[2], 3.0f);
    EXPECT_FLOAT_EQ(Sample->face[2], 1.0f);
    EXPECT_FLOAT_EQ(Sample->up[1], 1.0f);
    EXPECT_FLOAT_EQ(Sample->coneInner, 90.0f);
    EXPECT_EQ(Sample->autoWet, 0);
    EXPECT_FLOAT_EQ(Sample->channelLevels[1][2], 0.0f);  // "C " lines need type 2
    // "C 1,2" names row 1, column 2 of the channel levels. The "C 8,0" line does not fail the
    // preset. Type 2 also takes the sample out of the 3D mode that the previous preset set.
    ASSERT_EQ(SDR_apply_raw_sound_preset(Sample, "P=0x0\nSpatialization type=2\nC 1,2=0.5\nC 8,0=0.9\n=\n"), 1);
    EXPECT_FLOAT_EQ(Sample->channelLevels[1][2], 0.5f);
    EXPECT_EQ(Sample->is3D, 0);
    ASSERT_EQ(SDR_apply_raw_sound_preset(Sample, "P=0x0\nSpatialization type=0\n=\n"), 1);
    EXPECT_EQ(Sample->channelLevelsSet, 0);
}

// Every text puts a valid volume of 0.1 ahead of its bad line. The volume staying at 1.0 shows
// that the text is parsed to the end before anything is sent, so a failed preset leaves it
// untouched. The first row fails on the space after the colon, the second on ";" in place of ",".
TEST_F(PresetApplyTest, ParseErrorsStopBeforeTheGroups) {
    struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"P=0x0\nVolume=0.1\nSpatialization type=1\n3D orientation=0, 0, 1: 0, 1, 0\n=\n",
         "Sound Preset Parse Error - Orientation"},
        {"P=0x0\nVolume=0.1\nSpatialization type=2\nC 1;2=0.5\n=\n", "Sound Preset Parse Error - Channel Matrix"},
        {"P=0x0\nVolume=0.1\nFilter 0=Missing\n=\n", "Sound Preset Error - Specified Filter Not Installed."},
        {"P=0x0\nVolume=0.1\nFilter 0=" + std::string(70, 'R') + "\n=\n",
         "Sound Preset Error - Specified Filter Not Installed."},
    };
    for (const auto& c : cases) {
        // Reset for each row, so that a value sent by one row cannot affect the next.
        Sample->volume = 1.0f;
        EXPECT_EQ(SDR_apply_raw_sound_preset(Sample, c.text.c_str()), 0) << c.text;
        EXPECT_STREQ(SDR_last_error(), c.error);
        EXPECT_FLOAT_EQ(Sample->volume, 1.0f) << "no group was sent";
    }
}

TEST_F(PresetApplyTest, FiltersAreInstalledAndUnnamedSlotsCleared) {
    // Filter slot N is held in stages[N + 1]: this fills slot 4, and "Filter 2" below lands in
    // stages[3].
    Sample->stages[5] = Ramp;
    // Lines after a "Filter" line belong to that filter, so Gain and Target become properties of
    // slot 2. Slot 9 is ignored together with the lines that follow it, and the call still returns
    // 1.
    ASSERT_EQ(SDR_apply_raw_sound_preset(Sample, "P=0x0\nFilter 2=Ramp\nGain=0.5\nTarget=2\nFilter 9=Ramp\nX=1\nVolume=0.3\n=\n"), 1);
    EXPECT_EQ(Sample->stages[3], Ramp);
    EXPECT_FLOAT_EQ(Sample->stageProperties[3]["Gain"], 0.5f);
    EXPECT_FLOAT_EQ(Sample->stageProperties[3]["Target"], 2.0f);
    EXPECT_EQ(Sample->stages[5], PRB_NO_PROVIDER);  // slot 4 was not named
    EXPECT_FLOAT_EQ(Sample->volume, 1.0f);  // "Volume" belonged to the ignored slot 9's properties
    // Only the first line and the terminator: every filter goes.
    ASSERT_EQ(SDR_apply_raw_sound_preset(Sample, "P=0x0\n=\n"), 1);
    EXPECT_EQ(Sample->stages[3], PRB_NO_PROVIDER);
    // A text that runs out ends as at a terminating line.
    ASSERT_EQ(SDR_apply_raw_sound_preset(Sample, "P=0x0\nVolume=0.25\n"), 1);
    EXPECT_FLOAT_EQ(Sample->volume, 0.25f);
    // A null sample or a null text is refused with 0.
    EXPECT_EQ(SDR_apply_raw_sound_preset(nullptr, "P=0x0\n=\n"), 0);
    EXPECT_EQ(SDR_apply_raw_sound_preset(Sample, nullptr), 0);
}

TEST_F(PresetApplyTest, EnvironmentPresets) {
    ASSERT_EQ(SDR_apply_raw_environment_preset(Driver, "Room=0x0\nRoom type=4\n=\n"), 1);
    EXPECT_EQ(Driver->roomType, 4);
    EXPECT_FLOAT_EQ(Driver->reverbTime, 1.0f);
    // The dry level is not named here and is expected to stay at 1.0 beside the new wet level of
    // 0.4.
    ASSERT_EQ(SDR_apply_raw_environment_preset(
                  Driver, "Hall=0x0\nReverb time=2.5\nMaster wet volume=0.4\nMaster volume=0.8\n3D speaker falloff power=3\n"
                          "3D Doppler factor=0.5\n3D rolloff factor=2\n=\n"),
              1);
    EXPECT_FLOAT_EQ(Driver->reverbTime, 2.5f);
    EXPECT_FLOAT_EQ(Driver->reverbWet, 0.4f);
    EXPECT_FLOAT_EQ(Driver->reverbDry, 1.0f);
    EXPECT_FLOAT_EQ(Driver->masterVolume, 0.8f);
    EXPECT_FLOAT_EQ(Driver->falloff, 3.0f);
    EXPECT_FLOAT_EQ(Driver->doppler, 0.5f);
    EXPECT_FLOAT_EQ(Driver->rolloff, 2.0f);
    EXPECT_EQ(SDR_apply_raw_environment_preset(nullptr, "Room=0x0\n=\n"), 0);
}

}  // namespace
