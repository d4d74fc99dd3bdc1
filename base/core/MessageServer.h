#pragma once
// Synchronous message bus. Messages are named "Category/Message" and turned
// into 32-bit ids on first use: bits 16..31 the category number, bits 0..15
// the message number (both handed out from 0x8000 in order of first use; the
// message counter is shared by all categories). "Category/" names the
// category itself (message number 0); a name without a slash is in category 0.
// Listeners registered under category 0 hear every message.
#include <list>
#include <map>

#include "base/core/MessageListener.h"
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/core/Variant.h"

class MessageServer : public Singleton<MessageServer, 4> {
public:
    struct DelayedMessage {
        MessageListener* target;
        unsigned int id;
        Variant value;
    };

    MessageServer() = default;
    ~MessageServer() override;

    unsigned int GetMessageId(const char* name);
    // "<unknown message>" for an id never given out.
    String GetMessageIdName(unsigned int id) const;

    // Registers under the category of id (id >> 16); false when already there.
    bool RegisterListener(MessageListener* listener, unsigned int id);
    // True when listener was registered under the category of id.
    bool UnregisterListener(MessageListener* listener, unsigned int id);
    // Removes listener from every category.
    void UnregisterListenerEverywhere(MessageListener* listener);

    // With a target: only the target hears it and its result is returned.
    // Without: category 0's listeners, then those of id's category; false.
    bool SendMessage(MessageListener* target, unsigned int id, const Variant& value);

private:
    static constexpr unsigned int kFirstNumber = 0x8000;

    bool IsRegistered(MessageListener* listener, unsigned int category) const;
    void Deliver(unsigned int category, unsigned int id, const Variant& value);

    std::map<String, unsigned int> categories;
    unsigned int nextCategory = kFirstNumber;
    std::map<String, unsigned int> messages;
    unsigned int nextMessage = kFirstNumber;
    std::multimap<unsigned int, MessageListener*> listeners;
    std::list<DelayedMessage> delayedMessages;
};
