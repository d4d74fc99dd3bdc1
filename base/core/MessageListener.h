#pragma once
// Receiver of MessageServer messages. A listener that is destroyed while
// still registered is removed from every category, so the server never calls
// a dead listener.
class Variant;

class MessageListener {
public:
    MessageListener() = default;
    MessageListener(const MessageListener&) = delete;
    MessageListener& operator=(const MessageListener&) = delete;
    virtual ~MessageListener();

    virtual bool OnMessage(unsigned int id, const Variant& value) = 0;
};
