#pragma once
// The news service: present for the news screen, which always finds no news.
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/threads/Mutex.h"

class NewsManager : public Singleton<NewsManager, 4> {
public:
    struct Message {
        String text;  // what the news screen shows
    };

    static void Initialize() { Instance(); }
    bool GetReceivedNews() const;
    // Replaces messages with a copy of the (always empty) list.
    void GetMessages(std::vector<Message>& messages) const;

private:
    bool receivedNews = false;
    std::vector<Message> messageList;
    mutable Mutex lock;  // guards the two above
};
