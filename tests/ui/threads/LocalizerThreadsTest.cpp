// A panel loading on the streamer thread localises its texts while another
// thread loads a language's texts into the same database: the database's
// loads exclude lookups, lookups share it. On real threads, also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <rapidxml.hpp>

#include "ui/CVeskLocalizer.h"
#include "ui/WString.h"
#include "workout/data/LocaInfo.h"

namespace {

void LoadInto(CData::LocaInfo& loca, std::string text) {
    rapidxml::xml_document<char> document;
    document.parse<0>(text.data());
    loca.Load(document.first_node());
}

TEST(LocalizerThreadsTest, TextsAreLookedUpWhileAnotherLanguageLoads) {
    CData::LocaInfo loca;
    std::string global =
        "<loca><languages><l name=\"English\" master=\"true\"/><l name=\"German\"/></languages><sections>"
        "<s name=\"menu\">";
    for (int i = 0; i < 50; ++i) {
        global += "<line id=\"" + std::to_string(i + 1) + "\" name=\"t" + std::to_string(i) + "\" text=\"English " +
                  std::to_string(i) + "\"/>";
    }
    global += "</s></sections></loca>";
    LoadInto(loca, global);

    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread streamer([&] {
        CVesk::CVeskLocalizer localizer(&loca);
        while (!done.load()) {
            for (int i = 0; i < 50; ++i) {
                const std::string key = "menut" + std::to_string(i);
                const std::u16string id(key.begin(), key.end());
                CVesk::WString out(u"");
                if (localizer.Localize(id.c_str(), 0, nullptr, out) != 0) ++strange;
            }
        }
    });
    // The German file, loaded more than once: its translations replace the
    // texts, its own lines grow the tables.
    for (int round = 0; round < 40; ++round) {
        std::string german = "<loca><translations>";
        for (int i = 0; i < 50; ++i) {
            german += "<t id=\"" + std::to_string(i + 1) + "\" text=\"Deutsch " + std::to_string(i) + " " +
                      std::to_string(round) + "\"/>";
        }
        german += "</translations><sections><s name=\"de" + std::to_string(round) + "\">";
        for (int i = 0; i < 40; ++i) {
            german += "<line id=\"" + std::to_string(1000 + round * 40 + i) + "\" name=\"n" + std::to_string(i) +
                      "\" text=\"Nur deutsch\"/>";
        }
        german += "</s></sections></loca>";
        loca.SetLanguageToUse("German");
        LoadInto(loca, german);
    }
    done = true;
    streamer.join();
    EXPECT_EQ(0, strange.load());
    EXPECT_STREQ("German", loca.GetUsedLanguage().c_str());
    const String* text = loca.TryGetTranslationFromKey(String("menut12"));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("Deutsch 12 39", text->c_str());
}

}  // namespace
