// Path texts and the search under the installation roots, on a real tree in a temporary
// directory. Where links can be made, the tree is named through a link to it, so that a result
// with the link resolved shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "Port_Env.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_Utilities.h"

namespace {

using Tesu::Utilities;

TEST(Paths, TrailingSeparatorIsSlashOrBackslash) {
    const std::pair<const char*, bool> cases[] = {
        {"a/", true}, {"a\\", true}, {"", false}, {"a", false}, {"a\\b", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Utilities::IsTerminatedWithPathSeparator(c.first), c.second) << c.first;
    }
}

class PathsTest : public ::testing::Test {
  protected:
    PathsTest() : b(tesutest::WhyNoSymbolicLinks() ? temp.path() : temp.join("l")) {
        if (!tesutest::WhyNoSymbolicLinks()) {
            std::filesystem::create_directory_symlink(temp.path(), b);
        }
        Tesu::DebugMessengerFactory::GetLogger("utilities")
            ->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    }
    // A text under the tree ("/x"), or the text itself (empty, or starting with ".").
    std::string at(const std::string& text) const {
        return text.empty() || text[0] == '.' ? text : b + text;
    }
    std::string under(const std::string& path) const { return tesutest::Native(b + "/" + path); }
    Port::PathList roots(std::initializer_list<const char*> names) const {
        Port::PathList list;
        for (const char* name : names) {
            list.Append(b + "/" + name);
        }
        return list;
    }
    static std::string found(const std::string& name, const std::string& path) {
        return "DEBUG[utilities] - Looking for " + name + "\nFound " + path + "\n";
    }

    tesutest::LoggerLevelsReset levels;
    tesutest::TempDir temp;
    const std::string b;
    tesutest::MessageCapture capture;
    Port::StringBase<char> out{"untouched"};
};

TEST_F(PathsTest, TerminatedAbsoluteDirectoryAndRelativeForms) {
    if (const char* reason = tesutest::WhyNoSymbolicLinks()) {
        GTEST_SKIP() << reason << "; the cases expect POSIX texts";
    }
    temp.mkdir("dir/sub");
    temp.write("dir/file.txt", "x");
    const struct {
        const char *in, *terminated, *absolute, *directory;
    } cases[] = {{"", "", "", ""},
                 {"/dir", "/dir/", "/dir/", "/dir/"},
                 {"/dir\\", "/dir\\", "/dir/", "/dir/"},
                 {"\\dir", "\\dir/", "/dir/", "/dir/"},
                 {"/dir/sub/..", "/dir/sub/../", "/dir/", "/dir/"},
                 {"/dir/file.txt", "/dir/file.txt", "/dir/file.txt", "/dir/"},
                 {"\\dir\\file.txt", "\\dir\\file.txt", "/dir/file.txt", "/dir/"},
                 {"/missing/deeper", "/missing/deeper/", "/missing/deeper", "/missing/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Utilities::TerminateWithPathSeparator(at(c.in)).str(), at(c.terminated)) << c.in;
        EXPECT_EQ(Utilities::GetAbsolutePath(at(c.in)).str(), at(c.absolute)) << c.in;
        EXPECT_EQ(Utilities::GetAbsoluteDirectory(at(c.in)).str(), at(c.directory)) << c.in;
    }
    temp.write("dir2/x", "");
    const struct {
        const char *base, *path, *relative;
    } relative[] = {{"/dir", "", ""},
                    {"/dir/", "/dir\\", "./"},
                    {"/dir", "/dir/sub", "./sub/"},
                    {"/dir/file.txt", "/dir/file.txt", "./file.txt"},  // a file means its directory
                    {"/dir/sub", "/dir/file.txt", "/dir/file.txt"},
                    {"", "/dir/./sub", "/dir/sub/"},
                    {"/dir", "/dir2/x", "/dir2/x"}};  // a name that merely begins with the base's
    for (const auto& c : relative) {
        EXPECT_EQ(Utilities::MakeRelativePath(at(c.base), at(c.path)).str(), at(c.relative))
            << c.base << " " << c.path;
    }
    EXPECT_EQ(capture.text(), "");
}

TEST_F(PathsTest, SearchTakesTheFirstRootInListOrder) {
    temp.write("r1/lib/a %s.txt", "1");
    temp.write("r2/lib/a %s.txt", "2");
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
}

TEST_F(PathsTest, SearchesContainerEntriesInNameOrderUnderRootsInOrder) {
    temp.write("r1/tessel/ip/quarnel/B/b.v", "");
    temp.write("r1/tessel/ip/quarnel/B/both.v", "");
    temp.mkdir("r1/tessel/ip/quarnel/A/both.v");
    temp.write("r2/tessel/ip/quarnel/A/b.v", "");
    temp.write("r2/tessel/ip/quarnel/direct.v", "");
    tesutest::RootsGuard guard(roots({"r0", "r1", "r2"}));
    EXPECT_TRUE(Utilities::GetFullQuarnelPathWithContainer("b.v", out));
    EXPECT_EQ(out.str(), under("r1/tessel/ip/quarnel/B/b.v"));
    EXPECT_EQ(capture.text(), found("b.v", out.str()));
    EXPECT_TRUE(Utilities::GetFullQuarnelPathWithContainer("both.v", out));  // a directory
    EXPECT_EQ(out.str(), under("r1/tessel/ip/quarnel/A/both.v"));
    // Never in the container itself.
    EXPECT_FALSE(Utilities::GetFullQuarnelPathWithContainer("direct.v", out));
}

TEST_F(PathsTest, FindsTheJavaRuntimeByPlatformName) {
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
