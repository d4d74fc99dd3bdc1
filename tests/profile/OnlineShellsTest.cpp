// The online services answer constantly: no news, nothing to abort.
#include <gtest/gtest.h>

#include <vector>

#include "profile/Services.h"

// Calls the news, trophy and HTTP services in start-up, use and exit order and pins their fixed
// answers; the instance pointers must still be set after Exit.
TEST(OnlineShellsTest, NewsScreenAlwaysFindsNoNews) {
    NewsManager::Initialize();
    const NewsManager* news = NewsManager::Instance();
    EXPECT_FALSE(news->GetReceivedNews());
    // Two entries go in, so an empty vector afterwards proves that GetMessages clears its
    // argument.
    std::vector<NewsManager::Message> messages(2);
    messages[0].text = "stale";
    news->GetMessages(messages);
    EXPECT_TRUE(messages.empty());
}

TEST(OnlineShellsTest, StartUpAndExitCallsAnswer) {
    Trophies::Install();
    Trophies::Instance()->UnlockTrophy(Trophies::TROPHY_FIVE_GOALS);
    Trophies::Exit();
    HTTPManager::Init();
    EXPECT_EQ(0, HTTPManager::Instance()->AbortRequest(17));
    HTTPManager::Exit();
    EXPECT_NE(nullptr, Trophies::instance.load());
    EXPECT_NE(nullptr, HTTPManager::instance.load());
}
