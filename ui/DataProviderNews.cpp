/*
 * Builds one object whose flat message array holds either translation keys or finished text,
 * depending on whether news has been received. The shorter Request overloads forward with an empty
 * parameter array to the last one, which reads the news manager and, for news, the loaded
 * language.
 */
#include "ui/DataProviderNews.h"

#include <vector>

#include "profile/NewsManager.h"
#include "ui/DataProviderIO.h"
#include "workout/data/LocaInfo.h"
#include "workout/loca/LocaDB.h"

const char* const DataProviderNews::kOverlayKey = "OverlayInfo_dataserver_not_connected_desc";

std::int32_t DataProviderNews::GetLength() { return -1; }

vesk::DataProvider::DataResult DataProviderNews::Request(unsigned long index) {
    return Request(index, 0, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderNews::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderNews::Request(unsigned long index, unsigned long count,
                                                         const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::Player* player = GetPlayer();
    const bool suppressed = DataProviderIO::ReadBool(params, 0);
    const NewsManager* news = NewsManager::Instance();
    const bool received = news->GetReceivedNews();
    vesk::ASArray messages(player);
    // IsNews below still reports received when the messages are suppressed, so an empty array does
    // not by itself mean that there is no news.
    if (!suppressed && !received) {
        // Teaser keys the movie translates, each followed by the overlay key.
        for (int k = 1; k <= kTeaserCount; ++k) {
            // The number is padded to two digits: k = 1 gives TeaserSentences_teaser_01 and k = 45
            // gives TeaserSentences_teaser_45, so with the overlay keys the array has 90 entries.
            DataProviderIO::PushString(messages, String::Create("TeaserSentences_teaser_%02d", k));
            DataProviderIO::PushString(messages, String(kOverlayKey));
        }
    } else if (!suppressed) {
        std::vector<NewsManager::Message> list;
        news->GetMessages(list);
        const CData::LocaInfo* loca = LocaDB::Instance()->GetLocaInfo();
        // Copied: a panel may ask on the streamer thread while a language loads.
        String overlay;
        const bool hasOverlay = loca != nullptr && loca->CopyTranslationFromKey(String(kOverlayKey), overlay);
        for (const NewsManager::Message& message : list) {
            DataProviderIO::PushString(messages, message.text);
            // Without a language or a translation the overlay is left out, and the news texts then
            // stand next to each other instead of alternating with it.
            if (hasOverlay) DataProviderIO::PushString(messages, overlay);
        }
    }
    vesk::ASObject object(player);
    DataProviderIO::SetBool(object, "IsNews", received);
    object.SetVariable("Messages", messages);
    vesk::ASArray data(player);
    data.Push(object);
    return DataProviderIO::Data(data);
}
