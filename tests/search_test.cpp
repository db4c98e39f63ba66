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

namespace fs = std::filesystem;
using Tesu::Utilities;

std::string found(const std::string& name, const std::string& path) {
    return "DEBUG[utilities] - Looking for " + name + "\nFound " + path + "\n";
}
std::string missing(const std::string& name) {
    return "DEBUG[utilities] - Could not find " + name + "\n";
}

// Roots are named through a link to the temporary directory where links can be made: the
// results keep the link.
class SearchTest : public ::testing::Test {
  protected:
    SearchTest() : b(tesutest::WhyNoSymbolicLinks() ? temp.path() : temp.join("l")) {
        if (!tesutest::WhyNoSymbolicLinks()) {
            fs::create_directory_symlink(temp.path(), b);
        }
        Tesu::DebugMessengerFactory::GetLogger("utilities")
            ->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    }
    Port::PathList roots(std::initializer_list<std::string> names) const {
        Port::PathList list;
        for (const std::string& name : names) {
            list.Append(name.empty() || name[0] != '/' ? name : b + name);
        }
        return list;
    }
    // One search of either kind; the output is preset so that an untouched one shows.
    bool search(bool container, const std::string& name, std::string& out) {
        Port::StringBase<char> path("untouched");
        const bool ok = container ? Utilities::GetFullQuarnelPathWithContainer(name, path)
                                  : Utilities::GetFullQuarnelPathOf(name, path);
        out = path.str();
        return ok;
    }
    std::string under(const std::string& path) const { return tesutest::Native(b + path); }

    tesutest::LoggerLevelsReset levels;
    tesutest::TempDir temp;
    const std::string b;
    tesutest::MessageCapture capture;
};

TEST_F(SearchTest, FirstRootInListOrderWins) {
    temp.write("r1/lib/a %s.txt", "1");
    temp.write("r2/lib/a %s.txt", "2");
    temp.write("r2/lib/only2.txt", "2");
    temp.mkdir("r2/lib/dir");
    std::string out;
    {
        tesutest::RootsGuard guard(roots({"/none", "/r1", "/r2"}));
        EXPECT_TRUE(search(false, "lib/a %s.txt", out));
        EXPECT_EQ(out, under("/r1/lib/a %s.txt"));
        EXPECT_EQ(capture.text(), found("lib/a %s.txt", out));
        EXPECT_TRUE(search(false, "lib/only2.txt", out));
        EXPECT_EQ(out, under("/r2/lib/only2.txt"));
        EXPECT_TRUE(search(false, "\\lib/dir/", out));  // a directory; no doubled separator
        EXPECT_EQ(out, under("/r2/lib/dir"));
        capture.clear();
        EXPECT_FALSE(search(false, "lib/b.txt", out));
        EXPECT_EQ(out, "untouched");
        EXPECT_FALSE(search(true, "lib", out));
        EXPECT_EQ(out, "untouched");
        EXPECT_EQ(capture.text(), missing("lib/b.txt") + missing("lib"));
    }
    tesutest::RootsGuard guard(roots({"/r2/", "/r1"}));
    EXPECT_TRUE(search(false, "lib/a %s.txt", out));
    EXPECT_EQ(out, under("/r2/lib/a %s.txt"));
}

TEST_F(SearchTest, EmptyNameGivesFirstExistingRootMadeAbsolute) {
    temp.mkdir("r2");
    tesutest::WorkingDirectoryRestorer restorer;
    fs::current_path(b);
    tesutest::RootsGuard guard(roots({"none", "./r2/"}));
    std::string out;
    EXPECT_TRUE(search(false, "", out));
    EXPECT_EQ(out, tesutest::Native(fs::current_path().string() + "/r2"));
}

TEST_F(SearchTest, ContainerEntriesInNameOrderUnderRootsInOrder) {
    const std::string c = "r3/tessel/ip/quarnel/";
    temp.write("r1/tessel/ip/quarnel", "a file, not a container");
    temp.mkdir("r2/tessel/ip/quarnel");
    temp.write(c + "B/only_b.v", "");
    temp.write(c + "B/both.v", "");
    temp.write(c + "A/both.v", "");
    temp.write(c + "direct.v", "");
    temp.mkdir(c + "A/sub");
    temp.write("r4/tessel/ip/quarnel/A/only_b.v", "");
    tesutest::RootsGuard guard(roots({"/r0", "/r1", "/r2", "/r3", "/r4"}));
    std::string out;
    EXPECT_TRUE(search(true, "only_b.v", out));
    EXPECT_EQ(out, under("/" + c + "B/only_b.v"));
    EXPECT_EQ(capture.text(), found("only_b.v", out));
    EXPECT_TRUE(search(true, "both.v", out));
    EXPECT_EQ(out, under("/" + c + "A/both.v"));
    EXPECT_TRUE(search(true, "sub", out));
    EXPECT_EQ(out, under("/" + c + "A/sub"));
    // Neither the container itself nor the root is searched.
    capture.clear();
    EXPECT_FALSE(search(true, "direct.v", out));
    EXPECT_FALSE(search(true, "tessel", out));
    EXPECT_EQ(capture.text(), missing("direct.v") + missing("tessel"));
}

TEST_F(SearchTest, JavaRuntimeByPlatformName) {
    // "java.exe" on Windows, "java" elsewhere; the other name is not the runtime.
    const std::string dir = "/java/" + Port_Env::GetPlatformPath().str() + "/jre/bin/";
    const std::string exe = Port_Env::IsNt() ? ".exe" : "";
    const std::string name = tesutest::Native(dir + "java") + exe;
    temp.write("r1" + dir + "java" + (Port_Env::IsNt() ? "" : ".exe"), "");
    temp.write("r2" + dir + "java" + exe, "");
    temp.write("r3" + dir + "java" + exe, "");
    Port::StringBase<char> out("untouched");
    {
        tesutest::RootsGuard guard(roots({"/r1"}));
        EXPECT_FALSE(Utilities::GetJavaExecutablePath(out));
        EXPECT_EQ(out.str(), "untouched");
        EXPECT_EQ(capture.text(), missing(name));
    }
    capture.clear();
    tesutest::RootsGuard guard(roots({"/r1", "/r2", "/r3"}));
    EXPECT_TRUE(Utilities::GetJavaExecutablePath(out));
    EXPECT_EQ(out.str(), under("/r2") + name);
    EXPECT_EQ(capture.text(), found(name, out.str()));
}

}  // namespace
