// Debug loggers (levels, line texts, timers, the total-time line) and the registry of shared
// ones, also under a host's own operator new. Registry state outlives a test: names are fresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"

// ThreadSanitizer's runtime defines operator new itself; a Windows DLL keeps the runtime's.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESU_TEST_TSAN 1
#endif
#endif
#if !defined(_WIN32) && !defined(__SANITIZE_THREAD__) && !defined(TESU_TEST_TSAN)
#define TESU_TEST_REPLACES_NEW 1
#endif

namespace {
thread_local const char* traceName = nullptr;  // a name the allocator asks the registry for
thread_local long failAt = -1;                 // the allocation, counted from 0, that throws
thread_local long allocations = 0;

// A host's own allocator, which may itself ask the registry for a logger, or fail.
[[maybe_unused]] void* Allocate(std::size_t size) {
    if (const char* name = traceName) {
        traceName = nullptr;
        Tesu::DebugMessengerFactory::GetLogger(name);
        traceName = name;
    }
    void* block = failAt >= 0 && allocations++ == failAt ? nullptr : std::malloc(size + 1);
    return block != nullptr ? block : throw std::bad_alloc();
}
}  // namespace

#ifdef TESU_TEST_REPLACES_NEW
void* operator new(std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
#endif

namespace {

using Tesu::DebugMessenger;
using Tesu::DebugMessengerFactory;
using L = Tesu::DebugMessenger;

// Milliseconds of a duration text "H:MM:SS.mmm".
long long Millis(const std::string& text) {
    unsigned h = 0, m = 0, s = 0, ms = 0;
    char more = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%u:%2u:%2u.%3u%c", &h, &m, &s, &ms, &more), 4) << text;
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

// How often the registry lists `name`.
long Count(const std::string& name) {
    const std::unique_ptr<std::vector<Port::StringBase<char>>> names(
        DebugMessengerFactory::GetActiveLoggers());
    return std::count(names->begin(), names->end(), Port::StringBase<char>(name));
}

std::string Fresh(const std::string& base) {
    static int serial = 0;
    return base + "#" + std::to_string(++serial);
}

class Registry : public ::testing::Test {
  protected:
    tesutest::LoggerLevelsReset levels;
    tesutest::MessageCapture capture;
};

TEST_F(Registry, LevelsAreInheritedAndGateEachLine) {
    // Levels of root and child, and the effective level of the grandchild (a chain without
    // any level counts as off).
    const int cases[][3] = {{1, 0, 1}, {2, 0, 2}, {4, 0, 4}, {1, 3, 3}, {4, 1, 1}, {0, 0, 1}};
    L root;
    L child(&root, "child");
    L leaf(&child, "leaf");
    for (const auto& c : cases) {
        root.SetLevel(L::DebugLevel(c[0]));
        child.SetLevel(L::DebugLevel(c[1]));
        capture.clear();
        std::string want;
        for (int l = 0; l <= 4; ++l) {  // lines of level off and inherit pass at every level
            leaf.Message(L::DebugLevel(l), std::to_string(l));
            want += l <= c[2] ? "DEBUG[leaf] - " + std::to_string(l) + "\n" : "";
        }
        EXPECT_EQ(capture.text(), want) << c[0] << c[1];
        EXPECT_EQ(leaf.IsOff() + 2 * (leaf.IsNormal() + leaf.IsDetailed() + leaf.IsVerbose()),
                  c[2] == 1 ? 1 : 2 * (c[2] - 1));
    }
}

TEST_F(Registry, LinesCarryThePrefixOfTheNameAndOneFinalLineFeed) {
    L root;
    root.SetLevel(L::DEBUG_VERBOSE);
    const struct {
        const char* name;
        std::string text, line;
    } cases[] = {
        {"ROOT", "one\n", "DEBUG - one\n"},
        {"root", "two\n\n", "DEBUG - two\n\n"},
        {"noot", "", "DEBUG[noot] - \n"},
        {"roots", "inner\nbreak", "DEBUG[roots] - inner\nbreak\n"},
        {"Root", "%s%d%n %x", "DEBUG - %s%d%n %x\n"},
        {"", "x", "DEBUG[] - x\n"},
        {"%s%n", std::string("nul\0b", 5), std::string("DEBUG[%s%n] - nul\0b\n", 17)},
    };
    for (const auto& c : cases) {
        capture.clear();
        L(&root, c.name).Verbose(c.text);  // its total-time line follows
        EXPECT_EQ(capture.text().substr(0, c.line.size()), c.line);
    }
}

TEST_F(Registry, TimersAndTheTotalTimeLine) {
    L root;
    root.SetLevel(L::DEBUG_NORMAL);
    {
        L logger(&root, "timed");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        logger.SetTimer("step");
        const long long step = Millis(logger.GetTimer("step").str());
        // A name never set (or stopped) counts from the construction.
        EXPECT_GE(Millis(logger.GetTimer("never").str()), 50);
        const long long total = Millis(logger.GetTimer().str());
        EXPECT_LE(step + 45, total);
        logger.StopTimer("step");
        EXPECT_GE(Millis(logger.GetTimer("step").str()), total);
    }
    const std::string prefix = "DEBUG[timed] - Total debug time: ", text = capture.text();
    ASSERT_EQ(text.substr(0, prefix.size()), prefix);
    EXPECT_GE(Millis(text.substr(prefix.size(), text.size() - prefix.size() - 1)), 50);
    EXPECT_EQ(text.back(), '\n');
    capture.clear();
    // Silent below normal: a root left off, and a child off under a root that writes.
    { L(&root, "off").SetLevel(L::DEBUG_OFF); }
    { L ownRoot; }
    EXPECT_EQ(capture.text(), "");
}

TEST_F(Registry, RootByAnyCaseOtherNamesExactlyAndGrowth) {
    DebugMessenger* root = DebugMessengerFactory::GetLogger();
    for (const char* name : {"root", "Root", "ROOT"}) {
        EXPECT_EQ(DebugMessengerFactory::GetLogger(name), root) << name;
    }
    std::vector<std::string> names = {
        "roots",         "root ",         "noot",           "",
        "registry.case", "Registry.Case", "registry.case ", std::string("registry\0case", 13)};
    for (int i = 0; i < 300; ++i) {  // enough to make the table grow
        names.push_back(Fresh("grow"));
    }
    std::vector<DebugMessenger*> loggers{root};
    for (const std::string& name : names) {
        loggers.push_back(DebugMessengerFactory::GetLogger(name));
    }
    root->SetLevel(L::DEBUG_NORMAL);
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(DebugMessengerFactory::GetLogger(Port::StringBase<char>(names[i])),
                  loggers[i + 1]);
        EXPECT_EQ(Count(names[i]), 1) << names[i];
        loggers[i + 1]->Normal("x");
        expected += "DEBUG[" + names[i] + "] - x\n";
    }
    EXPECT_EQ(capture.text(), expected);
    std::sort(loggers.begin(), loggers.end());
    EXPECT_EQ(std::unique(loggers.begin(), loggers.end()), loggers.end());
}

// A host's operator new that asks for the very name being made (the outer request then finds
// it made and discards its own, without a total-time line), that asks during a listing, or
// that fails each allocation of a first request in turn (bad_alloc, nothing entered, no line).
TEST_F(Registry, UnderTheHostsOwnOperatorNew) {
#ifndef TESU_TEST_REPLACES_NEW
    GTEST_SKIP() << "operator new cannot be replaced for the library here";
#endif
    DebugMessengerFactory::GetLogger()->SetLevel(L::DEBUG_NORMAL);
    const Port::StringBase<char> traced(Fresh("alloc"));
    traceName = traced.GetText();
    DebugMessenger* outer = DebugMessengerFactory::GetLogger(traced);
    delete DebugMessengerFactory::GetActiveLoggers();
    traceName = nullptr;
    EXPECT_EQ(outer, DebugMessengerFactory::GetLogger(traced));
    EXPECT_EQ(Count(traced.str()), 1);
    bool threw = true;
    for (long failing = 0; threw; ++failing) {
        ASSERT_LT(failing, 100);
        const Port::StringBase<char> key(Fresh("fail"));
        failAt = failing;
        allocations = 0;
        threw = false;
        try {
            DebugMessengerFactory::GetLogger(key);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        failAt = -1;
        EXPECT_EQ(threw, allocations > failing);
        EXPECT_EQ(Count(key.str()), threw ? 0 : 1);
    }
    EXPECT_EQ(capture.text(), "");
}

}  // namespace
