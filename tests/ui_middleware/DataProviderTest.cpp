// A movie's "DataProvider" objects on a game provider that logs its calls:
// construction, the argument tables of every method, the answers' shape,
// toString and valueOf, one hand-back at unload, and the player refusing to
// unload or load from inside a provider call.
#include <cmath>
#include <string>
#include <vector>

#include "tests/ui_middleware/PlayerFixture.h"
#include "ui_middleware/DataProviderPrivate.h"
#include "ui_middleware/NativeObject.h"

namespace {

using vesk::ASArray;
using vesk::ASObject;
using vesk::ASValue;
using vesk::DataProvider;
using vesk_test::Bytes;
using vesk_test::RecordingPlayer;
using vesk_test::TestMovie;

// Answers count records {n: index} from the start asked, up to its length.
class LogProvider : public DataProvider {
public:
    // The provider keeps the caller's log by reference, so that log must outlive the provider. The
    // fixture owns it, and a fixture is destroyed after the players that are local to a test body.
    LogProvider(std::vector<std::string>& log, Status status, std::int32_t length)
        : m_log(log), m_status(status), m_length(length) {}
    std::int32_t GetLength() override {
        m_log.push_back("GetLength");
        return m_length;
    }
    // The single-index form logs without a comma, so the log tells which overload the script's
    // call was routed to.
    DataResult Request(unsigned long index) override {
        m_log.push_back("Request(" + std::to_string(index) + ")");
        return Records(index, 1);
    }
    DataResult Request(unsigned long start, unsigned long count) override {
        m_log.push_back("Request(" + std::to_string(start) + "," + std::to_string(count) + ")");
        return Records(start, count);
    }
    // Only the number of extra arguments is logged, in brackets: request(0, 10, [1, 2]) leaves
    // "Request(0,10,[2])".
    DataResult Request(unsigned long start, unsigned long count, const ASArray& arguments) override {
        unsigned long n = 0;
        arguments.GetLength(n);
        m_log.push_back("Request(" + std::to_string(start) + "," + std::to_string(count) + ",[" +
                        std::to_string(n) + "])");
        return Records(start, count);
    }
    // With m_changes off the call goes on to the base class, with a fresh object in place of the
    // script's, and logs nothing. With it on, the answer is 7, which can't be mistaken for the -1
    // of a failure.
    std::int32_t InsertAt(unsigned long index, const ASObject&) override {
        if (!m_changes) return DataProvider::InsertAt(index, ASObject(GetPlayer()));
        m_log.push_back("InsertAt(" + std::to_string(index) + ")");
        return 7;
    }
    // Public so that Serve can set it on the finished provider. It must be set before the script
    // calls insertAt.
    bool m_changes = false;

private:
    DataResult Records(unsigned long start, unsigned long count) {
        ASArray records(GetPlayer());
        // Two bounds end the run: the count asked for and the provider's length. With length 3, a
        // start of 2 and a count of 5 give the single record 2, and a start at or past 3 gives an
        // empty array. The length is compared as unsigned, so it has to be zero or more.
        for (unsigned long i = start; i < start + count && i < unsigned(m_length); ++i) {
            ASObject record(GetPlayer());
            ASValue n(GetPlayer());
            // A record carries its absolute index and not its place in the answer, so the script
            // can see which record it was given.
            n.Set(double(i));
            record.SetVariable("n", n);
            records.Push(record);
        }
        // The status goes out as the test gave it, even outside the enumeration, which lets a test
        // see what the layer above makes of it.
        return DataResult(m_status, records);
    }
    std::vector<std::string>& m_log;
    Status m_status;
    std::int32_t m_length;
};

// The factory callback and the providers it makes write to the same two lists: names collects what
// the factory was asked for, log what the providers were asked. A call refused before it reaches
// either one leaves no entry.
class DataProviderTest : public vesk_test::PlayerTest {
protected:
    // Serves "list" (and logs the names asked for).
    void Serve(DataProvider::Status status = DataProvider::kData, std::int32_t length = 3, bool changes = false) {
        // The parameters are copied into the callback because it runs while the movie loads, after
        // Serve has returned. The lists are reached through this. A name other than "list" is
        // still noted before it gets null.
        factory.makeProvider = [=, this](vesk::Player*, const char16_t* name) -> DataProvider* {
            names.push_back(name);
            if (std::u16string(name) != u"list") return nullptr;
            auto* made = new LogProvider(log, status, length);
            made->m_changes = changes;
            return made;
        };
    }
    // One frame with one script. The tests read traces and logs straight after Load, so they count
    // on that frame having run by then.
    Bytes Movie(const std::string& script) {
        return TestMovie(100, 100).Tag(12, vesk_test::Script(script)).ShowFrame().Finish();
    }
    std::vector<std::string> log;
    std::vector<std::u16string> names;
};

// A constructor call that fails still leaves an object, but one without methods, hence the
// "undefined" for a and c. The names list shows that a missing argument, a number and a surplus
// argument are all turned down before the factory is asked.
TEST_F(DataProviderTest, ConstructionNeedsOneStringTheFactoryServes) {
    Serve();
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Movie("var a = new vesk.utils.DataProvider();"
                                 "var b = new vesk.utils.DataProvider(5);"
                                 "var c = new vesk.utils.DataProvider(\"other\");"
                                 "var d = new vesk.utils.DataProvider(\"list\", 1);"
                                 "trace(typeof a.request + \" \" + typeof c.request);"
                                 "var e = new vesk.utils.DataProvider(\"list\");"
                                 "trace(typeof e.request + \" \" + e.toString() + \" \" + (e.valueOf() == e));")),
              0);
    // Only "other" and "list" reach the factory; "other" gets nothing.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"other", u"list"}));
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"undefined undefined", "function [object DataProvider] true"}));
    // The provider is still held after the script has ended. The count goes from 0 to 1 only
    // across the unload, so it is handed back exactly once.
    EXPECT_EQ(factory.providersDeleted, 0);
    EXPECT_EQ(player.UnloadMovie(), 0);
    EXPECT_EQ(factory.providersDeleted, 1);
}

