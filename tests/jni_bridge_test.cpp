// The Java bridge's four native methods: what each dispatches between borrowing and releasing
// the Java text, on one thread and on several at once.
#include "Tesu_Jni.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Port_Msg.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"

#define TESU_JNI(kind) Java_com_quarnel_tesutil_tessel2_Tessel2MessageCatcher_output##kind##MessageN

namespace {

using Method = void(JNICALL*)(JNIEnv*, jobject, jstring);
using Events = std::vector<std::string>;
using Tesu::DebugMessenger;
using Tesu::DebugMessengerFactory;

// A JNIEnv with only the two string calls, lending `bytes` and logging into `events`.
// Every other entry is null, so any other call crashes.
struct FakeEnv {
    JNIEnv env;  // first member: the JNIEnv* handed out points at the whole object
    JNINativeInterface_ table{};
    Events* events;
    std::string bytes;
    bool failBorrow = false, copyFlagNull = false;
    const char *lent = nullptr, *released = nullptr;

    explicit FakeEnv(Events* log) : events(log) {
        table.GetStringUTFChars = &borrow;
        table.ReleaseStringUTFChars = &release;
        env.functions = &table;
    }
    static const char* JNICALL borrow(JNIEnv* e, jstring, jboolean* isCopy) {
        FakeEnv& self = *reinterpret_cast<FakeEnv*>(e);
        self.events->push_back("borrow");
        self.copyFlagNull = isCopy == nullptr;
        return self.lent = self.failBorrow ? nullptr : self.bytes.c_str();
    }
    static void JNICALL release(JNIEnv* e, jstring, const char* chars) {
        reinterpret_cast<FakeEnv*>(e)->events->push_back("release");
        reinterpret_cast<FakeEnv*>(e)->released = chars;
    }
};

// Logs "issue" into the same list and keeps where the last message came from; may throw.
struct Recorder : Port_MsgMan {
    explicit Recorder(Events& log) : events(log) { Port_MsgDispatcher::addMsgMan(this); }
    Events& events;
    std::string last;
    bool fail = false;

  protected:
    void write(const Port_Msg& m) override {
        events.push_back("issue");
        last =
            fail ? throw std::runtime_error("write failed")
                 : std::to_string(m.type) + "|" + m.application + "|" + m.source + "|" + m.revision;
    }
};

class JniBridge : public ::testing::Test {
  protected:
    tesutest::LoggerLevelsReset levels;
    tesutest::MessageCapture capture;
    Events events;
    FakeEnv fake{&events};
    Recorder recorder{events};
    _jstring javaString;

