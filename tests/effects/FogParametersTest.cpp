// The shared fog parameters: one object, its defaults, and the fog type of
// each stored mode.
#include <gtest/gtest.h>

#include <string>

#include "base/files/MemoryFile.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "effects/FogParameters.h"

namespace {

TEST(FogParametersTest, OneSharedObjectBetweenCreateAndDestroy) {
    // The second round shows that destroying leaves nothing behind: Get has to be null again at
    // the top, and create has to work once more.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(nullptr, FogParameters::Get());
        FogParameters* fog = FogParameters::CreateFogParameters();
        ASSERT_NE(nullptr, fog);
        // Creating twice hands back the same object and adds no second claim on it, because the
        // single destroy below is enough to make Get return null.
        EXPECT_EQ(fog, FogParameters::CreateFogParameters());
        EXPECT_EQ(fog, FogParameters::Get());
        EXPECT_STREQ("FogParameters", fog->GetName().c_str());
        FogParameters::DestroyFogParameters();
        EXPECT_EQ(nullptr, FogParameters::Get());
        FogParameters::DestroyFogParameters();  // again: nothing to do
    }
}

TEST(FogParametersTest, DefaultsAreExponentialWhiteFogSwitchedOff) {
    FogParameters* fog = FogParameters::CreateFogParameters();
    EXPECT_FALSE(fog->enabled);
    // The stored mode and the fog type are different numbers: the default mode 1 comes back from
    // GetFogMode as 4.
    EXPECT_EQ(1, fog->mode);
    EXPECT_EQ(4, fog->GetFogMode());
    EXPECT_EQ(Color(1.0f, 1.0f, 1.0f, 1.0f), fog->color);
    EXPECT_EQ(0.0f, fog->start);
    EXPECT_EQ(0.0f, fog->end);
    FogParameters::DestroyFogParameters();
}

// The stored mode is a number: read from the level's text, then mapped.
TEST(FogParametersTest, StoredModeToFogType) {
    struct row {
        const char* Stored;
        int Mode;
        int Type;
    };
    // Modes 0, 1 and 2 map to the types 2, 4 and 5. Numbers outside that range, here 3 and -1,
    // stay in mode as read but give type 0.
    const row rows[] = {{"0", 0, 2}, {"1", 1, 4}, {"2", 2, 5}, {"3", 3, 0}, {"-1", -1, 0}};
    for (const row& r : rows) {
        // Each row starts from a new object, so a mode read for the previous row can't pass for
        // this one.
        FogParameters* fog = FogParameters::CreateFogParameters();
        std::string text = std::string("<Root><Section id=\"S\"><V id=\"Fog mode\" val=\"") + r.Stored +
                           "\"/></Section></Root>";
        // The file works on the string's own buffer, which the string goes on owning, so text must
        // outlive both file and reader.
        MemoryFile file(reinterpret_cast<unsigned char*>(text.data()), u32(text.size()), false);
        XmlSerializerToObject reader(&file);
        ASSERT_TRUE(reader.IsValid());
        reader.SectionBegin("S");
        fog->Serialize(&reader);
        reader.SectionEnd();
        EXPECT_EQ(r.Mode, fog->mode) << r.Stored;
        EXPECT_EQ(r.Type, fog->GetFogMode()) << r.Stored;
        FogParameters::DestroyFogParameters();
    }
}

}  // namespace
