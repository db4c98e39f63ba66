// Loads and unloads libTesu_Utilities by hand (this program is not linked to it): the modules'
// init objects are made in module order and destroyed in exact reverse; the root logger and the
// registry, made right after their module's, outlive the unload; the library really goes away.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Port_Init.h"
#include "Port_Msg.h"
#include "TestPlatform.h"
#include "Tesu_DebugMessenger.h"

// The root logger and the registry are leaked on purpose: LeakSanitizer ignores the load's blocks.
#if defined(_WIN32)
void (*const __lsan_disable)() = nullptr;
void (*const __lsan_enable)() = nullptr;
#else
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));
#endif

namespace {

std::vector<std::string> Events() {  // as "+owner/what" or "-owner/what"
    std::vector<std::string> events;
    for (const Port::InitEvent& event : Port::InitRecorder::Events()) {
        events.push_back((event.constructed ? "+" : "-") + event.owner.str() + "/" +
                         event.what.str());
    }
    return events;
}

TEST(LibraryFrame, LoadBuildsInModuleOrderUnloadDestroysInReverseAndKeepsTheRegistry) {
    std::ostringstream output;
    Port_MsgStream capture("library frame test");
    capture.addMsgStream(output);
    ASSERT_TRUE(Port_MsgDispatcher::addMsgMan(&capture));
    if (__lsan_disable != nullptr)
        __lsan_disable();
    // The program's own message-system init object outlives the library's.
    std::optional<Port_MsgManInit> hold(std::in_place, "library frame test");
    Port::InitRecorder::Start();
    const tesutest::library::Handle library = tesutest::library::Open(TESU_LIBRARY_FILE);
    ASSERT_NE(library, nullptr) << tesutest::library::LastError();
    std::vector<std::string> load, unload;
    for (const char* module :
         {"Tesu_Tessel2MessageCatcher", "Tesu_DebugMessenger", "Tesu_IPUpdateInfo", "Tesu_MsgMan",
          "Tesu_SetWorkingDirectory", "Tesu_Utilities"}) {
        for (const char* object :
             {"Port::FileInit", "Port::PathListInit", "CitP::InstanceTableInit",
              "CitP::FactoryInit", "Port_MsgManInit"}) {
            load.push_back(std::string("+") + module + "/" + object);
            unload.insert(unload.begin(), std::string("-") + module + "/" + object);
        }
        if (std::string(module) == "Tesu_DebugMessenger") {
            load.insert(load.end(),
                        {"+Tesu_DebugMessenger/rootLogger", "+Tesu_DebugMessenger/loggerTable"});
        }
    }
    EXPECT_EQ(Events(), load);

    void* const getRoot =
        tesutest::library::Symbol(library, "_ZN4Tesu21DebugMessengerFactory9GetLoggerEv");
    ASSERT_NE(getRoot, nullptr) << tesutest::library::LastError();
    // Set to write, so that a destroyed root would say so with its total-time line.
    reinterpret_cast<Tesu::DebugMessenger* (*)()>(getRoot)()->SetLevel(
        Tesu::DebugMessenger::DEBUG_NORMAL);
    ASSERT_TRUE(tesutest::library::Close(library)) << tesutest::library::LastError();
    Port::InitRecorder::Stop();
    if (__lsan_enable != nullptr)
        __lsan_enable();
    EXPECT_FALSE(tesutest::library::IsLoaded(TESU_LIBRARY_FILE));
    load.insert(load.end(), unload.begin(), unload.end());
    EXPECT_EQ(Events(), load);
    EXPECT_EQ(output.str(), "");
    // The managers stay while one init object lives, and go with the last.
    const Port_MsgManData source = Port_MsgManData::createObject("frame", "t", 1, "1");
    source.issueInfo("after the unload");
    hold.reset();
    source.issueInfo("after the last init object");
    EXPECT_EQ(output.str(), "after the unload\n");
    EXPECT_FALSE(Port_MsgDispatcher::removeMsgMan(&capture));
}

}  // namespace
