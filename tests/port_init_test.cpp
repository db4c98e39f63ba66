// Init objects: their counts, the release of the message system by the last one, and the
// recorder (also from several threads, for the ThreadSanitizer job).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Port_Init.h"
#include "Port_Msg.h"

namespace {

// The record as "owner|what|+" / "owner|what|-" lines.
std::vector<std::string> recorded() {
    // The lines keep the order of the events, so comparing whole vectors also checks the order.
    std::vector<std::string> lines;
    for (const Port::InitEvent& event : Port::InitRecorder::Events()) {
        lines.push_back(event.owner.str() + "|" + event.what.str() +
                        (event.constructed ? "|+" : "|-"));
    }
    return lines;
}

TEST(InitObjects, RecordedInOrderAndCountedPerKind) {
    // Other init objects of the process may already live, so the counts are checked against these
    // starting values rather than against zero.
    const int files = Port::FileInit::liveCount(), messages = Port_MsgManInit::liveCount();
    Port::InitRecorder::Start();
    EXPECT_TRUE(Port::InitRecorder::IsRecording());
    {
        Port::FileInit file("modA");
        Port::PathListInit path("modA");
        CitP::InstanceTableInit table("modA");
        CitP::FactoryInit factory("modA");
        Port_MsgManInit message("modA");
        // A hand-written note goes into the record in call order, between the constructions and
        // the destructions.
        Port::InitRecorder::Note("modA", "rootLogger", true);
        EXPECT_EQ(Port::FileInit::liveCount(), files + 1);
        EXPECT_EQ(Port_MsgManInit::liveCount(), messages + 1);
    }
    // Leaving the scope destroys the objects in reverse declaration order, so the expected "-"
    // lines mirror the "+" lines.
    EXPECT_EQ(Port::FileInit::liveCount(), files);
    EXPECT_EQ(Port_MsgManInit::liveCount(), messages);
    Port::InitRecorder::Stop();
    EXPECT_FALSE(Port::InitRecorder::IsRecording());
    { Port::FileInit ignored("modB"); }
    Port::InitRecorder::Note("modB", "ignored", true);
    const std::vector<std::string> expected = {
        "modA|Port::FileInit|+",     "modA|Port::PathListInit|+", "modA|CitP::InstanceTableInit|+",
        "modA|CitP::FactoryInit|+",  "modA|Port_MsgManInit|+",    "modA|rootLogger|+",
        "modA|Port_MsgManInit|-",    "modA|CitP::FactoryInit|-",  "modA|CitP::InstanceTableInit|-",
        "modA|Port::PathListInit|-", "modA|Port::FileInit|-"};
    EXPECT_EQ(recorded(), expected);
    Port::InitRecorder::Start();
    EXPECT_TRUE(recorded().empty()) << "Start clears the record";
    Port::InitRecorder::Stop();
}

// Drops every message; it serves only as a pointer that can be registered and looked up.
class NullMan : public Port_MsgMan {
  protected:
    void write(const Port_Msg&) override {}
};

bool isRegistered(Port_MsgMan* manager) {
    Port_MsgManList list = Port_MsgDispatcher::getAllMsgMans();
    for (Port_MsgManListIterator it = list.begin(); it != list.end(); it++) {
        if (*it == manager) {
            return true;
        }
    }
    return false;
}

TEST(InitObjects, OnlyTheLastMessageSystemInitForgetsTheManagers) {
    NullMan manager;
    // The optional lets the test destroy the outer init at a chosen point, before the manager.
    std::optional<Port_MsgManInit> outer(std::in_place, "test");
    ASSERT_TRUE(Port_MsgDispatcher::addMsgMan(&manager));
    { Port_MsgManInit inner("test"); }
    EXPECT_TRUE(isRegistered(&manager));
    // The effect of the last init can only be seen when the outer one is the only one alive.
    if (Port_MsgManInit::liveCount() == 1) {  // no library of this process holds one
        outer.reset();
        EXPECT_FALSE(isRegistered(&manager));
        // Adding it again succeeds only because the release removed it.
        EXPECT_TRUE(Port_MsgDispatcher::addMsgMan(&manager));
    }
    // Unregisters the stack object before it goes out of scope.
    EXPECT_TRUE(Port_MsgDispatcher::removeMsgMan(&manager));
}

TEST(InitObjects, RecorderTakesEventsFromSeveralThreads) {
    Port::InitRecorder::Start();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) {
                Port::FileInit file("thread");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Port::InitRecorder::Stop();
    const std::vector<std::string> lines = recorded();
    // Four threads making 100 objects each give 400 construction and 400 destruction events.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "thread|Port::FileInit|+"), 400);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "thread|Port::FileInit|-"), 400);
}

}  // namespace
