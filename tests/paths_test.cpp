// Path texts on a real tree: trailing separators, absolute forms, the directory a path denotes,
// and paths made relative to a base.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "TestPlatform.h"
#include "TestSupport.h"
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

// dir/sub/, dir/file.txt, dir2/x and a link to dir; texts under it are written from "/".
class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* reason = tesutest::WhyNoSymbolicLinks()) {
            GTEST_SKIP() << reason << "; the cases expect POSIX texts";
        }
        temp.mkdir("dir/sub");
        temp.write("dir/file.txt", "x");
        temp.write("dir2/x", "");
        std::filesystem::create_directory_symlink(temp.join("dir"), temp.join("dirlink"));
    }
    std::string at(const std::string& text) const {
        return text.empty() || text[0] == '.' ? text : temp.path() + text;
    }
    tesutest::TempDir temp;
    tesutest::MessageCapture capture;
};

TEST_F(PathsTest, TerminatedAbsoluteAndDirectoryForms) {
    const struct {
        const char *in, *terminated, *absolute, *directory;
    } cases[] = {{"", "", "", ""},
                 {"/dir", "/dir/", "/dir/", "/dir/"},
                 {"/dir\\", "/dir\\", "/dir/", "/dir/"},
                 {"\\dir", "\\dir/", "/dir/", "/dir/"},
                 {"/dir/sub/..", "/dir/sub/../", "/dir/", "/dir/"},
                 {"/dir/file.txt", "/dir/file.txt", "/dir/file.txt", "/dir/"},
                 {"\\dir\\file.txt", "\\dir\\file.txt", "/dir/file.txt", "/dir/"},
                 {"/missing/deeper", "/missing/deeper/", "/missing/deeper", "/missing/"},
                 {"/dirlink", "/dirlink/", "/dirlink/", "/dirlink/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Utilities::TerminateWithPathSeparator(at(c.in)).str(), at(c.terminated)) << c.in;
        EXPECT_EQ(Utilities::GetAbsolutePath(at(c.in)).str(), at(c.absolute)) << c.in;
        EXPECT_EQ(Utilities::GetAbsoluteDirectory(at(c.in)).str(), at(c.directory)) << c.in;
    }
    EXPECT_EQ(capture.text(), "");
}

TEST_F(PathsTest, RelativeToTheBasesDirectory) {
    const struct {
        const char *base, *path, *relative;
    } cases[] = {{"/dir", "", ""},
                 {"/dir/", "/dir\\", "./"},
                 {"/dir", "/dir/sub", "./sub/"},
                 {"/dir/file.txt", "/dir/file.txt", "./file.txt"},  // a file means its directory
                 {"/dir/sub", "/dir/file.txt", "/dir/file.txt"},
                 {"", "/dir/./sub", "/dir/sub/"},
                 {"/dir", "/dir2/x", "/dir2/x"}};  // a name that merely begins with the base's
    for (const auto& c : cases) {
        EXPECT_EQ(Utilities::MakeRelativePath(at(c.base), at(c.path)).str(), at(c.relative))
            << c.base << " " << c.path;
    }
}

}  // namespace
