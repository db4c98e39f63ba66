// Messages, Tesu::MsgMan, the Java bridge, loggers and init objects, also on threads (for TSan).
#include "Tesu_Jni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Port_Init.h"
#include "Port_Msg.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_MsgMan.h"

#include "FailingNew.h"  // a host's own operator new, which may ask the registry or fail
#include "TestPlatform.h"

using tesutest::allocations;
using tesutest::failAt;
using tesutest::largest;

namespace {

using L = Tesu::DebugMessenger;
using Tesu::DebugMessengerFactory;
using Log = std::vector<std::string>;

void Issue(int type, const std::string& text) {
    Port_MsgManData::createObject("tesutil", "t", 1, "$Revision$")
        .issue(type, text.data(), text.size());
}

// Logs writes ("a:x") and activations ("a+", "a-"); failing 1/2/3 throws in deactivate/activate/
// write; 4 is slow to activate and deactivate (MsgMans made on several threads overlap).
struct Recording : Port_MsgMan {
    Recording(std::string name, Log& log, int failing = 0)
        : name(std::move(name)), log(log), failing(failing) {}
    bool activate() override {
        failing == 4 ? std::this_thread::sleep_for(std::chrono::microseconds(50)) : void();
        log.push_back(name + "+");
        return failing == 2 ? throw std::runtime_error("a") : Port_MsgMan::activate();
    }
    bool deactivate() override {
        failing == 4 ? std::this_thread::sleep_for(std::chrono::microseconds(50)) : void();
        log.push_back(name + "-");
        return failing == 1 ? throw std::runtime_error("d") : Port_MsgMan::deactivate();
    }
    void write(const Port_Msg& m) override {
        log.push_back(name + ":" + std::string(m.text, m.length));
        origin = std::string(m.application) + "|" + m.source + "|" + m.revision;
        type = failing == 3 ? throw std::runtime_error("w") : m.type;
    }
    std::string name;
    Log& log;
    int failing, type = -1;
    std::string origin;
};

TEST(PortMsg, EachTypeItsTextAndOneFinalLineFeed) {
    tesutest::MessageCapture c;
    const Port_MsgManData s = Port_MsgManData::createObject("tesutil", "t", 1, "$Revision$");
    s.issueError("Cannot open %s\n", "a.txt");
    s.issueWarning("%d left", 3);
    s.issueFatal("stop");
    s.issueStatus("%s=%d%%", "w", 42);
    s.issueInfo("info");
    s.issueDetail("detail\n\n");
    s.issue(1000, "other code", 10);
    s.issue(PORT_MSG_STATUS, nullptr, 5);
    s.issueStatus(Port::StringBase<char>("%s%d%n"));
    s.issueWarning(Port::StringBase<char>("a\0b\n", 4));
    Port_MsgManData::createObject(nullptr, nullptr, 0, nullptr).issueError("x");
    EXPECT_EQ(c.text(),
              "ERROR:tesutil - Cannot open a.txt\nWARNING:tesutil - 3 left\nFATAL:tesutil - "
              "stop\nw=42%\ninfo\ndetail\n\nother code\n\n%s%d%n\n" +
                  std::string("WARNING:tesutil - a\0b\n", 22) + "ERROR: - x\n");
    for (std::size_t length : {1023u, 1024u, 100000u}) {  // around the formatting buffer's size
        c.clear();
        s.issueError("%s", std::string(length, 'x').c_str());
        EXPECT_EQ(c.text(), "ERROR:tesutil - " + std::string(length, 'x') + "\n") << length;
    }
}

TEST(PortMsg, SwitchesPerStreamAndType) {
    Port_MsgStream m("switches");
    std::ostringstream first, second;
    m.addMsgStream(first);
    m.addMsgStream(second);
    ASSERT_TRUE(Port_MsgDispatcher::addMsgMan(&m));
    m.disableMsgType(first, PORT_MSG_STATUS);
    for (int type : {0, 1000, 2000})  // 1000 and 2000 are not the bits 40 and 16
        m.disableMsgType(second, type);
    m.addMsgStream(second);  // again: keeps its switches, writes once
    m.enableMsgType(second, 1000);
    EXPECT_TRUE(!m.isMsgTypeEnabled(first, PORT_MSG_STATUS) &&
                m.isMsgTypeEnabled(second, PORT_MSG_STATUS));
    for (int type : {0, 7, 16, 40, 63, 64, 1000, 2000})
        Issue(type, std::to_string(type));
    m.removeMsgStream(second);
    Issue(1, "after");
    EXPECT_EQ(second.str(), "7\n16\n40\n63\n64\n1000\n");
    EXPECT_EQ(first.str(),
              "ERROR:tesutil - 0\n16\n40\n63\n64\n1000\n2000\nWARNING:tesutil - after\n");
}

// Keeps what `out` writes, failing its next `fail` writes; with an `owner`, its first write issues
// a message and its second leaves the owner's set.
struct Sink : std::stringbuf {
    explicit Sink(int fail = 0) : fail(fail) {}
    std::ostream out{this};
    int fail, writes = 0;
    Tesu::MsgMan* owner = nullptr;
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (owner != nullptr)
            ++writes == 1 ? Issue(PORT_MSG_ERROR, "inner") : owner->removeMsgStream(out);
        return fail-- > 0 ? 0 : std::stringbuf::xsputn(s, n);
    }
};

