/*
 * Both getters hold the mutex while copying, so callers get values and no references to guarded
 * members.
 */
#include "profile/NewsManager.h"

bool NewsManager::GetReceivedNews() const {
    lock.Lock();
    const bool received = receivedNews;
    lock.Unlock();
    return received;
}

void NewsManager::GetMessages(std::vector<Message>& messages) const {
    lock.Lock();
    messages = messageList;
    lock.Unlock();
}
