// The message system (texts per type, switches, registration, activation, issuing forms),
// Tesu::MsgMan, which puts std::cerr and further streams on it while it lives, and the Java
// bridge that feeds it, also from several threads at once.
#include "Tesu_Jni.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Port_File.h"
#include "Port_Msg.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_MsgMan.h"

namespace {

Port_MsgManData Source() {
    return Port_MsgManData::createObject("tesutil", "../tests/port_msg_test", 1, "$Revision$");
}

void Issue(int type, const std::string& text) {
    Source().issue(type, text.data(), text.size());
}

// A Port_MsgStream on its own string stream, registered for its lifetime.
struct Captured {
    std::ostringstream out;
    Port_MsgStream manager{"capture"};
    Captured() {
        manager.addMsgStream(out);
        Port_MsgDispatcher::addMsgMan(&manager);
    }
};

using Log = std::vector<std::string>;

// Logs what it writes ("a:text") and its activations ("a+", "a-"); 1 makes deactivate throw,
// 2 activate, 3 write. Registered by the test; the base destructor unregisters it.
struct Recording : Port_MsgMan {
    Recording(std::string name, Log& log, int failing = 0)
        : name(std::move(name)), log(log), failing(failing) {}
    bool activate() override {
        log.push_back(name + "+");
        return failing == 2 ? throw std::runtime_error("activate") : Port_MsgMan::activate();
    }
    bool deactivate() override {
        log.push_back(name + "-");
        return failing == 1 ? throw std::runtime_error("deactivate") : Port_MsgMan::deactivate();
    }
    void write(const Port_Msg& m) override {
        log.push_back(name + ":" + std::string(m.text, m.length));
        type = failing == 3 ? throw std::runtime_error("write") : m.type;
    }
    std::string name;
    Log& log;
    int failing, type = -1;
};

TEST(PortMsg, EachTypeItsTextAndOneFinalLineFeed) {
    Captured c;
    const Port_MsgManData s = Source();
    s.issueError("Cannot open %s\n", "a.txt");
    s.issueWarning("%d left", 3);
    s.issueFatal("stop");
    s.issueStatus("%s=%d%%", "w", 42);
    s.issueInfo("info");
    s.issueDetail("detail\n\n");
    s.issue(1000, "other code", 10);
    s.issue(PORT_MSG_STATUS, nullptr, 5);
    s.issueStatus(Port::StringBase<char>("%s%d%n"));
    s.issueError(Port::StringBase<char>("100% sure"));
    s.issueWarning(Port::StringBase<char>("a\0b\n", 4));
    Port_MsgManData::createObject(nullptr, nullptr, 0, nullptr).issueError("x");
    EXPECT_EQ(c.out.str(),
              "ERROR:tesutil - Cannot open a.txt\nWARNING:tesutil - 3 left\nFATAL:tesutil - "
              "stop\nw=42%\ninfo\ndetail\n\nother code\n\n%s%d%n\nERROR:tesutil - 100% sure\n" +
                  std::string("WARNING:tesutil - a\0b\n", 22) + "ERROR: - x\n");
    // Formatted texts on both sides of the formatting buffer's size, and far beyond it.
    for (std::size_t length : {1023u, 1024u, 100000u}) {
        c.out.str("");
        s.issueStatus("%s", std::string(length, 'x').c_str());
        EXPECT_EQ(c.out.str(), std::string(length, 'x') + "\n") << length;
    }
}

TEST(PortMsg, SwitchesPerStreamAndType) {
    Captured c;
    Port_MsgStream& m = c.manager;
    std::ostringstream second, stranger;
    m.addMsgStream(second);
    m.disableMsgType(c.out, PORT_MSG_STATUS);
    for (int type : {0, 1000, 2000}) {  // 1000 and 2000 are not the bits 40 and 16
        m.disableMsgType(second, type);
    }
    m.addMsgStream(second);  // again: keeps its switches, writes once
    m.enableMsgType(second, 1000);
    m.enableMsgType(stranger, 0);
    EXPECT_FALSE(m.isMsgTypeEnabled(c.out, PORT_MSG_STATUS));
    EXPECT_TRUE(m.isMsgTypeEnabled(second, PORT_MSG_STATUS));
    EXPECT_FALSE(m.isMsgTypeEnabled(stranger, 0));
    for (int type : {0, 7, 16, 40, 63, 64, 1000, 2000}) {
        Issue(type, std::to_string(type));
    }
    m.removeMsgStream(second);
    m.removeMsgStream(stranger);
    Issue(1, "after");
    EXPECT_EQ(second.str(), "7\n16\n40\n63\n64\n1000\n");
    EXPECT_EQ(c.out.str(),
              "ERROR:tesutil - 0\n16\n40\n63\n64\n1000\n2000\nWARNING:tesutil - after\n");
    EXPECT_FALSE(m.isMsgTypeEnabled(second, PORT_MSG_WARNING));
}

TEST(PortMsg, PortStreamsAndMessagesIssuedDuringAWrite) {
    // A stream buffer that issues a message while the first text is written to it.
    struct Issuing : std::stringbuf {
        bool issued = false;
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            if (!std::exchange(issued, true)) {
                Source().issueError("inner");
            }
            return std::stringbuf::xsputn(s, n);
        }
    } buffer;
    std::ostream out(&buffer);
    tesutest::TempDir dir;
    Port::Stream* file = Port::File::open(dir.join("m.log").c_str(), Port::File::WRITE, true);
    ASSERT_NE(file, nullptr);
    {
        Captured c;
        c.manager.addMsgStream(out);
        c.manager.addMsgStream(*file);
        c.manager.disableMsgType(*file, PORT_MSG_ERROR);
        c.manager.disableMsgType(*file, PORT_MSG_INFO);
        c.manager.enableMsgType(*file, PORT_MSG_INFO);
        EXPECT_FALSE(c.manager.isMsgTypeEnabled(*file, PORT_MSG_ERROR));
        EXPECT_TRUE(c.manager.isMsgTypeEnabled(*file, PORT_MSG_INFO));
        Source().issueWarning("outer");
        c.manager.removeMsgStream(*file);
        EXPECT_FALSE(c.manager.isMsgTypeEnabled(*file, PORT_MSG_INFO));
        Issue(8, "after removal");
    }
    EXPECT_EQ(buffer.str(), "ERROR:tesutil - inner\nWARNING:tesutil - outer\nafter removal\n");
    ASSERT_TRUE(Port::File::close(file));
    std::ifstream in(dir.join("m.log"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "WARNING:tesutil - outer\n");
}

TEST(PortMsg, RegistrationAndActivation) {
    Log log;
    Recording a("a", log), b("b", log);
    EXPECT_FALSE(Port_MsgDispatcher::addMsgMan(nullptr));
    EXPECT_TRUE(Port_MsgDispatcher::addMsgMan(&a));
    EXPECT_TRUE(Port_MsgDispatcher::addMsgMan(&b));
    EXPECT_FALSE(Port_MsgDispatcher::addMsgMan(&a));
    Port_MsgManList snapshot = Port_MsgDispatcher::getAllMsgMans();
    EXPECT_TRUE(snapshot.size() == 2 && snapshot[0] == &a && snapshot[1] == &b);
    Issue(7, "one");
    EXPECT_TRUE(Port_MsgDispatcher::removeMsgMan(&a));
    EXPECT_FALSE(Port_MsgDispatcher::removeMsgMan(&a));
    EXPECT_FALSE(Port_MsgDispatcher::removeMsgMan(nullptr));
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
            const auto manager = level == 5
                                     ? std::make_unique<Tesu::MsgMan>()
                                     : std::make_unique<Tesu::MsgMan>(
                                           Tesu::MsgMan::DiagnosticLevel(level == 4 ? 5 : level));
            for (char type : std::string("0124783")) {
                Issue(type - '0', std::string(1, type));
            }
        }
        std::cerr.rdbuf(saved);
        std::string reached;
        std::istringstream lines(cerr.str());
        for (std::string line; std::getline(lines, line);) {
            reached += line.back();
        }
        EXPECT_EQ(reached, cases[level]) << cerr.str();
    }
}