// A write may issue a message, written at once, and remove its own stream: the next misses nothing.
TEST(PortMsg, MessagesIssuedAndStreamsRemovedDuringAWrite) {
    Sink buffer;
    std::ostringstream next;
    Tesu::MsgMan m(Tesu::MsgMan::DIAG_SILENT);
    buffer.owner = &m;
    m.addMsgStream(buffer.out);
    m.addMsgStream(next);
    Issue(PORT_MSG_WARNING, "outer");
    Issue(PORT_MSG_ERROR, "after");
    EXPECT_EQ(buffer.str() + next.str(),
              "ERROR:tesutil - inner\nWARNING:tesutil - outer\nERROR:tesutil - inner\nWARNING:"
              "tesutil - outer\nERROR:tesutil - after\n");
}

#if !defined(_WIN32)
// A failed write (std::cerr's too, on a full device) loses that message alone and leaves the stream
// good; one that throws stops no other, the first exception passes on; std::cout's text first.
TEST(PortMsg, FailuresStayWithTheirWriteAndMessage) {
    Sink raising, failing(1), good;
    Log log, thrown;
    Recording thrower("thrower", log, 3);
    Port_MsgStream s("faults");
    s.addMsgStream(std::cerr);
    for (Sink* sink : {&raising, &failing, &good})
        s.addMsgStream(sink->out);
    Port_MsgDispatcher::addMsgMan(&s);
    Port_MsgDispatcher::addMsgMan(&thrower);
    std::FILE* const full = std::fopen("/dev/full", "w");
    int pipe[2], saved = ::dup(2), savedOut = ::dup(1);
    ASSERT_TRUE(saved >= 0 && savedOut >= 0 && full != nullptr && ::pipe(pipe) == 0);
    ::dup2(pipe[1], 1);
    std::cout << "out:";
    for (std::ostream* out : {&std::cerr, &raising.out})
        out->exceptions(std::ios::badbit);
    for (const char* text : {"one", "two", "three"}) {
        ::dup2(text[0] == 'o' ? fileno(full) : pipe[1], 2);
        failing.out.setstate(std::ios::failbit);  // as a failed write of its owner's would
        try {
            Issue(PORT_MSG_STATUS, text);
        } catch (const std::exception& e) {
            thrown.push_back(e.what());
        }
        EXPECT_TRUE(std::cerr.good() && failing.out.good() && raising.out.good()) << text;
        std::cerr.clear();  // for the tests after this one, should it fail
        thrower.failing = 0;
        raising.fail = text[0] == 'o';  // fails at "two"
    }
    std::cerr.exceptions(std::ios::goodbit);
    ::dup2(saved, 2);
    ::dup2(savedOut, 1);
    char text[32] = {};
    EXPECT_GT(::read(pipe[0], text, sizeof text - 1), 0);
    for (int fd : {saved, savedOut, pipe[0], pipe[1]})
        ::close(fd);
    std::fclose(full);
    EXPECT_EQ(log, (Log{"thrower:one", "thrower:two", "thrower:three"}));
    EXPECT_TRUE(thrown.size() == 2 && thrown[0] != "w" && thrown[1] != "w");
    EXPECT_EQ(good.str() + failing.str() + raising.str() + text,
              "one\ntwo\nthree\ntwo\nthree\none\nthree\nout:two\nthree\n");
}
#endif

