// The video stand-in: no player, so nothing opens and nobody waits on it.
#include "game/video/VornVideo.h"

#include <gtest/gtest.h>

TEST(VornVideoTest, NothingOpensAndWaitersGoOn) {
    VornVideo::Initialize();
    VornVideo video;
    EXPECT_FALSE(video.Open("[PFP]/VIDEOS/CREDITS_NTSC_SD.VRN", true));
    EXPECT_TRUE(video.IsFinished());
    EXPECT_FALSE(video.IsInErrorState());
    EXPECT_EQ(0, video.GetVideoSize().x);
    EXPECT_EQ(0, video.GetFps());
    video.Update(1.0f / 60.0f);
    VornVideo::MuteAllAudio(true);
}
