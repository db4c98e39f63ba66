// Path lists, installation roots, path texts, the search under the roots and the working
// directory guard, on a real tree named through a link where links can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Port_Env.h"
#include "Port_FileName.h"
#include "Port_PathList.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_MsgMan.h"
#include "Tesu_SetWorkingDirectory.h"
#include "Tesu_Utilities.h"

using Port::PathList;
using Port::QuarnelPath;
using Tesu::Utilities;
namespace fs = std::filesystem;

// The entries of `list`, each followed by "|".
static std::string texts(const PathList& list) {
    std::string result;
    for (const Port::StringBase<char>& entry : list)
        result += entry.str() + "|";
    return result;
}

// The roots read from TESSEL_ROOTS set to `value` (":" is the platform's list separator).
static std::string rootsFrom(std::string value) {
    std::replace(value.begin(), value.end(), ':', QuarnelPath::GetListSeparator());
    tesutest::SetVariable("TESSEL_ROOTS", value.c_str());
    QuarnelPath::Reset();
    return texts(QuarnelPath::GetInstance());
}

TEST(PortInstallationRoots, FromTheVariableOnFirstUseOrSetUntilReset) {
    const char* const saved = std::getenv("TESSEL_ROOTS");
    const std::string value = saved != nullptr ? saved : "";
    tesutest::SetVariable("TESSEL_ROOTS", "/first");  // read on first use: this test runs first
    EXPECT_EQ(texts(QuarnelPath::GetInstance()), "/first|");
    EXPECT_EQ(QuarnelPath::GetListSeparator(), Port_Env::IsNt() ? ';' : ':');
    EXPECT_EQ(rootsFrom(":/r1::/r2:"), "/r1|/r2|");  // empty entries left out
    // Read once: a later change of the variable counts only after Reset.
    tesutest::SetVariable("TESSEL_ROOTS", "/changed");
    EXPECT_EQ(texts(QuarnelPath::GetInstance()), "/r1|/r2|");
    // Set but empty (or only separators): no roots at all, not the installation prefix.
    EXPECT_EQ(rootsFrom("") + rootsFrom(":") + rootsFrom(" /with blank "), " /with blank |");

    // Without the variable, the installation prefix: the build directory, where the library
    // lies in portability (bin on Windows).
    tesutest::UnsetVariable("TESSEL_ROOTS");
    QuarnelPath::Reset();
    const std::string prefix = QuarnelPath::GetInstallationPrefix().str();
    EXPECT_NE(prefix.back(), Port::FileName::GetPathSeparator());
    EXPECT_TRUE(fs::equivalent(prefix, TESU_BINARY_DIR)) << prefix;
    EXPECT_EQ(texts(QuarnelPath::GetInstance()), prefix + "|");
    if (saved != nullptr)
        tesutest::SetVariable("TESSEL_ROOTS", value.c_str());
    QuarnelPath::Reset();
}

const char* const kSet = "Current working directory set to";
const char* const kReverted = "Current working directory reverted to";
const char* const kFrom = "Reconfirming current working directory from";
// A message of the guard; "Unable ..." and "Exception ..." are errors. The directory ends in
// a separator.
static std::string said(const std::string& text, const std::string& dir) {
    const bool error = text[0] == 'U' || text[0] == 'E';
    return (error ? "ERROR:tesutil - " : "DEBUG[utilities] - ") + text + " " +
           tesutest::Native(dir + "/") + "\n";
}

class PathsTest : public ::testing::Test {
  protected:
    PathsTest() : b(tesutest::WhyNoSymbolicLinks() ? temp.path() : temp.join("l")) {
        if (!tesutest::WhyNoSymbolicLinks())
            fs::create_directory_symlink(temp.path(), b);
        Tesu::DebugMessengerFactory::GetLogger("utilities")
            ->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    }
    // A text under the tree ("/x"), or the text itself (empty, or starting with ".").
    std::string at(const std::string& text) const {
        return text.empty() || text[0] == '.' ? text : b + text;
    }
    std::string under(const std::string& path) const { return tesutest::Native(b + "/" + path); }
    // The roots b/<name> for each of the blank-separated `names`.
    PathList roots(const std::string& names) const {
        return PathList(b + "/" + std::regex_replace(names, std::regex(" "), "\n" + b + "/"), '\n');
    }
    static std::string cwd() { return fs::current_path().string(); }
    static std::string found(const std::string& name, const std::string& path) {
        return "DEBUG[utilities] - Looking for " + name + "\nFound " + path + "\n";
    }