// Twelve calls are made but only seven reach the provider. Those turned down for a missing,
// surplus or wrongly typed argument trace "0 0" and leave no log entry.
TEST_F(DataProviderTest, RequestArgumentsBecomeUnsignedAndWrongOnesAnswerNoData) {
    Serve();
    RecordingPlayer player;
    // Each line: status, then the number of records.
    ASSERT_EQ(Load(player, Movie("var p = new vesk.utils.DataProvider(\"list\");"
                                 "function show(r) { trace(r.status + \" \" + r.data.length); }"
                                 "show(p.request());"
                                 "show(p.request(0));"
                                 "show(p.request(2, 5));"
                                 "show(p.request(0, 10, [1, 2]));"
                                 "show(p.request(0, 10, 7));"
                                 "show(p.request(-3));"
                                 "show(p.request(1.9));"
                                 "show(p.request(0 / 0));"
                                 "show(p.request(4294967296, 4294967295.5));"
                                 "show(p.request(\"1\"));"
                                 "show(p.request(0, \"2\"));"
                                 "show(p.request(0, 1, [], 4));")),
              0);
    // "2 0" and "0 0" are different answers. The first comes from a provider that was called and
    // had no record at 4294967295, the second from a call that never got that far. Strings are not
    // converted, so "1" is refused where 1.9 becomes 1.
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"0 0", "2 1", "2 1", "2 3", "0 0", "2 1", "2 1", "2 1", "2 0",
                                                      "0 0", "0 0", "0 0"}));
    // The numbers here are already converted: -3 and 0 / 0 both arrive as 0, 1.9 as 1, and
    // 4294967296 is held at 4294967295 instead of wrapping round to 0.
    EXPECT_EQ(log, (std::vector<std::string>{"Request(0)", "Request(2,5)", "Request(0,10,[2])", "Request(0)",
                                             "Request(1)", "Request(0)", "Request(4294967295,4294967295)"}));
}