    void call(Method method, const std::string& text, bool failBorrow = false) {
        events.clear();
        capture.clear();
        fake.bytes = text;
        fake.failBorrow = failBorrow;
        method(&fake.env, nullptr, &javaString);
    }
};

const Events kBorrowIssueRelease = {"borrow", "issue", "release"};

TEST_F(JniBridge, EachMethodIssuesTheBytesVerbatim) {
    DebugMessengerFactory::GetLogger("javavm")->SetLevel(DebugMessenger::DEBUG_NORMAL);
    const std::string bridge = "|tesutil|../s/Tesu_Tessel2MessageCatcher|$Revision: 1.10 $";
    const struct {
        Method method;
        std::string prefix, source;
    } cases[] = {
        {TESU_JNI(Info), "", "7" + bridge},
        {TESU_JNI(Warning), "WARNING:tesutil - ", "1" + bridge},
        {TESU_JNI(Error), "ERROR:tesutil - ", "0" + bridge},
        {TESU_JNI(Debug), "DEBUG[javavm] - ", "7|tesutil|../s/Tesu_DebugMessenger|$Revision 0.0$"}};
    // Format-like, empty, and modified UTF-8 (an encoded NUL and a surrogate pair).
    for (const auto& c : cases) {
        for (const std::string text :
             {"%s%d%n %x", "", "Gr\xC3\xBC \xC0\x80 \xED\xA0\xBD\xED\xB8\x80"}) {
            call(c.method, text);
            EXPECT_EQ(events, kBorrowIssueRelease);
            EXPECT_TRUE(fake.copyFlagNull && fake.released == fake.lent);
            EXPECT_EQ(recorder.last, c.source);
            EXPECT_EQ(capture.text(), c.prefix + text + "\n");
        }
    }
}

TEST_F(JniBridge, DebugTextsFollowTheLevelOfJavavm) {
    DebugMessengerFactory::GetLogger()->SetLevel(DebugMessenger::DEBUG_VERBOSE);
    DebugMessengerFactory::GetLogger("javavm")->SetLevel(DebugMessenger::DEBUG_OFF);
    call(TESU_JNI(Debug), "dropped");
    EXPECT_EQ(events, (Events{"borrow", "release"}));
    DebugMessengerFactory::GetLogger("javavm")->SetLevel(DebugMessenger::DEBUG_INHERIT);
    DebugMessengerFactory::GetLogger()->SetLevel(DebugMessenger::DEBUG_NORMAL);
    call(TESU_JNI(Debug), "inherited");
    EXPECT_EQ(capture.text(), "DEBUG[javavm] - inherited\n");
}

TEST_F(JniBridge, NullTextsFailedBorrowsAndExceptionsStopAtTheBridge) {
    DebugMessengerFactory::GetLogger()->SetLevel(DebugMessenger::DEBUG_VERBOSE);
    for (Method method : {TESU_JNI(Info), TESU_JNI(Warning), TESU_JNI(Error), TESU_JNI(Debug)}) {
        events.clear();
        method(&fake.env, nullptr, nullptr);
        method(nullptr, nullptr, &javaString);
        EXPECT_TRUE(events.empty());
        call(method, "unused", true);
        EXPECT_EQ(events, Events{"borrow"});
        EXPECT_EQ(capture.text(), "");
        // The methods are noexcept: an escaping exception would end the process here.
        recorder.fail = true;
        call(method, "text");
        recorder.fail = false;
        EXPECT_EQ(events, kBorrowIssueRelease);
        EXPECT_EQ(fake.released, fake.lent);
    }
}

// Java threads and a C++ source at once: every line arrives whole, once, and in its thread's
// order; names new to the registry are asked for on every thread at once.
TEST_F(JniBridge, ThreadsAtOnceKeepEveryLineWhole) {
    DebugMessengerFactory::GetLogger("javavm")->SetLevel(DebugMessenger::DEBUG_NORMAL);
    constexpr int kThreads = 4, kMessages = 120;
    auto line = [](int t, int m) {  // message m of thread t as written
        const std::string id = " t" + std::to_string(t) + "m" + std::to_string(m);
        const char* kinds[] = {"java info", "ERROR:tesutil - java error",
                               "DEBUG[javavm] - java debug"};
        return m % 4 < 3 ? kinds[m % 4] + id
                         : "WARNING:tesutil - %n" + std::string(1500, 'a' + t) + id;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &line] {
            Events calls;
            FakeEnv java(&calls);
            _jstring text;
            const Method methods[] = {TESU_JNI(Info), TESU_JNI(Error), TESU_JNI(Debug)};
            for (int m = 0; m < kMessages; ++m) {
                DebugMessengerFactory::GetLogger("bridge.thread." + std::to_string(m));
                const std::string full = line(t, m);
                java.bytes = full.substr(m % 4 < 3 ? full.find("java ") : 18);
                if (m % 4 < 3) {
                    methods[m % 4](&java.env, nullptr, &text);
                } else {
                    Port_MsgManData::createObject("tesutil", "", 0, "")
                        .issueWarning("%s", java.bytes.c_str());
                }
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
        ASSERT_EQ(l, line(t, next[t]++));
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kMessages));
}

}  // namespace
