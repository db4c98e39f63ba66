// Path texts on a real tree: trailing separators, absolute forms, the directory a path denotes,
// and paths made relative to a base.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_Utilities.h"

namespace {

namespace fs = std::filesystem;
using Tesu::Utilities;

TEST(Paths, TrailingSeparatorIsSlashOrBackslash) {
    for (const char* yes : {"a/", "a\\", "/"}) {
        EXPECT_TRUE(Utilities::IsTerminatedWithPathSeparator(yes)) << yes;
    }
    for (const char* no : {"", "a", "a/b", "/a\\b"}) {
        EXPECT_FALSE(Utilities::IsTerminatedWithPathSeparator(no)) << no;
    }
}

// dir/sub/, dir/file.txt, dir2/x, and links to dir, to the file and to nothing.
class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* reason = tesutest::WhyNoSymbolicLinks()) {
            GTEST_SKIP() << reason << "; the cases expect POSIX texts";
        }
        temp.mkdir("dir/sub");
        temp.write("dir/file.txt", "x");
        temp.write("dir2/x", "");
        fs::create_directory_symlink(temp.join("dir"), temp.join("dirlink"));
        fs::create_symlink(temp.join("dir/file.txt"), temp.join("filelink"));
        fs::create_symlink(temp.join("nowhere"), temp.join("dangling"));
    }
    // A text under the tree, or the text itself when it is empty or starts with ".".
    std::string at(const std::string& text) const {
        return text.empty() || text[0] == '.' ? text : temp.path() + text;
    }
    tesutest::TempDir temp;
    tesutest::MessageCapture capture;
};

TEST_F(PathsTest, TerminatedAbsoluteAndDirectoryForms) {
    const struct {
        const char *in, *terminated, *absolute, *directory;
    } cases[] = {
        {"", "", "", ""},
        {"/dir", "/dir/", "/dir/", "/dir/"},
        {"/dir\\", "/dir\\", "/dir/", "/dir/"},
        {"\\dir", "\\dir/", "/dir/", "/dir/"},
        {"//dir/./sub/..", "//dir/./sub/../", "/dir/", "/dir/"},
        {"/dir/file.txt", "/dir/file.txt", "/dir/file.txt", "/dir/"},
        {"\\dir\\file.txt", "\\dir\\file.txt", "/dir/file.txt", "/dir/"},
        {"/missing/", "/missing/", "/missing", "/"},
        {"/missing/deeper", "/missing/deeper/", "/missing/deeper", "/missing/"},
        {"/dirlink", "/dirlink/", "/dirlink/", "/dirlink/"},
        {"/filelink", "/filelink", "/filelink", "/"},
        {"/dangling", "/dangling/", "/dangling", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utilities::TerminateWithPathSeparator(at(c.in)).str(), at(c.terminated)) << c.in;
        EXPECT_EQ(Utilities::GetAbsolutePath(at(c.in)).str(), at(c.absolute)) << c.in;
        EXPECT_EQ(Utilities::GetAbsoluteDirectory(at(c.in)).str(), at(c.directory)) << c.in;
    }
    EXPECT_EQ(Utilities::GetAbsolutePath("/").str(), "/");
    EXPECT_EQ(Utilities::GetAbsoluteDirectory("/").str(), "/");
    EXPECT_EQ(capture.text(), "");
}

TEST_F(PathsTest, RelativeToTheBasesDirectory) {
    const struct {
        const char *base, *path, *relative;
    } cases[] = {
        {"/dir", "", ""},
        {"/dir", "/dir", "./"},
        {"/dir/", "/dir\\", "./"},
        {"/dir", "/dir/file.txt", "./file.txt"},
        {"/dir", "/dir/sub", "./sub/"},
        {"/dir/file.txt", "/dir/sub", "./sub/"},  // a file stands for its directory
        {"/dir/none", "/dir/sub", "./sub/"},      // and so does a missing name
        {"/dir/sub", "/dir/file.txt", "/dir/file.txt"},
        {"", "/dir/./sub", "/dir/sub/"},
        {"/dir", "/dir2/x", "/dir2/x"},  // a name that merely begins with the base's
        {"/dir", "/dirlink/file.txt", "/dirlink/file.txt"},  // compared as text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utilities::MakeRelativePath(at(c.base), at(c.path)).str(), at(c.relative))
            << c.base << " " << c.path;
    }
    tesutest::WorkingDirectoryRestorer restorer;
    fs::current_path(temp.join("dir"));
    EXPECT_EQ(Utilities::MakeRelativePath(".", "sub/../file.txt").str(), "./file.txt");
    EXPECT_EQ(Utilities::GetAbsolutePath("sub").str(), fs::current_path().string() + "/sub/");
}

}  // namespace