// A new MsgMan silences every manager registered before it; its end activates all that are
// left. A manager that throws makes construction fail (restoring what it silenced, registering
// nothing) but not destruction.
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

#define TESU_JNI(kind) Java_com_quarnel_tesutil_tessel2_Tessel2MessageCatcher_output##kind##MessageN
using Method = void(JNICALL*)(JNIEnv*, jobject, jstring);
const Method kMethods[] = {TESU_JNI(Info), TESU_JNI(Warning), TESU_JNI(Error), TESU_JNI(Debug)};
const char* const kPrefixes[] = {"", "WARNING:tesutil - ", "ERROR:tesutil - ", "DEBUG[javavm] - "};

// A JNIEnv with only the two string calls, lending `bytes` and logging into `log`. Every other
// entry is null, so any other call crashes.
struct FakeEnv {
    JNIEnv env;  // first member: the JNIEnv* handed out points at the whole object
    JNINativeInterface_ table{};
    Log& log;
    std::string bytes;
    bool failBorrow = false, copyFlagNull = false;
    const char *lent = nullptr, *released = nullptr;

    explicit FakeEnv(Log& events) : log(events) {
        table.GetStringUTFChars = &borrow;
        table.ReleaseStringUTFChars = &release;
        env.functions = &table;
    }
    static const char* JNICALL borrow(JNIEnv* e, jstring, jboolean* isCopy) {
        FakeEnv& self = *reinterpret_cast<FakeEnv*>(e);
        self.log.push_back("borrow");
        self.copyFlagNull = isCopy == nullptr;
        return self.lent = self.failBorrow ? nullptr : self.bytes.c_str();
    }
    static void JNICALL release(JNIEnv* e, jstring, const char* chars) {
        reinterpret_cast<FakeEnv*>(e)->log.push_back("release");
        reinterpret_cast<FakeEnv*>(e)->released = chars;
    }
};

