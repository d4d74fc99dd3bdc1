/*
 * Checks how InputController orders, asks, replaces and deletes the mappers registered with it.
 * Fake mappers write their calls to a log or count their deletions, so the tests can see which
 * mapper was reached, in what order, and who owns it. The controller is a singleton that every
 * test starts afresh. Unregistering deletes a mapper, while destroying the controller does not, so
 * each test has to unregister or delete what it allocated. The last tests cover the name and id
 * table and a mapper list that changes during an update.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/input/InputController.h"

namespace {

// Serves a fixed set of ids with fixed values and logs its calls.
class FakeMapper : public InputMapper {
public:
    // Both pointers may be null and are only borrowed: the log and the counter must outlive the
    // mapper that writes to them.
    FakeMapper(std::string name_, std::vector<std::string>* log_, int* deletions_ = nullptr)
        : name(std::move(name_)), log(log_), deletions(deletions_) {}
    // Counting in the destructor lets a test tell a mapper the controller deleted from one it
    // merely let go.
    ~FakeMapper() override {
        if (deletions != nullptr) {
            ++*deletions;
        }
    }
    float ReadInput(unsigned id, int, int) override {
        if (log != nullptr) {
            log->push_back("read " + name);
        }
        // The first pair with a matching id wins. A stored value of NOT_HANDLED goes out
        // unchanged, so the caller can't tell it from an id that is missing here.
        for (auto& [servedId, value] : served) {
            if (servedId == id) {
                return value;
            }
        }
        return NOT_HANDLED;
    }
    void Update(float) override {
        if (log != nullptr) {
            log->push_back("update " + name);
        }
    }

    std::string name;
    std::vector<std::string>* log;
    int* deletions;
    std::vector<std::pair<unsigned, float>> served;
};

// Drops the singleton before and after each test, so Instance() hands out a controller with no
// mappers or names left from an earlier test. AtExit deletes no mappers, which is why the tests
// unregister theirs themselves.
class InputControllerTest : public ::testing::Test {
protected:
    void SetUp() override { InputController::AtExit(); }
    void TearDown() override { InputController::AtExit(); }
    InputController& controller() { return *InputController::Instance(); }
};

TEST_F(InputControllerTest, EqualPrioritiesAskedInNameOrderHigherPriorityFirst) {
    std::vector<std::string> log;
    // Registered out of name order on purpose.
    for (const char* name : {"halcyrum", "default", "game"}) {
        controller().RegisterInputMapper(name, new FakeMapper(name, &log));
    }
    // No fake has any served ids, so each one answers NOT_HANDLED and the controller goes on to
    // the next. That is what makes the whole order show up in the log.
    controller().ReadInput(0x1234, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"read default", "read game", "read halcyrum"}), log);

    auto* urgent = new FakeMapper("zzz", &log);
    // 200 lies above and 5 below the priority a mapper starts with. Both names would sort to the
    // opposite end, so the expected order proves that priority is compared before the name.
    urgent->priority = 200;
    controller().RegisterInputMapper("zzz", urgent);
    auto* late = new FakeMapper("aaa", &log);
    late->priority = 5;
    controller().RegisterInputMapper("aaa", late);
    log.clear();
    controller().Update(0.016f);
    EXPECT_EQ((std::vector<std::string>{"update zzz", "update default", "update game", "update halcyrum",
                                        "update aaa"}),
              log);
    // Unregistering is what frees the five mappers; leaving it to TearDown would leak them.
    for (const char* name : {"halcyrum", "default", "game", "zzz", "aaa"}) {
        controller().UnregisterInputMapper(name);
    }
}

TEST_F(InputControllerTest, FirstServingMapperWinsAndDisabledOneHidesTheRest) {
    auto* first = new FakeMapper("a", nullptr);
    first->served = {{1, 0.5f}};
    auto* second = new FakeMapper("b", nullptr);
    // Id 1 is served by both mappers with different values, so the result tells which one
    // answered: 0.5 means "a", 0.75 would mean "b".
    second->served = {{1, 0.75f}, {2, 3.0f}, {3, InputMapper::NOT_HANDLED}};
    controller().RegisterInputMapper("a", first);
    controller().RegisterInputMapper("b", second);

    struct Case {
        unsigned id;
        bool aEnabled;
        bool bEnabled;
        float expect;
        bool live;  // the answer comes from an enabled mapper
    };
    const Case cases[] = {
        {1, true, true, 0.5f, true},    // first answer wins
        {1, false, true, 0.0f, false},  // disabled mapper serving the id answers 0
        {2, false, true, 3.0f, true},   // a disabled mapper that does not serve the id is skipped
        {2, true, false, 0.0f, false},
        {3, true, true, 0.0f, false},   // NOT_HANDLED as a value means "not served"
        {99, true, true, 0.0f, false},  // nobody serves it
    };
    for (const Case& c : cases) {
        // Both switches are set again for each row, so no row depends on the one before it.
        controller().SetEnabled("a", c.aEnabled);
        controller().SetEnabled("b", c.bEnabled);
        EXPECT_FLOAT_EQ(c.expect, controller().ReadInput(c.id, 0, 0)) << "id " << c.id;
        // A plain 0 from ReadInput is ambiguous, as it can be a real value, a disabled mapper or
        // an unserved id. IsInputEnabled tells these apart: for id 1 with "a" disabled it is false
        // although "b" is enabled and serves the id.
        EXPECT_EQ(c.live, controller().IsInputEnabled(c.id, 0, 0)) << "id " << c.id;
    }
    // The last row left both mappers enabled, so the two false answers below come from this call
    // without a name, which acts on all mappers at once.
    controller().SetEnabled(false);
    EXPECT_FALSE(controller().IsInputMapperEnabled("a"));
    EXPECT_FALSE(controller().IsInputMapperEnabled("b"));
    controller().SetEnabled(true);
    EXPECT_TRUE(controller().IsInputMapperEnabled("a"));
    EXPECT_FALSE(controller().IsInputMapperEnabled("nobody"));
    controller().SetEnabled("nobody", true);  // ignored
    controller().UnregisterInputMapper("a");
    controller().UnregisterInputMapper("b");
}

TEST_F(InputControllerTest, ReplacingKeepsOldMapperUnregisterDeletes) {
    int deletions = 0;
    auto* old = new FakeMapper("old", nullptr, &deletions);
    auto* replacement = new FakeMapper("new", nullptr, &deletions);
    controller().RegisterInputMapper("game", old);
    // Registering under a taken name swaps the pointer and leaves one entry. From here on the test
    // owns the old mapper and has to delete it.
    controller().RegisterInputMapper("game", replacement);
    EXPECT_EQ(0, deletions) << "the replaced mapper belongs to its owner";
    EXPECT_EQ(replacement, controller().FindInputMapper("game"));
    EXPECT_EQ(1u, controller().GetLookup().size());
    controller().UnregisterInputMapper("game");
    EXPECT_EQ(1, deletions);
    EXPECT_EQ(nullptr, controller().FindInputMapper("game"));
    EXPECT_TRUE(controller().GetLookup().empty());
    controller().UnregisterInputMapper("game");  // unknown now: nothing happens
    EXPECT_EQ(1, deletions);
    delete old;

    auto* kept = new FakeMapper("kept", nullptr, &deletions);
    controller().RegisterInputMapper("kept", kept);
    InputController::AtExit();  // destroying the controller deletes no mapper
    // The count stood at 1 after unregistering and became 2 with the manual delete of the old
    // mapper. Had AtExit deleted the kept one too, this would read 3 and the delete below would
    // free it twice.
    EXPECT_EQ(2, deletions);
    delete kept;
    EXPECT_EQ(3, deletions);
}

TEST_F(InputControllerTest, NamesGroupsAndUnknownIds) {
    controller().SetInputId("gamepad/button a", 0x40034109);
    controller().SetInputId("gamepad/alias a", 0x40034109);
    controller().SetInputId("noslash", 0x77770001);
    unsigned group = 0;
    ASSERT_TRUE(controller().FindGroupId("gamepad", group));
    // The group is the upper 16 bits of the id, 0x40034109 >> 16 = 0x4003, filed under the part of
    // the name before the slash.
    EXPECT_EQ(0x4003u, group);
    EXPECT_FALSE(controller().FindGroupId("noslash", group)) << "a name without '/' names no group";
    // First name in name order.
    EXPECT_STREQ("gamepad/alias a", controller().GetInputName(0x40034109));
    EXPECT_STREQ("noslash", controller().GetInputName(0x77770001));
    EXPECT_STREQ("unknown", controller().GetInputName(0x12345678));
    controller().SetInputId("noslash", 0x77770002);  // overwritten
    // A name holds one id. Moving "noslash" to 0x77770002 leaves 0x77770001 without a name, so
    // looking it up falls back to "unknown".
    EXPECT_STREQ("unknown", controller().GetInputName(0x77770001));
    controller().SetInputId(nullptr, 1);  // ignored
}

// A mapper that unregisters another one while it is updated.
class Unregisterer : public InputMapper {
public:
    float ReadInput(unsigned, int, int) override { return NOT_HANDLED; }
    void Update(float) override { InputController::Instance()->UnregisterInputMapper("victim"); }
};

TEST_F(InputControllerTest, UpdateSurvivesMappersChangingTheList) {
    std::vector<std::string> log;
    auto* unregisterer = new Unregisterer();
    // Priority 200 makes this mapper run before the victim, so the removal happens while the
    // victim is still waiting for its turn. Unregistering deletes the victim at once, so the
    // update loop must not go on using a pointer it fetched earlier.
    unregisterer->priority = 200;
    controller().RegisterInputMapper("first", unregisterer);
    controller().RegisterInputMapper("victim", new FakeMapper("victim", &log));
    controller().Update(0.016f);
    EXPECT_TRUE(log.empty()) << "a mapper removed during Update is not updated";
    EXPECT_EQ(nullptr, controller().FindInputMapper("victim"));
    controller().UnregisterInputMapper("first");
}

}  // namespace