TEST(PortMsg, RegistrationAndActivation) {
    Log log;
    Recording a("a", log), b("b", log);
    EXPECT_FALSE(Port_MsgDispatcher::addMsgMan(nullptr));
    EXPECT_TRUE(Port_MsgDispatcher::addMsgMan(&a));
    EXPECT_TRUE(Port_MsgDispatcher::addMsgMan(&b));
    EXPECT_FALSE(Port_MsgDispatcher::addMsgMan(&a));
    Port_MsgManList all = Port_MsgDispatcher::getAllMsgMans();
    EXPECT_TRUE(all.size() == 2 && all[0] == &a && all[1] == &b);
    Issue(7, "one");
    EXPECT_TRUE(Port_MsgDispatcher::removeMsgMan(&a));
    EXPECT_FALSE(Port_MsgDispatcher::removeMsgMan(&a) || Port_MsgDispatcher::removeMsgMan(nullptr));
    EXPECT_TRUE(Port_MsgDispatcher::addMsgMan(&a));
    EXPECT_TRUE(!b.activate() && b.deactivate() && !b.deactivate());
    Issue(7, "two");
    EXPECT_TRUE(b.activate());
    Port_MsgDispatcher::addMsgMan(&*std::make_unique<Recording>("f", log));  // unregisters itself
    Issue(7, "three");
    EXPECT_EQ(log, (Log{"a:one", "b:one", "b+", "b-", "b-", "a:two", "b+", "b:three", "a:three"}));
}

TEST(MsgMan, LevelsSwitchStandardErrorOnly) {
    // The types reaching std::cerr at levels 0, 1, 2, 3, 5 and by default (3 is no named type).
    const char* cases[] = {"83", "01483", "014783", "0124783", "014783", "014783"};
    for (int level = 0; level < 6; ++level) {
        std::ostringstream cerr;
        std::streambuf* const saved = std::cerr.rdbuf(cerr.rdbuf());
        {
            const Tesu::MsgMan manager =
                level == 5 ? Tesu::MsgMan()
                           : Tesu::MsgMan(Tesu::MsgMan::DiagnosticLevel(level == 4 ? 5 : level));
            for (char type : std::string("0124783"))
                Issue(type - '0', std::string(1, type));
        }
        std::cerr.rdbuf(saved);
        std::string reached;
        std::istringstream lines(cerr.str());
        for (std::string line; std::getline(lines, line);)
            reached += line.back();
        EXPECT_EQ(reached, cases[level]) << cerr.str();
    }
}

// A MsgMan silences the managers before it while it lives, and wakes them with no memory to
// spare, however many registered since; one that throws fails its construction.
TEST(MsgMan, SilencesTheOthersWhileItLives) {
    Log log;
    log.reserve(16);  // logging (short texts) allocates nothing
    Recording y("y", log, 2), a("a", log), x("x", log, 1);
    Port_MsgDispatcher::addMsgMan(&y);
    Port_MsgDispatcher::addMsgMan(&a);
    std::ostringstream older, newer;
    Tesu::MsgMan m1(Tesu::MsgMan::DIAG_SILENT);
    m1.addMsgStream(older);
    std::vector<std::unique_ptr<Port_MsgStream>> later(100);  // a list longer than any before
    {
        Tesu::MsgMan m2(Tesu::MsgMan::DIAG_SILENT);
        m2.addMsgStream(newer);
        Issue(0, "newest only");
        for (auto& manager : later)
            Port_MsgDispatcher::addMsgMan((manager = std::make_unique<Port_MsgStream>("")).get());
        failAt = allocations = 0;  // the next allocation fails (where operator new is ours)
    }
    failAt = -1;
    Issue(0, "older");
    Port_MsgDispatcher::addMsgMan(&x);
    EXPECT_THROW(Tesu::MsgMan{}, std::runtime_error);
    EXPECT_EQ(Port_MsgDispatcher::getAllMsgMans().size(), 104u);
    Issue(7, "still heard");
    EXPECT_EQ(older.str() + newer.str(),
              "ERROR:tesutil - older\nstill heard\nERROR:tesutil - newest only\n");
    EXPECT_EQ(log, (Log{"y-", "a-", "y-", "a-", "y+", "a+", "a:older", "y-", "a-", "x-", "a+", "x+",
                        "a:still heard", "x:still heard"}));
}