// The bridge's messages, captured through a Tesu::MsgMan and logged next to the JNI calls.
class JniBridge : public ::testing::Test {
  protected:
    tesutest::LoggerLevelsReset levels;
    tesutest::MessageCapture capture;
    Log log;
    FakeEnv fake{log};
    Recording recorder{"issue", log};
    _jstring javaString;

    void SetUp() override { Port_MsgDispatcher::addMsgMan(&recorder); }
    void call(int method, const std::string& text, bool failBorrow = false) {
        log.clear();
        capture.clear();
        fake.bytes = text;
        fake.failBorrow = failBorrow;
        kMethods[method](&fake.env, nullptr, &javaString);
    }
};

TEST_F(JniBridge, EachMethodIssuesTheBytesVerbatimBetweenBorrowAndRelease) {
    Tesu::DebugMessengerFactory::GetLogger("javavm")->SetLevel(Tesu::DebugMessenger::DEBUG_NORMAL);
    const int types[] = {PORT_MSG_STATUS, PORT_MSG_WARNING, PORT_MSG_ERROR, PORT_MSG_STATUS};
    for (int i = 0; i < 4; ++i) {
        // Format-like, empty, and modified UTF-8 (an encoded NUL and a surrogate pair).
        for (const std::string text :
             {"%s%d%n", "", "Gr\xC3\xBC \xC0\x80 \xED\xA0\xBD\xED\xB8\x80"}) {
            call(i, text);
            const std::string issued = (i == 3 ? "DEBUG[javavm] - " + text + "\n" : text);
            EXPECT_EQ(log, (Log{"borrow", "issue:" + issued, "release"}));
            EXPECT_TRUE(fake.copyFlagNull && fake.released == fake.lent);
            EXPECT_EQ(recorder.type, types[i]);
            EXPECT_EQ(capture.text(), kPrefixes[i] + text + "\n");
        }
    }
    // Debug texts follow the level of "javavm", also when it inherits the root's.
    Tesu::DebugMessengerFactory::GetLogger("javavm")->SetLevel(Tesu::DebugMessenger::DEBUG_OFF);
    Tesu::DebugMessengerFactory::GetLogger()->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    call(3, "dropped");
    EXPECT_EQ(log, (Log{"borrow", "release"}));
    Tesu::DebugMessengerFactory::GetLogger("javavm")->SetLevel(Tesu::DebugMessenger::DEBUG_INHERIT);
    call(3, "inherited");
    EXPECT_EQ(capture.text(), "DEBUG[javavm] - inherited\n");
}

TEST_F(JniBridge, NullTextsFailedBorrowsAndExceptionsStopAtTheBridge) {
    Tesu::DebugMessengerFactory::GetLogger()->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    for (int i = 0; i < 4; ++i) {
        log.clear();
        kMethods[i](&fake.env, nullptr, nullptr);
        kMethods[i](nullptr, nullptr, &javaString);
        EXPECT_TRUE(log.empty());
        call(i, "unused", true);
        EXPECT_EQ(log, Log{"borrow"});
        EXPECT_EQ(capture.text(), "");
        // The methods are noexcept: an escaping exception would end the process here.
        recorder.failing = 3;
        call(i, "text");
        recorder.failing = 0;
        EXPECT_EQ(log.back(), "release");
        EXPECT_EQ(fake.released, fake.lent);
    }
}

// Java threads at once: every line arrives whole, once, and in its thread's order; names new to
// the registry are asked for on every thread at once.
TEST_F(JniBridge, ThreadsAtOnceKeepEveryLineWhole) {
    Tesu::DebugMessengerFactory::GetLogger("javavm")->SetLevel(Tesu::DebugMessenger::DEBUG_NORMAL);
    constexpr int kThreads = 4, kMessages = 120;
    auto text = [](int t, int m) {
        return "%n" + std::string(100 + 400 * t, char('a' + t)) + " t" + std::to_string(t) + "m" +
               std::to_string(m);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &text] {
            Log calls;
            FakeEnv java(calls);
            _jstring string;
            for (int m = 0; m < kMessages; ++m) {
                Tesu::DebugMessengerFactory::GetLogger("bridge.thread." + std::to_string(m));
                java.bytes = text(t, m);
                kMethods[m % 4](&java.env, nullptr, &string);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<int> next(kThreads, 0);
    std::istringstream lines(capture.text());
    for (std::string l; std::getline(lines, l);) {
        const int t = l[l.rfind(" t") + 2] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads) << l.substr(0, 80);
        ASSERT_EQ(l, kPrefixes[next[t] % 4] + text(t, next[t])) << l.substr(0, 80);
        ++next[t];
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kMessages));
}

}  // namespace
