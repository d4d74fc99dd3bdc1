// FatalError with its handlers, and the stack tracer.
#include "base/core/FatalError.h"

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "base/core/ClassName.h"
#include "base/core/FatalErrorHandlerDefault.h"
#include "base/core/StackTracer.h"
#include "base/core/SymbolHandler.h"

namespace {

// Shared by the tests through Recording: the text is overwritten on each call, while the count
// runs on until a test sets it to 0.
std::string lastMessage;
int fatalCalls = 0;

// Returns instead of ending the process, so FatalError comes back to its caller and the test can
// look at what was passed. The text is copied into a std::string for those later checks.
void Recording(const char* message) {
    lastMessage = message;
    ++fatalCalls;
}

TEST(FatalError, ReturningHandlerGetsTheFormattedMessage) {
    // The setter hands back the handler it replaces, which here also proves that the default one
    // was installed. It is kept so that the last line can restore it.
    FatalError::Handler previous = FatalError::SetFatalErrorHandler(&Recording);
    EXPECT_EQ(previous, &FatalErrorHandlerDefault::HandleFatalError);
    fatalCalls = 0;
    FatalError("Factory: could not create\n\"%s\"", "luascript");
    EXPECT_EQ(fatalCalls, 1);
    EXPECT_EQ(lastMessage, "Factory: could not create\n\"luascript\"");

    // Messages are cut at 8191 characters.
    std::string longText(10000, 'm');
    FatalError("%s", longText.c_str());
    EXPECT_EQ(lastMessage.size(), 8191u);

    // No handler: nothing happens, FatalError returns.
    FatalError::SetFatalErrorHandler(nullptr);
    FatalError("dropped");
    // Still 2, from the two calls made while Recording was installed; the call with a null handler
    // added nothing.
    EXPECT_EQ(fatalCalls, 2);
    // Restores the default handler and, in the same call, shows that null was the one in force.
    EXPECT_EQ(FatalError::SetFatalErrorHandler(previous), nullptr);
}

TEST(FatalErrorDeathTest, DefaultHandlerExits226) {
    // This style starts the test program afresh for the child instead of only forking, which
    // matters where threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FatalError("broken %d", 7), testing::ExitedWithCode(226), "broken 7");
}

TEST(FatalErrorDeathTest, DefaultHandlerOnAWorkerThreadExits226) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The worker itself must end the whole process while the main thread sits in join. If only the
    // thread ended, the statement would run to its end and the death test would fail.
    EXPECT_EXIT(
        {
            std::thread worker([] { FatalError("worker failed"); });
            worker.join();
        },
        testing::ExitedWithCode(226), "worker failed");
}

// An object destroyed at exit, made only inside the dying child.
struct ExitTimeWitness {
    // Writes to stderr because that is the stream the death test searches; the text must be absent
    // there.
    ~ExitTimeWitness() { std::fputs("exit-time destructor ran\n", stderr); }
};

// A fatal error on the main thread while a worker still runs: the message on
// stderr and status 226, with no exit-time destructor run under the worker.
TEST(FatalErrorDeathTest, DefaultHandlerWithAWorkerRunningRunsNoExitTimeDestructors) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static ExitTimeWitness witness;
            static std::atomic<bool> started{false};
            std::thread worker([] {
                // Tells the main thread that the worker is really running, so the fatal error
                // cannot come before it.
                started = true;
                // Never ends, so the detached worker is still alive when the process goes down.
                for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            worker.detach();
            while (!started) std::this_thread::yield();
            FatalError("loader still busy");
        },
        testing::ExitedWithCode(226),
        testing::AllOf(testing::HasSubstr("loader still busy\n"),
                       testing::Not(testing::HasSubstr("exit-time destructor ran"))));
}

// Puts depth + 1 frames of itself on the stack before the trace is taken: Recurse(40) gives 41,
// more than the 31 entries a trace holds. Inlining would merge these frames.
__attribute__((noinline)) std::string Recurse(int depth) {
    if (depth == 0) return StackTracer::GetCurrentStackTrace().c_str();
    std::string s = Recurse(depth - 1);
    asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
    return s;
}

// Counts occurrences of the text anywhere in s, not only at line starts; the search resumes one
// character after each hit.
int CountLines(const std::string& s, const char* start) {
    int n = 0;
    for (size_t p = s.find(start); p != std::string::npos; p = s.find(start, p + 1)) ++n;
    return n;
}

TEST(StackTracer, DeepStackGivesThirtyOneEntries) {
    std::string trace = Recurse(40);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(trace.rfind("CallStack_s(31): {\n", 0), 0u) << trace;
    EXPECT_EQ(CountLines(trace, "  [0x"), 31);
    EXPECT_NE(trace.find("CallStack_e: }\n"), std::string::npos);
}

TEST(StackTracer, Format) {
    void* addresses[] = {reinterpret_cast<void*>(0x1234)};
    std::string trace = StackTracer::GetStackTrace(addresses, 1).c_str();
    std::string symbol = "symbol not found.";
    // The 17 characters of the text are padded with 33 blanks to a column of 50.
    symbol.resize(50, ' ');
    EXPECT_EQ(trace, "CallStack_s(1): {\n  [0x00001234] " + symbol +
                         "    (filename not found. line 0)\nCallStack_e: }\n");
    EXPECT_EQ(std::string(StackTracer::GetStackTrace(nullptr, 0).c_str()),
              "CallStack_s(0): {\nCallStack_e: }\n");
}

TEST(SymbolHandler, BoundedBySize) {
    // Room for six characters and the NUL, so both texts are cut to their first six. The call
    // still returns true, and line starts at 5 to show that it is set to 0.
    char buffer[7];
    unsigned line = 5;
    EXPECT_TRUE(SymbolHandler::GetProcessSymbolInfo(nullptr, buffer, sizeof(buffer), line));
    EXPECT_EQ(line, 0u);
    EXPECT_STREQ(buffer, "filena");
    EXPECT_TRUE(SymbolHandler::GetProcessSymbolName(nullptr, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "symbol");
}

struct SomeClass {};

TEST(ClassName, Demangled) {
    EXPECT_STREQ(ExtractClassNameFromString("GameElement").c_str(), "GameElement");
    EXPECT_STREQ(ExtractClassNameFromString(typeid(SomeClass).name()).c_str(),
                 "(anonymous namespace)::SomeClass");
}

}  // namespace