TEST_F(DataProviderTest, StatusOutsideTheEnumerationReachesTheMovieAsZero) {
    // Only the status is replaced: 7 becomes 0, while both records still arrive, and the second
    // one carries index 1.
    Serve(DataProvider::Status(7));
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Movie("var p = new vesk.utils.DataProvider(\"list\");"
                                 "var r = p.request(0, 2); trace(r.status + \" \" + r.data.length + \" \" + r.data[1].n);")),
              0);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"0 2 1"}));
}

// insertAt with one argument gives undefined, but with two arguments of a wrong type it gives -1.
// The well-formed insertAt and replace calls give -1 as well, because this provider has changes
// turned off and doesn't override replace. remove gives false for no argument, a string and a
// number alike.
TEST_F(DataProviderTest, LengthChangesAndRemoveAnswerTheirFixedFailures) {
    Serve(DataProvider::kData, 3, false);
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Movie("var p = new vesk.utils.DataProvider(\"list\");"
                                 "trace(p.getLength()); trace(p.getLength(1));"
                                 "trace(p.insertAt(0)); trace(p.insertAt(\"a\", {})); trace(p.insertAt(0, [1]));"
                                 "trace(p.insertAt(0, {})); trace(p.replace(0, {}));"
                                 "trace(p.remove()); trace(p.remove(\"x\")); trace(p.remove(0));")),
              0);
    EXPECT_EQ(TakeTraces(),
              (std::vector<std::string>{"3", "-1", "undefined", "-1", "-1", "-1", "-1", "false", "false", "false"}));
    // getLength(1) leaves no second entry, so the surplus argument is caught before the call.
    // InsertAt logs only with changes on, so this log can't tell whether the provider was reached
    // for insertAt(0, {}).
    EXPECT_EQ(log, (std::vector<std::string>{"GetLength"}));
}

// The fractional index 2.5 is cut to 2 on its way in, and the provider's own 7 comes back to the
// script unchanged.
TEST_F(DataProviderTest, ChangesReachTheProviderWithTheirIndex) {
    Serve(DataProvider::kData, 3, true);
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Movie("var p = new vesk.utils.DataProvider(\"list\");"
                                 "trace(p.insertAt(2.5, {a: 1}));")),
              0);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"7"}));
    EXPECT_EQ(log, (std::vector<std::string>{"InsertAt(2)"}));
}

TEST_F(DataProviderTest, NumbersToUnsigned) {
    const struct {
        double in;
        // The fraction is cut toward zero, so 4294967295.9 still fits. Values from 4294967296 up,
        // infinity included, stop at the largest 32-bit number, and NaN and everything below zero
        // give 0.
        std::uint32_t out;
    } cases[] = {{std::nan(""), 0},         {-3, 0},          {-0.5, 0},          {1.9, 1},
                 {4294967295.9, 4294967295u}, {4294967296.0, 4294967295u}, {INFINITY, 4294967295u}, {-INFINITY, 0}};
    for (const auto& c : cases) EXPECT_EQ(vesk::DataProviderPrivate::ToUnsigned(c.in), c.out) << c.in;
}

TEST_F(DataProviderTest, TheFactoryHasOneClassAndRefusesOthers) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Movie("")), 0);
    vesk::NativeObject::Factory& natives = player.GetPrivate()->nativeFactory;
    // With a class count of 1 the valid index is 0, so index 1 below is the first one past the
    // end.
    EXPECT_EQ(natives.GetClassCount(), 1u);
    ASObject object(&player);
    // Index 1 calls nothing; index 0 without an argument asks no factory.
    EXPECT_EQ(natives.Create(object, 1, 0, nullptr), nullptr);
    EXPECT_EQ(natives.Create(object, 0, 0, nullptr), nullptr);
    // Still zero, so both refusals came before the game's factory was asked.
    EXPECT_EQ(factory.providerRequests, 0);
}

