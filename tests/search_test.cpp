// The search under the installation roots, inside the IP container of each root, and for the
// shipped Java runtime, with its traces on the logger "utilities".
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "Port_Env.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_Utilities.h"

namespace {

using Tesu::Utilities;
using Text = Port::StringBase<char>;

std::string found(const std::string& name, const std::string& path) {
    return "DEBUG[utilities] - Looking for " + name + "\nFound " + path + "\n";
}

// The roots are named through a link to the temporary directory where links can be made, so
// that a result with the link resolved shows.
class SearchTest : public ::testing::Test {
  protected:
    SearchTest() : b(tesutest::WhyNoSymbolicLinks() ? temp.path() : temp.join("l")) {
        if (!tesutest::WhyNoSymbolicLinks()) {
            std::filesystem::create_directory_symlink(temp.path(), b);
        }
        Tesu::DebugMessengerFactory::GetLogger("utilities")
            ->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    }
    Port::PathList roots(std::initializer_list<const char*> names) const {
        Port::PathList list;
        for (const char* name : names) {
            list.Append(b + "/" + name);
        }
        return list;
    }
    std::string under(const std::string& path) const { return tesutest::Native(b + "/" + path); }

    tesutest::LoggerLevelsReset levels;
    tesutest::TempDir temp;
    const std::string b;
    tesutest::MessageCapture capture;
    Text out{"untouched"};
};

TEST_F(SearchTest, FirstRootInListOrderWins) {
    temp.write("r1/lib/a %s.txt", "1");
    temp.write("r2/lib/a %s.txt", "2");
    temp.mkdir("r2/lib/dir");
    tesutest::RootsGuard guard(roots({"none", "r1", "r2"}));
    EXPECT_FALSE(Utilities::GetFullQuarnelPathOf("lib/b.txt", out));
    EXPECT_FALSE(Utilities::GetFullQuarnelPathWithContainer("lib", out));
    EXPECT_EQ(out.str(), "untouched");
    EXPECT_EQ(capture.text(),
              "DEBUG[utilities] - Could not find lib/b.txt\n"
              "DEBUG[utilities] - Could not find lib\n");
    capture.clear();
    EXPECT_TRUE(Utilities::GetFullQuarnelPathOf("lib/a %s.txt", out));
    EXPECT_EQ(out.str(), under("r1/lib/a %s.txt"));
    EXPECT_EQ(capture.text(), found("lib/a %s.txt", out.str()));
    EXPECT_TRUE(Utilities::GetFullQuarnelPathOf("\\lib/dir/", out));  // no doubled separator
    EXPECT_EQ(out.str(), under("r2/lib/dir"));
}

TEST_F(SearchTest, ContainerEntriesInNameOrderUnderRootsInOrder) {
    temp.write("r1/tessel/ip/quarnel", "a file, not a container");
    temp.mkdir("r2/tessel/ip/quarnel");
    temp.write("r3/tessel/ip/quarnel/B/b.v", "");
    temp.write("r3/tessel/ip/quarnel/B/both.v", "");
    temp.write("r3/tessel/ip/quarnel/A/both.v", "");
    temp.write("r4/tessel/ip/quarnel/A/b.v", "");
    temp.write("r4/tessel/ip/quarnel/direct.v", "");
    tesutest::RootsGuard guard(roots({"r0", "r1", "r2", "r3", "r4"}));
    EXPECT_TRUE(Utilities::GetFullQuarnelPathWithContainer("b.v", out));
    EXPECT_EQ(out.str(), under("r3/tessel/ip/quarnel/B/b.v"));
    EXPECT_EQ(capture.text(), found("b.v", out.str()));
    EXPECT_TRUE(Utilities::GetFullQuarnelPathWithContainer("both.v", out));
    EXPECT_EQ(out.str(), under("r3/tessel/ip/quarnel/A/both.v"));
    // Neither the container itself nor the root is searched.
    EXPECT_FALSE(Utilities::GetFullQuarnelPathWithContainer("direct.v", out));
    EXPECT_FALSE(Utilities::GetFullQuarnelPathWithContainer("tessel", out));
}

TEST_F(SearchTest, JavaRuntimeByPlatformName) {
    // "java.exe" on Windows, "java" elsewhere; the other name is not the runtime.
    const std::string dir = "/java/" + Port_Env::GetPlatformPath().str() + "/jre/bin/java";
    const std::string exe = Port_Env::IsNt() ? ".exe" : "";
    temp.write("r1" + dir + (Port_Env::IsNt() ? "" : ".exe"), "");
    temp.write("r2" + dir + exe, "");
    tesutest::RootsGuard guard(roots({"r1", "r2"}));
    EXPECT_TRUE(Utilities::GetJavaExecutablePath(out));
    EXPECT_EQ(out.str(), under("r2" + dir) + exe);
    EXPECT_EQ(capture.text(), found(tesutest::Native(dir) + exe, out.str()));
}

}  // namespace