    tesutest::WorkingDirectoryRestorer restorer;
    tesutest::LoggerLevelsReset levels;
    tesutest::TempDir temp;
    const std::string b;
    tesutest::MessageCapture capture;
    Port::StringBase<char> out{"untouched"};
};

TEST_F(PathsTest, TerminatedAbsoluteDirectoryAndRelativeForms) {
    if (const char* reason = tesutest::WhyNoSymbolicLinks())
        GTEST_SKIP() << reason << "; the cases expect POSIX texts";
    temp.mkdir("dir/sub");
    temp.write("dir/file.txt", "x");
    temp.write("dir2/x", "");
    // clang-format off
    const char* const cases[][4] = {
        {"", "", "", ""}, {"/dir", "/dir/", "/dir/", "/dir/"}, {"/dir\\", "/dir\\", "/dir/", "/dir/"},
        {"\\dir", "\\dir/", "/dir/", "/dir/"}, {"/dir/sub/..", "/dir/sub/../", "/dir/", "/dir/"},
        {"/dir/file.txt", "/dir/file.txt", "/dir/file.txt", "/dir/"},
        {"\\dir\\file.txt", "\\dir\\file.txt", "/dir/file.txt", "/dir/"},
        {"/missing/deeper", "/missing/deeper/", "/missing/deeper", "/missing/"}};
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(Utilities::TerminateWithPathSeparator(at(c[0])).str() + "|" +
                      Utilities::GetAbsolutePath(at(c[0])).str() + "|" +
                      Utilities::GetAbsoluteDirectory(at(c[0])).str(),
                  at(c[1]) + "|" + at(c[2]) + "|" + at(c[3]))
            << c[0];
    }
    // base, path, relative; a file as base means its directory; "/dir2" is not inside "/dir"
    // clang-format off
    const char* const relative[][3] = {
        {"/dir", "", ""}, {"/dir/", "/dir\\", "./"}, {"/dir", "/dir/sub", "./sub/"},
        {"/dir/file.txt", "/dir/file.txt", "./file.txt"}, {"/dir/sub", "/dir/file.txt", "/dir/file.txt"},
        {"", "/dir/./sub", "/dir/sub/"}, {"/dir", "/dir2/x", "/dir2/x"}};
    // clang-format on
    EXPECT_FALSE(Utilities::IsTerminatedWithPathSeparator(""));
    for (const auto& c : relative)
        EXPECT_EQ(Utilities::MakeRelativePath(at(c[0]), at(c[1])).str(), at(c[2])) << c[1];
}

TEST_F(PathsTest, SearchTakesTheFirstRootInListOrder) {
    temp.write("r1/lib/a %s.txt", "1");
    temp.write("r2/lib/a %s.txt", "2");
    tesutest::RootsGuard guard(roots("none r1 r2"));
    EXPECT_FALSE(Utilities::GetFullQuarnelPathOf("lib/b.txt", out) ||
                 Utilities::GetFullQuarnelPathWithContainer("lib", out));
    EXPECT_EQ(out.str(), "untouched");
    EXPECT_EQ(capture.text(),
              "DEBUG[utilities] - Could not find lib/b.txt\n"
              "DEBUG[utilities] - Could not find lib\n");
    capture.clear();
    EXPECT_TRUE(Utilities::GetFullQuarnelPathOf("lib/a %s.txt", out));
    EXPECT_EQ(out.str(), under("r1/lib/a %s.txt"));
    EXPECT_EQ(capture.text(), found("lib/a %s.txt", out.str()));
    capture.clear();
    // Under each root in turn, the container's entries in name order, never the container.
    for (const char* name : {"r1/tessel/ip/quarnel/B/b.v", "r1/tessel/ip/quarnel/B/both.v",
                             "r2/tessel/ip/quarnel/A/b.v", "r2/tessel/ip/quarnel/direct.v"}) {
        temp.write(name, "");
    }
    temp.mkdir("r1/tessel/ip/quarnel/A/both.v");
    EXPECT_TRUE(Utilities::GetFullQuarnelPathWithContainer("b.v", out));
    EXPECT_EQ(out.str(), under("r1/tessel/ip/quarnel/B/b.v"));
    EXPECT_EQ(capture.text(), found("b.v", out.str()));
    EXPECT_TRUE(Utilities::GetFullQuarnelPathWithContainer("both.v", out));  // a directory
    EXPECT_EQ(out.str(), under("r1/tessel/ip/quarnel/A/both.v"));
    EXPECT_FALSE(Utilities::GetFullQuarnelPathWithContainer("direct.v", out));
}