TEST_F(DataProviderTest, SetFunctionWithoutPlayerStateAnswersMinusOneAndBindsNothing) {
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Movie("")), 0);
    // A native object whose player state is gone, beside one that has it.
    struct Native : vesk::NativeObject {
        // The base constructor runs with a valid player and the state is cleared only afterwards.
        // Deriving from NativeObject is what gives the test access to m_state.
        Native(vesk::Player* p, ASObject& o, bool stateless) : NativeObject(p, o) {
            if (stateless) m_state = nullptr;
        }
    };
    ASObject object(&player);
    // Both natives wrap the same script object, so the separate names "f" and "g" show which of
    // the two managed to bind a function.
    Native stateless(&player, object, true);
    Native bound(&player, object, false);
    const vesk::NativeObject::Function method = vesk::NativeObject::NativeObjectValueOf;
    EXPECT_EQ(std::int32_t(stateless.SetFunction("f", method)), -1);
    EXPECT_EQ(std::int32_t(bound.SetFunction("g", method)), 0);
    ASValue value(&player);
    EXPECT_EQ(std::int32_t(object.GetVariable("f", value)), vesk::Result::kBadArgument);  // no such member
    // Starts as a different type from the one expected, so the check below passes only if GetType
    // has written to it.
    ASValue::ValueType type = ASValue::kUndefined;
    EXPECT_EQ(std::int32_t(object.GetVariable("g", value)), 0);
    value.GetType(type);
    EXPECT_EQ(type, ASValue::kOther);  // a function
}

// A provider that unloads or loads its own player from inside the call.
class ReentrantProvider : public LogProvider {
public:
    ReentrantProvider(std::vector<std::string>& log, std::vector<int>& answers)
        : LogProvider(log, kData, 1), m_answers(answers) {}
    // Both attempts are made while the script is waiting for this answer. They are recorded rather
    // than checked here, and a normal length is returned so that the script can carry on.
    std::int32_t GetLength() override {
        m_answers.push_back(GetPlayer()->UnloadMovie());
        m_answers.push_back(GetPlayer()->LoadMovie("other.zwk"));
        return 1;
    }

private:
    std::vector<int>& m_answers;
};

TEST_F(DataProviderTest, UnloadingOrLoadingFromInsideAProviderCallIsRefused) {
    std::vector<int> answers;
    // The callback and its provider refer to answers, which is declared before the player and so
    // is destroyed after it.
    factory.makeProvider = [&](vesk::Player*, const char16_t*) -> DataProvider* {
        return new ReentrantProvider(log, answers);
    };
    RecordingPlayer player;
    ASSERT_EQ(Load(player, Movie("var p = new vesk.utils.DataProvider(\"list\"); trace(p.getLength());")), 0);
    EXPECT_EQ(answers, (std::vector<int>{-1, -1}));
    // The trace shows that the script went on after the refusals, and the check after it that the
    // movie is still in place.
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"1"}));
    ASSERT_NE(MovieOf(player), nullptr);
}

}  // namespace

namespace {

// Adds nothing to the fixture; it only gives the life test a suite name of its own.
class DataProviderLifeTest : public DataProviderTest {};

// A native object holds its own script object: a provider the script let go
// of lives on, through the core's cycle sweeps, until its movie goes.
TEST_F(DataProviderLifeTest, AProviderLivesUntilItsMovieGoes) {
    Serve();
    RecordingPlayer player;
    // Each of the 600 objects refers to itself, so counting references alone can't free it and a
    // cycle sweep has to. The first provider has been let go by then and must come through those
    // sweeps.
    ASSERT_EQ(Load(player, Movie("var p = new vesk.utils.DataProvider(\"list\"); p.request(0); p = null;"
                                 "for (var i = 0; i < 600; i++) { var o = {}; o.self = o; }"
                                 "var q = new vesk.utils.DataProvider(\"list\"); trace(q.getLength());")),
              0);
    EXPECT_EQ(TakeTraces(), (std::vector<std::string>{"3"}));
    EXPECT_EQ(factory.providersDeleted, 0);
    EXPECT_EQ(player.UnloadMovie(), 0);
    // Both providers go at the unload: the one set to null long before and the one still held in
    // q.
    EXPECT_EQ(factory.providersDeleted, 2);
}

}  // namespace