// Two threads issue while (0) two threads make and destroy MsgMans, (1) one does, (2) one replaces
// one (new before old goes), all over a long-lived one, or (3) two do so alone. No crash, and each
// message written once; with two makers at least once over the long-lived one (a destruction
// wakes all), at most once without it (a MsgMan silences all before it).
class MsgManThreads : public ::testing::TestWithParam<int> {};

TEST_P(MsgManThreads, EveryMessageWrittenOnceWhileMsgMansComeAndGo) {
    std::stringbuf written;  // written under the dispatcher's lock only
    std::streambuf* const saved = std::cerr.rdbuf(&written);
    Log unused;
    Recording slow("slow", unused, 4);
    Port_MsgDispatcher::addMsgMan(&slow);
    const int makers = GetParam() % 3 == 0 ? 2 : 1;
    std::atomic<int> making{makers};
    std::unique_ptr<Tesu::MsgMan> current(GetParam() == 3 ? nullptr : new Tesu::MsgMan);
    int issued[2] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < makers + 2; ++t) {  // issuers 0 and 1, then makers
        threads.emplace_back([&, t] {
            for (int i = 0; t < 2 ? making > 0 : i < 300; ++i) {
                std::unique_ptr<Tesu::MsgMan> made(t < 2 ? nullptr : new Tesu::MsgMan);
                if (t < 2)
                    Issue(PORT_MSG_STATUS, std::to_string(2 * issued[t]++ + t));
                std::this_thread::yield();
                if (GetParam() == 2 && made)
                    current.swap(made);
            }
            making -= t >= 2;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::cerr.rdbuf(saved);
    std::vector<long> times(2 * std::max(issued[0], issued[1]));  // by id, 2 n + thread
    std::istringstream lines(written.str());
    for (std::string line; std::getline(lines, line);)
        ++times.at(std::stoul(line));
    const long never = static_cast<long>(times.size()) - issued[0] - issued[1];  // ids not issued
    const long lost = std::count(times.begin(), times.end(), 0) - never;
    const long repeated = std::count_if(times.begin(), times.end(), [](long n) { return n > 1; });
    EXPECT_EQ(GetParam() == 3 ? 0 : lost, 0);      // (3) loses those issued while none lives
    EXPECT_EQ(GetParam() == 0 ? 0 : repeated, 0);  // (0) repeats those a destruction woke all for
}

INSTANTIATE_TEST_SUITE_P(HandOvers, MsgManThreads, ::testing::Range(0, 4));

Log Recorded() {
    Log lines;
    for (const Port::InitEvent& event : Port::InitRecorder::Events()) {
        lines.push_back(event.owner.str() + "|" + event.what.str() +
                        (event.constructed ? "|+" : "|-"));
    }
    return lines;
}

#define TESU_JNI(kind) Java_com_quarnel_tesutil_tessel2_Tessel2MessageCatcher_output##kind##MessageN
using Method = void(JNICALL*)(JNIEnv*, jobject, jstring);
const Method kMethods[] = {TESU_JNI(Info), TESU_JNI(Warning), TESU_JNI(Error), TESU_JNI(Debug)};
const char* const kPrefixes[] = {"", "WARNING:tesutil - ", "ERROR:tesutil - ", "DEBUG[javavm] - "};

// A JNIEnv with only the two string calls (any other crashes), lending `bytes`, logging the calls.
// The table's entries are JNICALL functions (stdcall on 32-bit Windows), which lambdas are not.
struct FakeEnv {
    JNIEnv env;  // first member: the JNIEnv* handed out points at the whole object
    JNINativeInterface_ table{};
    Log& log;
    std::string bytes;
    bool fail = false;
    const char *lent = nullptr, *released = nullptr;
    explicit FakeEnv(Log& events) : log(events) {
        table.GetStringUTFChars = Borrow;
        table.ReleaseStringUTFChars = Release;
        env.functions = &table;
    }
    static const char* JNICALL Borrow(JNIEnv* e, jstring, jboolean*) {
        FakeEnv& self = *reinterpret_cast<FakeEnv*>(e);
        self.log.push_back("borrow");
        return self.lent = self.fail ? nullptr : self.bytes.c_str();
    }
    static void JNICALL Release(JNIEnv* e, jstring, const char* chars) {
        reinterpret_cast<FakeEnv*>(e)->log.push_back("release");
        reinterpret_cast<FakeEnv*>(e)->released = chars;
    }
};

class Registry : public ::testing::Test {
  protected:
    tesutest::LoggerLevelsReset levels;
    tesutest::MessageCapture capture;
};

class JniBridge : public Registry {
  protected:
    Log log;
    FakeEnv fake{log};
    Recording recorder{"issue", log};
    _jstring javaString;

    void SetUp() override { Port_MsgDispatcher::addMsgMan(&recorder); }
    void call(int method, const std::string& text, bool fail = false) {
        log.clear();
        capture.clear();
        fake.bytes = text;
        fake.fail = fail;
        kMethods[method](&fake.env, nullptr, &javaString);
    }
};

// Verbatim between borrow and release, also when the issue throws; no release when borrowing fails.
TEST_F(JniBridge, BorrowIssueReleaseOnEveryPath) {
    const int types[] = {PORT_MSG_STATUS, PORT_MSG_WARNING, PORT_MSG_ERROR};
    for (int i = 0; i < 3; ++i) {
        call(i, "%s\xC0\x80");
        EXPECT_EQ(log, (Log{"borrow", "issue:%s\xC0\x80", "release"}));
        EXPECT_EQ(recorder.type, types[i]);
        EXPECT_EQ(recorder.origin, "tesutil|../s/Tesu_Tessel2MessageCatcher|$Revision: 1.10 $");
        call(i, "unused", true);
        kMethods[i](&fake.env, nullptr, nullptr);
        EXPECT_EQ(log, Log{"borrow"});
    }
    recorder.failing = 3;
    call(3, "text");
    EXPECT_EQ(log, (Log{"borrow", "release"}));                     // "javavm" is off
    DebugMessengerFactory::GetLogger()->SetLevel(L::DEBUG_NORMAL);  // and inherits the root's
    call(3, "text");
    EXPECT_EQ(log, (Log{"borrow", "issue:DEBUG[javavm] - text\n", "release"}));
    EXPECT_EQ(fake.released, fake.lent);
    EXPECT_EQ(capture.text(), "DEBUG[javavm] - text\n");
}

// Threads at once: lines whole and in order; init objects on each thread; 300 new logger names,
// most asked for on two threads, each made once, the registry growing meanwhile.
TEST_F(JniBridge, ThreadsAtOnceKeepEveryLineWhole) {
    DebugMessengerFactory::GetLogger("javavm")->SetLevel(L::DEBUG_NORMAL);
    constexpr int kThreads = 4, kMessages = 120, kNames = 300;
    const auto name = [](int n) { return "bridge.thread." + std::to_string(n); };
    std::vector<std::atomic<L*>> made(kNames);
    auto text = [](int t, int m) {
        return "%n \xED\xA0\xBD" + std::to_string(m) + std::string(100 + 400 * t, char('a' + t));
    };
    std::vector<std::thread> threads;
    Port::InitRecorder::Start();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &text, &name, &made] {
            Log calls;
            FakeEnv java(calls);
            for (int m = 0; m < kMessages; ++m) {
                Port::FileInit init("thread");
                const std::string n = name(m + 60 * t);
                L* logger = t % 2 ? DebugMessengerFactory::GetLogger(n)
                                  : DebugMessengerFactory::GetLogger(n.c_str());
                L* first = nullptr;
                made[m + 60 * t].compare_exchange_strong(first, logger);
                EXPECT_TRUE(first == nullptr || first == logger) << n;
                java.bytes = text(t, m);
                kMethods[m % 4](&java.env, nullptr, &javaString);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    Port::InitRecorder::Stop();
    { Port::FileInit unrecorded("after the stop"); }
    EXPECT_EQ(Recorded().size(), 2u * kThreads * kMessages);
    std::vector<int> next(kThreads, 0);
    std::istringstream lines(capture.text());
    for (std::string l; std::getline(lines, l);) {
        const int t = l.back() - 'a';
        ASSERT_TRUE(t >= 0 && t < kThreads) << l.substr(0, 80);
        ASSERT_EQ(l, kPrefixes[next[t] % 4] + text(t, next[t])) << l.substr(0, 80);
        ++next[t];
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kMessages));
    const std::unique_ptr<std::vector<Port::StringBase<char>>> names(
        DebugMessengerFactory::GetActiveLoggers());
    EXPECT_EQ(std::count_if(names->begin(), names->end(),
                            [](const auto& n) { return n.str().rfind("bridge.thread.", 0) == 0; }),
              kNames);
    for (int n = 0; n < kNames; ++n)
        EXPECT_EQ(DebugMessengerFactory::GetLogger(name(n)), made[n].load()) << n;
#ifdef TESU_TEST_REPLACES_NEW
    failAt = std::numeric_limits<long>::max();  // counts allocations, fails none
    allocations = 0;
    for (const Port::StringBase<char>& known : *names)
        DebugMessengerFactory::GetLogger(known);
    failAt = -1;
    EXPECT_EQ(allocations, 0);  // finding a logger already made makes nothing
#endif
}

#ifdef TESU_TEST_REPLACES_NEW
// A long info, warning or error text reaches the streams without a copy made on the way.
TEST_F(JniBridge, ALongTextIsNotCopied) {
    Sink discard(1 << 30);                      // keeps nothing
    Tesu::MsgMan m(Tesu::MsgMan::DIAG_SILENT);  // and silences the fixture's managers, which copy
    m.addMsgStream(discard.out);
    fake.bytes.assign(1 << 20, 'x');
    largest = 0;
    for (int method = 0; method < 3; ++method)
        kMethods[method](&fake.env, nullptr, &javaString);
    EXPECT_LT(largest, fake.bytes.size());
}
#endif

long Count(const std::string& name) {
    const std::unique_ptr<std::vector<Port::StringBase<char>>> names(
        DebugMessengerFactory::GetActiveLoggers());
    return std::count(names->begin(), names->end(), Port::StringBase<char>(name));
}

TEST_F(Registry, LevelsAreInheritedAndGateEachLineAndTimers) {
    L root, child(&root, "child"), leaf(&child, "leaf");
    root.SetLevel(L::DEBUG_DETAILED);  // the leaf inherits it through the child
    for (int l = 0; l <= 4; ++l) {     // lines of level off and inherit pass at every level
        leaf.Message(L::DebugLevel(l), std::to_string(l));
    }
    child.SetLevel(L::DEBUG_OFF);
    leaf.Normal("not written");
    root.SetLevel(L::DEBUG_INHERIT);  // a chain without a level counts as off
    child.SetLevel(L::DEBUG_INHERIT);
    leaf.Message(L::DEBUG_OFF, "off");
    EXPECT_EQ(capture.text(),
              "DEBUG[leaf] - 0\nDEBUG[leaf] - 1\nDEBUG[leaf] - 2\nDEBUG[leaf] - 3\n"
              "DEBUG[leaf] - off\n");
    root.SetLevel(L::DEBUG_NORMAL);
    capture.clear();
    {
        L logger(&root, "timed");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_GE(logger.GetTimer("never").str(), "0:00:00.050");  // from the construction
        { L(&root, "off").SetLevel(L::DEBUG_OFF); }                // silent below normal
    }
    const std::regex line("DEBUG\\[timed\\] - Total debug time: 0:00:[0-5][0-9]\\.[0-9]{3}\n");
    EXPECT_TRUE(std::regex_match(capture.text(), line)) << capture.text();
}

// A host allocator asking for the very name being made: the request returns, the outer one finds
// it made and drops its own silently. Failing each allocation of a first request in turn:
// bad_alloc, nothing entered, no line.
TEST_F(Registry, UnderTheHostsOwnOperatorNew) {
#ifndef TESU_TEST_REPLACES_NEW
    GTEST_SKIP() << "operator new cannot be replaced for the library here";
#else
    DebugMessengerFactory::GetLogger()->SetLevel(L::DEBUG_NORMAL);
    static const Port::StringBase<char> traced("host.traced");
    tesutest::beforeAllocation = [] { DebugMessengerFactory::GetLogger(traced); };
    L* outer = DebugMessengerFactory::GetLogger(traced);
    delete DebugMessengerFactory::GetActiveLoggers();  // a listing asks too
    tesutest::beforeAllocation = nullptr;
    EXPECT_TRUE(outer == DebugMessengerFactory::GetLogger(traced) && Count(traced.str()) == 1);
    bool threw = true;
    for (long failing = 0; threw && failing < 100; ++failing) {
        const Port::StringBase<char> key(("host.failing." + std::to_string(failing)).c_str());
        tesutest::failAt = failing;
        tesutest::allocations = 0;
        threw = false;
        try {
            DebugMessengerFactory::GetLogger(key);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        tesutest::failAt = -1;
        EXPECT_TRUE(threw == (tesutest::allocations > failing) && Count(key.str()) == !threw)
            << failing;
    }
    EXPECT_FALSE(threw);
    EXPECT_EQ(capture.text(), "");
#endif
}

// Root by name in any case, others exactly; each line its logger's prefix and one final line feed.
TEST_F(Registry, RootByAnyCaseOtherNamesExactly) {
    L* root = DebugMessengerFactory::GetLogger();
    root->SetLevel(L::DEBUG_NORMAL);
    const std::string names[] = {"root",     "Root", "ROOT",
                                 "roots",    "noot", "Reg.Case",
                                 "reg.case", "",     std::string("r\0%s", 4)};
    std::string expected;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        L* logger = DebugMessengerFactory::GetLogger(names[i]);
        ASSERT_EQ(DebugMessengerFactory::GetLogger(names[i]), logger);
        // The same through a C text; a null one is the empty name.
        ASSERT_TRUE(i == 8 || DebugMessengerFactory::GetLogger(
                                  i == 7 ? nullptr : names[i].c_str()) == logger);
        EXPECT_EQ(logger == root, i < 3);
        EXPECT_EQ(Count(names[i]), i < 3 ? 0 : 1) << names[i];
        const char* text = i == 8 ? nullptr : i % 2 ? "a\nb" : "one\n";  // null: the empty text
        logger->Normal(text);
        expected += i < 3 ? "DEBUG - " : "DEBUG[" + names[i] + "] - ";
        expected += i == 8 ? "\n" : i % 2 ? "a\nb\n" : "one\n";
    }
    EXPECT_EQ(capture.text(), expected);
}

// Level lists apply left to right; a malformed one changes nothing (it makes no logger either)
// and gives one error naming its first bad item, or, asked quietly, the problem alone.
TEST_F(Registry, LevelListsApplyLeftToRightOrChangeNothing) {
    const std::string known = " (off, normal, detailed, verbose, inherit)";
    const std::string root = "the root logger has no parent to inherit from";
    const struct {
        std::string list, levels, problem;  // levels: root, lv.a, lv.b, Lv.A
    } cases[] = {
        {"", "1111", ""},
        {" \t ", "1111", ""},
        {"VERBOSE", "4444", ""},
        {" detailed , lv.a = Off ", "3133", ""},
        {"lv.a=off,lv.a=verbose,normal,Lv.A=detailed", "2423", ""},
        {"verbose,lv.b=normal,lv.b=inherit,ROOT=normal", "2222", ""},
        {"normal,,lv.new=verbose", "1111", "bad item '': the item is empty"},
        {"lv.new=verbose, =normal", "1111", "bad item '=normal': no logger name before '='"},
        {"lv.new=verbose,loud,=x", "1111", "bad item 'loud': unknown level 'loud'" + known},
        {"lv.new=normal, lv.a= ", "1111", "bad item 'lv.a=': unknown level ''" + known},
        {"lv.new=normal,inherit", "1111", "bad item 'inherit': " + root},
        {"Root=inherit", "1111", "bad item 'Root=inherit': " + root}};
    Log log;
    Recording recorder{"r", log};
    Port_MsgDispatcher::addMsgMan(&recorder);
    for (const auto& c : cases) {
        tesutest::LoggerLevelsReset::resetAll();
        capture.clear();
        Port::StringBase<char> problem("kept");
        const bool applied = DebugMessengerFactory::SetLevels(c.list, problem);
        EXPECT_EQ(DebugMessengerFactory::SetLevels(c.list), applied) << c.list;
        EXPECT_EQ(applied, c.problem.empty()) << c.list;
        EXPECT_EQ(problem.str(), applied ? "kept" : c.problem);
        EXPECT_EQ(capture.text(),
                  applied ? "" : "ERROR:tesutil - Debug levels not changed: " + c.problem + "\n");
        std::string levels;
        for (const char* name : {"root", "lv.a", "lv.b", "Lv.A"}) {
            const L* l = DebugMessengerFactory::GetLogger(name);
            levels += l->IsVerbose() ? '4' : l->IsDetailed() ? '3' : l->IsNormal() ? '2' : '1';
        }
        EXPECT_EQ(levels, c.levels) << c.list;
    }
    Port_MsgDispatcher::removeMsgMan(&recorder);
    EXPECT_EQ(recorder.origin, "tesutil|../s/Tesu_DebugMessenger|$Revision 0.0$");
    EXPECT_EQ(recorder.type, PORT_MSG_ERROR);
    EXPECT_EQ(Count("lv.new"), 0);
}

}  // namespace