TEST_F(PathsTest, FindsTheJavaRuntimeByPlatformName) {
    // "java.exe" on Windows, "java" elsewhere; the other name is not the runtime.
    const std::string dir = "/java/" + Port_Env::GetPlatformPath().str() + "/jre/bin/java";
    const std::string exe = Port_Env::IsNt() ? ".exe" : "";
    temp.write("r1" + dir + (Port_Env::IsNt() ? "" : ".exe"), "");
    temp.write("r2" + dir + exe, "");
    tesutest::RootsGuard guard(roots("r1 r2"));
    EXPECT_TRUE(Utilities::GetJavaExecutablePath(out));
    EXPECT_EQ(out.str(), under("r2" + dir) + exe);
    EXPECT_EQ(capture.text(), found(tesutest::Native(dir) + exe, out.str()));
}

using Guard = Tesu::SetWorkingDirectory;

struct FailingBuffer : std::streambuf {
    int_type overflow(int_type) override { throw std::runtime_error("device full"); }
};

TEST_F(PathsTest, WorkingDirectoryGuardChangesRevertsNestsAndReportsEveryFailure) {
    const std::string t = fs::canonical(temp.path()).string(), start = t + "/start", d = t + "/d";
    temp.write("d/file.txt", "");
    fs::create_directory(start);
    fs::current_path(start);
    // Either separator, relative or absolute; a file or a missing name means its directory.
    for (const std::string& arg : {t + "\\d\\file.txt", std::string("../d/none")}) {
        capture.clear();
        {
            Guard guard(arg);
            EXPECT_EQ(cwd(), tesutest::Native(d)) << arg;
        }
        EXPECT_EQ(cwd() + capture.text(),
                  tesutest::Native(start) + said(kSet, d) + said(kReverted, start));
    }
    capture.clear();
    const std::string none = t + "/a b %s%n";
    {
        Guard outer(d);
        {
            Guard guard(none + "/missing");
            guard.Reconfirm();
        }
        outer.Reconfirm();  // already there: no trace
        fs::current_path(t);
        outer.Reconfirm();
        EXPECT_EQ(cwd(), tesutest::Native(d));
        fs::remove(start);
    }
    EXPECT_EQ(cwd(), tesutest::Native(d));
    EXPECT_EQ(capture.text(),
              said(kSet, d) + said("Unable to set working directory to", none) + said(kFrom, d) +
                  said("Unable to reset working directory to", none) + said(kReverted, d) +
                  said(kFrom, t) + said("Unable to revert working directory to", start));

    // A message stream failing while the guard reverts is reported, and nothing escapes.
    FailingBuffer buffer;
    std::ostream failing(&buffer);
    failing.exceptions(std::ios::badbit);
    std::ostringstream record;
    Tesu::MsgMan manager(Tesu::MsgMan::DIAG_SILENT);
    manager.addMsgStream(record);
    {
        Guard guard(t);
        manager.addMsgStream(failing);
    }
    manager.removeMsgStream(failing);
    EXPECT_EQ(cwd(), tesutest::Native(d));
    EXPECT_EQ(record.str(), said(kSet, t) + said(kReverted, d) +
                                said("Exception while reverting working directory to", d));
}
