// vrn dump's frame colours: a picture named by many index entries is
// decoded once (a 65 KB video of 6,000 entries naming one large picture
// decoded it 6,000 times), and each entry still gets its picture's colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/halctool/VrnFrameColours.h"

namespace {

// Grey planes of the picture's first byte: Cb = Cr = 128 is grey.
int gDecodes = 0;
bool GreyOfFirstByte(const u8* jpeg, u32, u32 width, u32 height, u8* y, u8* cb, u8* cr, u32) {
    ++gDecodes;
    for (u32 p = 0; p < width * height; ++p) {
        y[p] = jpeg[0];
        cb[p] = cr[p] = 128;
    }
    return jpeg[0] != 0;  // a picture starting with 0 is damaged
}

TEST(VrnFrameColoursTest, EachPictureIsDecodedOnceForAllEntriesNamingIt) {
    const std::vector<u8> file = {0x20, 0x21, 0x22, 0x23, 0x80, 0x81, 0x82, 0x00};
    VornContainer video;
    video.width = 4;
    video.height = 2;
    // {offset, size}: 4..7 three times, then the same offset cut shorter
    // (another picture), and the one at 0 between them.
    video.index = {{4, 3}, {4, 3}, {0, 4}, {4, 3}, {4, 2}, {0, 4}};
    video.frames = u32(video.index.size());
    gDecodes = 0;
    VrnFrameColours colours(video, file.data(), &GreyOfFirstByte);
    const char* want[] = {"808080", "808080", "202020", "808080", "808080", "202020"};
    for (u32 i = 0; i < video.frames; ++i) {
        std::string colour;
        ASSERT_TRUE(colours.Colour(i, colour)) << i;
        EXPECT_EQ(want[i], colour) << i;
    }
    EXPECT_EQ(3, gDecodes);

    // A damaged picture is refused each time it is asked for, never cached.
    video.index = {{7, 1}, {7, 1}};
    video.frames = 2;
    gDecodes = 0;
    VrnFrameColours damaged(video, file.data(), &GreyOfFirstByte);
    std::string colour;
    EXPECT_FALSE(damaged.Colour(0, colour));
    EXPECT_FALSE(damaged.Colour(1, colour));
}

}  // namespace
