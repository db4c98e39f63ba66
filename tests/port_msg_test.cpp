// Messages, Tesu::MsgMan, the Java bridge, loggers and init objects, also on threads (for TSan).
#include "Tesu_Jni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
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

namespace {

using L = Tesu::DebugMessenger;
using Tesu::DebugMessengerFactory;
using Log = std::vector<std::string>;

void Issue(int type, const std::string& text) {
    Port_MsgManData::createObject("tesutil", "t", 1, "$Revision$")
        .issue(type, text.data(), text.size());
}

// Logs writes ("a:x") and activations ("a+", "a-"); failing 1/2/3 throws in
// deactivate/activate/write.
struct Recording : Port_MsgMan {
    Recording(std::string name, Log& log, int failing = 0)
        : name(std::move(name)), log(log), failing(failing) {}
    bool activate() override {
        log.push_back(name + "+");
        return failing == 2 ? throw std::runtime_error("a") : Port_MsgMan::activate();
    }
    bool deactivate() override {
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
        s.issueStatus("%s", std::string(length, 'x').c_str());
        EXPECT_EQ(c.text(), std::string(length, 'x') + "\n") << length;
    }
}

TEST(PortMsg, SwitchesPerStreamAndType) {
    Port_MsgStream m("switches");
    std::ostringstream first, second;
    m.addMsgStream(first);
    m.addMsgStream(second);
    ASSERT_TRUE(Port_MsgDispatcher::addMsgMan(&m));
    m.disableMsgType(first, PORT_MSG_STATUS);
    for (int type : {0, 1000, 2000}) {  // 1000 and 2000 are not the bits 40 and 16
        m.disableMsgType(second, type);
    }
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

TEST(PortMsg, MessagesIssuedDuringAWrite) {
    struct Issuing : std::stringbuf {  // issues a message while the first text is written to it
        bool issued = false;
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            if (!std::exchange(issued, true))
                Issue(PORT_MSG_ERROR, "inner");
            return std::stringbuf::xsputn(s, n);
        }
    } buffer;
    std::ostream out(&buffer);
    {
        Tesu::MsgMan m(Tesu::MsgMan::DIAG_SILENT);
        m.addMsgStream(out);
        Issue(PORT_MSG_WARNING, "outer");
        m.removeMsgStream(out);
        Issue(PORT_MSG_ERROR, "after");
    }
    EXPECT_EQ(buffer.str(), "ERROR:tesutil - inner\nWARNING:tesutil - outer\n");
}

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
    EXPECT_FALSE(b.activate());
    EXPECT_TRUE(b.deactivate());
    EXPECT_FALSE(b.deactivate());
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

// A MsgMan silences the managers before it while it lives; one that throws fails its construction.
TEST(MsgMan, SilencesTheOthersWhileItLives) {
    Log log;
    Recording y("y", log, 2), a("a", log), x("x", log, 1);
    Port_MsgDispatcher::addMsgMan(&y);
    Port_MsgDispatcher::addMsgMan(&a);
    std::ostringstream older, newer;
    Tesu::MsgMan m1(Tesu::MsgMan::DIAG_SILENT);
    m1.addMsgStream(older);
    {
        Tesu::MsgMan m2(Tesu::MsgMan::DIAG_SILENT);
        m2.addMsgStream(newer);
        Issue(0, "newest only");
    }
    Issue(0, "older");
    Port_MsgDispatcher::addMsgMan(&x);
    EXPECT_THROW(Tesu::MsgMan{}, std::runtime_error);
    EXPECT_EQ(Port_MsgDispatcher::getAllMsgMans().size(), 4u);
    Issue(7, "still heard");
    EXPECT_EQ(older.str() + newer.str(),
              "ERROR:tesutil - older\nstill heard\nERROR:tesutil - newest only\n");
    m1.removeMsgStream(older);
    EXPECT_EQ(log, (Log{"y-", "a-", "y-", "a-", "y+", "a+", "a:older", "y-", "a-", "x-", "a+", "x+",
                        "a:still heard", "x:still heard"}));
}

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

// Threads at once: lines whole and in order; new logger names and init objects on each thread.
TEST_F(JniBridge, ThreadsAtOnceKeepEveryLineWhole) {
    DebugMessengerFactory::GetLogger("javavm")->SetLevel(L::DEBUG_NORMAL);
    constexpr int kThreads = 4, kMessages = 120;
    auto text = [](int t, int m) {
        return "%n \xED\xA0\xBD" + std::to_string(m) + std::string(100 + 400 * t, char('a' + t));
    };
    std::vector<std::thread> threads;
    Port::InitRecorder::Start();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &text] {
            Log calls;
            FakeEnv java(calls);
            for (int m = 0; m < kMessages; ++m) {
                Port::FileInit init("thread");
                DebugMessengerFactory::GetLogger("bridge.thread." + std::to_string(m));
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
}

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
    const std::string names[] = {"root", "Root",     "ROOT",     "roots",
                                 "noot", "Reg.Case", "reg.case", std::string("r\0%s", 4)};
    std::string expected;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        L* logger = DebugMessengerFactory::GetLogger(names[i]);
        ASSERT_EQ(DebugMessengerFactory::GetLogger(names[i]), logger);
        EXPECT_EQ(logger == root, i < 3);
        EXPECT_EQ(Count(names[i]), i < 3 ? 0 : 1) << names[i];
        logger->Normal(i % 2 ? "a\nb" : "one\n");
        expected +=
            (i < 3 ? "DEBUG - " : "DEBUG[" + names[i] + "] - ") + (i % 2 ? "a\nb\n" : "one\n");
    }
    EXPECT_EQ(capture.text(), expected);
}

}  // namespace
