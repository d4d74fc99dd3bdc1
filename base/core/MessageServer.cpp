/*
 * Turns message names into numeric ids and delivers messages to listeners by category. An id holds
 * its category in the upper 16 bits and its message number in the lower 16, while listeners are
 * filed under the category alone. SendMessage either calls one target directly or broadcasts
 * through Deliver. These functions take no lock of their own.
 */
#include "base/core/MessageServer.h"

#include <cstring>
#include <vector>

MessageListener::~MessageListener() {
    // Never create the server here: at exit it may already be gone.
    if (MessageServer* server = MessageServer::instance.load()) {
        server->UnregisterListenerEverywhere(this);
    }
}

MessageServer::~MessageServer() { delayedMessages.clear(); }

unsigned int MessageServer::GetMessageId(const char* name) {
    if (name == nullptr) {
        return 0;  // no name, no id
    }
    // Indexing adds a zero entry for a new name, so zero means not yet numbered; a known name gets
    // its earlier id back.
    unsigned int& stored = messages[String(name)];
    if (stored != 0) {
        return stored;
    }
    unsigned int category = 0;
    unsigned int message = 0;
    // The first slash ends the category name. If the next numbers are 3 and 7, a new "Game/Start"
    // becomes (3 << 16) | 7 = 0x30007; "Game/" alone would be 0x30000 and use up no message
    // number. Without a slash the category is 0.
    const char* slash = std::strchr(name, '/');
    if (slash != nullptr) {
        String categoryName;
        categoryName.Assign(name, slash);
        unsigned int& number = categories[categoryName];
        if (number == 0) {
            number = nextCategory++;
        }
        category = number;
        if (slash[1] != '\0') {
            message = nextMessage++;
        }
    } else {
        message = nextMessage++;
    }
    stored = (category << 16) | (message & 0xFFFF);
    return stored;
}

String MessageServer::GetMessageIdName(unsigned int id) const {
    for (const auto& entry : messages) {
        // Id 0 stands for no name, so it is never matched to an entry.
        if (entry.second == id && id != 0) {
            return entry.first;
        }
    }
    return String("<unknown message>");
}

bool MessageServer::IsRegistered(MessageListener* listener, unsigned int category) const {
    auto range = listeners.equal_range(category);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == listener) {
            return true;
        }
    }
    return false;
}

bool MessageServer::RegisterListener(MessageListener* listener, unsigned int id) {
    // The message number is dropped: registering with 0x30007 subscribes to all of category 3, and
    // a second registration there is refused.
    unsigned int category = id >> 16;
    if (listener == nullptr || IsRegistered(listener, category)) {
        return false;
    }
    listeners.emplace(category, listener);  // after equal keys: registration order
    return true;
}

bool MessageServer::UnregisterListener(MessageListener* listener, unsigned int id) {
    auto range = listeners.equal_range(id >> 16);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == listener) {
            listeners.erase(it);
            return true;
        }
    }
    return false;
}

void MessageServer::UnregisterListenerEverywhere(MessageListener* listener) {
    for (auto it = listeners.begin(); it != listeners.end();) {
        // erase returns the following iterator; the erased one must not be advanced.
        it = it->second == listener ? listeners.erase(it) : std::next(it);
    }
}

void MessageServer::Deliver(unsigned int category, unsigned int id, const Variant& value) {
    // A listener may register, unregister or destroy listeners while it
    // handles a message: deliver to a snapshot, skipping those gone meanwhile.
    std::vector<MessageListener*> snapshot;
    auto range = listeners.equal_range(category);
    for (auto it = range.first; it != range.second; ++it) {
        snapshot.push_back(it->second);
    }
    for (MessageListener* listener : snapshot) {
        // Looked up in the live map just before the call. Only pointers are compared, so a
        // listener destroyed meanwhile is not touched; one added during delivery is not in the
        // snapshot and waits for the next message.
        if (IsRegistered(listener, category)) {
            listener->OnMessage(id, value);
        }
    }
}

// A direct send needs no registration and returns the target's answer; a broadcast ignores the
// answers and returns false.
bool MessageServer::SendMessage(MessageListener* target, unsigned int id, const Variant& value) {
    if (target != nullptr) {
        return target->OnMessage(id, value);
    }
    // Category 0 hears broadcasts of every category, and hears them first; a listener registered
    // in both categories is called twice.
    Deliver(0, id, value);
    if ((id >> 16) != 0) {  // category 0's listeners hear each message once
        Deliver(id >> 16, id, value);
    }
    return false;
}
