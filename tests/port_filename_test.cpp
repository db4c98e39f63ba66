// Port::FileName: splitting, joining, native and absolute forms, on real directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Port_File.h"
#include "Port_FileName.h"
#include "TestPlatform.h"
#include "TestSupport.h"

using Port::FileName;

TEST(PortFileName, SplitsAfterTheLastSeparatorOfEitherKind) {
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"a/b\\c.txt", "a/b\\"}, {"file.v", ""}, {"/", "/"}, {"dir/", "dir/"},
        {"x//y\\z", "x//y\\"}, {"", ""}, {"\\\\server\\share", "\\\\server\\"}};
    // clang-format on
    auto slashes = [](std::string text) {
        std::replace(text.begin(), text.end(), '\\', '/');
        return tesutest::Native(text);
    };
    for (const auto& [in, head] : cases) {
        const FileName name(in);
        const std::string tail = std::string(in).substr(std::string(head).size());
        EXPECT_EQ(name.GetHead().str() + "|" + name.GetTail().str() + "|" + name.GetText().str(),
                  std::string(head) + "|" + tail + "|" + in);
        EXPECT_EQ(name.MakeNative().str() + "|" + name.GetHead(true).str(),
                  slashes(in) + "|" + slashes(head));
    }
}

// Joined and absolute forms as POSIX texts; the WindowsFileName tests check the Windows forms.
TEST(PortFileName, JoinsWithOneSeparatorAndResolvesDotsLexically) {
#if defined(_WIN32)
    GTEST_SKIP() << "POSIX texts";
#endif
    // A head given is completed with a separator; pushed components lose their outer ones, but
    // on an empty head a leading one stays (the name is absolute); a tail's leading ones go.
    const struct {
        const char *init, *head;
        std::vector<const char*> pushes;
        const char *tail, *text;
    } cases[] = {// clang-format off
        {"", "/opt/inst", {}, "/java/jre/bin/java", "/opt/inst/java/jre/bin/java"},
        {"", "/root/", {"tessel/ip/quarnel", "/entry/"}, "lib/x.v", "/root/tessel/ip/quarnel/entry/lib/x.v"},
        {"", "C:\\inst\\", {}, "\\bin", "C:\\inst\\bin"},
        {"", nullptr, {"/usr/lib//", "", "///"}, "x", "/usr/lib/x"},
        {"", nullptr, {"/"}, "etc", "/etc"}, {"", nullptr, {"//"}, "", "/"},
        {"a/b", "", {}, "/x", "/x"}};
    // clang-format on
    for (const auto& c : cases) {
        FileName name(c.init);
        if (c.head != nullptr) {
            name.SetHead(c.head);
        }
        for (const char* components : c.pushes) {
            name.PushPathEnd(components);
        }
        name.SetTail(c.tail);
        EXPECT_EQ(name.GetText().str(), c.text);
    }
    tesutest::WorkingDirectoryRestorer restore;
    tesutest::TempDir tmp;
    ASSERT_TRUE(Port::File::chdir(tmp.mkdir("w/sub") + "/"));
    const std::string cwd = Port::File::getcwd().str();
    std::string up;  // far enough up to stop at the root
    for (int i = 0; i < 64; ++i)
        up += "../";
    // "@" stands for the working directory, "^" for its parent.
    // clang-format off
    const std::pair<std::string, std::string> absolute[] = {
        {"a/./b/../c", "@/a/c"}, {"missing.txt", "@/missing.txt"}, {".", "@"}, {"", "@"},
        {"..", "^"}, {"../sub/", "@"}, {"a\\..\\b\\c", "@/b/c"}, {"/x//y///z/", "/x/y/z"},
        {"\\x\\y", "/x/y"}, {"/", "/"}, {"//", "/"}, {"/..", "/"}, {"/../../a/..", "/"},
        {"/../../a/.", "/a"}, {"/a/b/../../..", "/"}, {"/a/...b/.c/..d", "/a/...b/.c/..d"},
        {up, "/"}};
    // clang-format on
    for (const auto& [in, expected] : absolute) {
        std::string full = expected;
        if (full[0] == '@' || full[0] == '^') {
            full.replace(0, 1, full[0] == '@' ? cwd : cwd.substr(0, cwd.rfind('/')));
        }
        EXPECT_EQ(FileName(in).GetAbsolutePath().str(), full) << in;
    }
    EXPECT_EQ(FileName("x/../y/z.v").GetHead(false, true).str(), cwd + "/y/");
    EXPECT_EQ(FileName("a\\b").GetHead(true, true).str(), cwd + "/a/");
    EXPECT_EQ(FileName("/top").GetHead(false, true).str(), "/");

    // A working directory that was removed cannot be read; an absolute name does not need it.
    std::filesystem::remove(cwd);
    EXPECT_THROW(Port::File::getcwd(), std::runtime_error);
    EXPECT_THROW(FileName("relative").GetAbsolutePath(), std::runtime_error);
    EXPECT_EQ(FileName("/x/../y").GetAbsolutePath().str(), "/y");
}

TEST(PortFileName, SymbolicLinksAreLeftAloneUnlessResolvingIsAsked) {
    if (const char* reason = tesutest::WhyNoSymbolicLinks()) {
        GTEST_SKIP() << reason;
    }
    tesutest::TempDir tmp;
    tmp.write("deep/real/f.txt", "x");
    const std::string link = tmp.join("link");
    ASSERT_TRUE(tesutest::MakeSymbolicLink(tmp.join("deep/real"), link));
    const std::string deep = std::filesystem::canonical(tmp.join("deep")).string();
    // Lexically "link/.." is the directory holding the link; the system goes up from the
    // link's target. A name that does not exist falls back to the lexical form.
    const std::string cases[][3] = {{"/f.txt", link + "/f.txt", deep + "/real/f.txt"},
                                    {"/..", tmp.path(), deep},
                                    {"/none/../gone", link + "/gone", link + "/gone"}};
    for (const auto& c : cases) {
        const FileName name(link + c[0]);
        EXPECT_EQ(name.GetAbsolutePath(false).str(), c[1]);
        EXPECT_EQ(name.GetAbsolutePath(true).str(), c[2]);
    }
}
