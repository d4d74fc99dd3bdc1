/*
 * Tests a message server that turns names into numeric ids and delivers messages to listeners
 * registered per category. An id carries both the category, the part of the name before the slash,
 * and the message; registration looks only at the category. A send with a null target goes to
 * category zero and then to the message's own category, while a send with a target bypasses the
 * registrations. The last two tests use the shared instance to check listeners that are destroyed
 * while registered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/core/MessageServer.h"

namespace {

// Keeps what it was sent. Recorders given the same log append their tags to it, which makes the
// order of delivery between them visible.
struct Recorder : MessageListener {
    explicit Recorder(std::vector<int>* l = nullptr, int n = 0) : log(l), tag(n) {}
    bool OnMessage(unsigned int id, const Variant& value) override {
        received.push_back(id);
        lastValue = value.Get<int>();
        if (log != nullptr) {
            log->push_back(tag);
        }
        return true;
    }
    std::vector<unsigned int> received;
    int lastValue = 0;
    std::vector<int>* log;
    int tag;
};

}  // namespace

TEST(MessageServerTest, IdsAreHandedOutInOrderOfFirstUse) {
    MessageServer server;
    // Bit 31 marks a name with a category, whose number starts at bit 16; bit 15 marks a message,
    // whose number is in the low bits. Both numbers start at 0, so the second name, with category
    // 1 and message 1, gives 0x80018001.
    EXPECT_EQ(0x80008000u, server.GetMessageId("HomeButton/Activate"));
    EXPECT_EQ(0x80018001u, server.GetMessageId("WorkoutState/restart workout"));
    EXPECT_EQ(0x80008000u, server.GetMessageId("HomeButton/Activate"));
    // A name ending in the slash stands for the category alone, so bit 15 stays clear.
    EXPECT_EQ(0x80000000u, server.GetMessageId("HomeButton/"));
    // Without a slash there is no category and bit 31 is clear; the message number 2 shows that
    // messages are counted across categories.
    EXPECT_EQ(0x00008002u, server.GetMessageId("Ping"));
}

TEST(MessageServerTest, NamesOfIds) {
    MessageServer server;
    unsigned int id = server.GetMessageId("HomeButton/Activate");
    EXPECT_STREQ("HomeButton/Activate", server.GetMessageIdName(id).c_str());
    EXPECT_STREQ("<unknown message>", server.GetMessageIdName(0x12345678).c_str());
    EXPECT_STREQ("<unknown message>", server.GetMessageIdName(0).c_str());
}

TEST(MessageServerTest, CategoryZeroHearsAllOthersOnlyTheirCategory) {
    MessageServer server;
    unsigned int activate = server.GetMessageId("HomeButton/Activate");
    unsigned int restart = server.GetMessageId("WorkoutState/restart workout");
    unsigned int ping = server.GetMessageId("Ping");
    Recorder all;
    Recorder home;
    EXPECT_TRUE(server.RegisterListener(&all, 0));
    EXPECT_TRUE(server.RegisterListener(&home, server.GetMessageId("HomeButton/")));

    // False although both recorders return true: a send without a target does not pass on the
    // listeners' answers.
    EXPECT_FALSE(server.SendMessage(nullptr, activate, Variant(5)));
    server.SendMessage(nullptr, restart, Variant(6));
    server.SendMessage(nullptr, ping, Variant(7));
    EXPECT_EQ((std::vector<unsigned int>{activate, restart, ping}), all.received);
    EXPECT_EQ((std::vector<unsigned int>{activate}), home.received);
    EXPECT_EQ(5, home.lastValue);

    server.UnregisterListener(&all, 0);
    // Registered with the category's id but removed with a message's id; both name the same
    // category.
    server.UnregisterListener(&home, activate);
}

TEST(MessageServerTest, CategoryZeroFirstThenRegistrationOrder) {
    MessageServer server;
    unsigned int id = server.GetMessageId("A/x");
    std::vector<int> order;
    Recorder second(&order, 2);
    Recorder third(&order, 3);
    Recorder first(&order, 1);
    server.RegisterListener(&second, id);
    server.RegisterListener(&third, id);
    // Registered last, yet served first, because category zero goes before the message's own
    // category.
    server.RegisterListener(&first, 0);
    server.SendMessage(nullptr, id, Variant());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
    server.UnregisterListener(&second, id);
    server.UnregisterListener(&third, id);
    server.UnregisterListener(&first, 0);
}

TEST(MessageServerTest, TargetedMessageReachesOnlyTheTarget) {
    MessageServer server;
    unsigned int id = server.GetMessageId("A/x");
    Recorder listener;
    Recorder target;
    server.RegisterListener(&listener, 0);
    // The target is not registered at all, and the category-zero listener must hear nothing.
    EXPECT_TRUE(server.SendMessage(&target, id, Variant(1)));
    EXPECT_EQ(1u, target.received.size());
    EXPECT_TRUE(listener.received.empty());
    server.UnregisterListener(&listener, 0);
}

TEST(MessageServerTest, DoubleRegistrationAndUnregistration) {
    MessageServer server;
    unsigned int a = server.GetMessageId("A/x");
    unsigned int a2 = server.GetMessageId("A/y");
    Recorder listener;
    EXPECT_TRUE(server.RegisterListener(&listener, a));
    // A/x and A/y share category A, so this is a second registration of the same listener and is
    // refused. One removal through either id therefore undoes it, and a further one returns false.
    EXPECT_FALSE(server.RegisterListener(&listener, a2));
    EXPECT_TRUE(server.UnregisterListener(&listener, a2));
    EXPECT_FALSE(server.UnregisterListener(&listener, a));
}

TEST(MessageServerTest, DestroyedListenerIsRemovedFromEveryCategory) {
    MessageServer* server = MessageServer::Instance();
    unsigned int id = server->GetMessageId("Dangling/test");
    Recorder survivor;
    {
        // Registered in two categories and destroyed at the end of this block without
        // unregistering; its destruction has to clear both entries.
        auto doomed = std::make_unique<Recorder>();
        server->RegisterListener(doomed.get(), 0);
        server->RegisterListener(doomed.get(), id);
    }
    server->RegisterListener(&survivor, id);
    server->SendMessage(nullptr, id, Variant(1));  // must not reach the dead listener
    EXPECT_EQ(1u, survivor.received.size());
    server->UnregisterListener(&survivor, id);
}

TEST(MessageServerTest, ListenerMayUnregisterAnotherDuringDelivery) {
    MessageServer* server = MessageServer::Instance();
    unsigned int id = server->GetMessageId("Dangling/chain");
    struct Killer : MessageListener {
        std::unique_ptr<Recorder> victim;
        bool OnMessage(unsigned int, const Variant&) override {
            // Destroys a listener that is next in the list being delivered, so the server must
            // notice the removal in mid-loop or it would call a deleted object.
            victim.reset();
            return true;
        }
    };
    Killer killer;
    killer.victim = std::make_unique<Recorder>();
    // Must be registered before the victim, since delivery follows registration order and the
    // victim has to be still waiting when it dies.
    server->RegisterListener(&killer, id);
    server->RegisterListener(killer.victim.get(), id);
    server->SendMessage(nullptr, id, Variant());
    EXPECT_EQ(nullptr, killer.victim);
    server->UnregisterListener(&killer, id);
}
