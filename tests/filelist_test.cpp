// File lists: members read from real list files, cleaned, checked for existence and joined to
// the list's directory; the messages and the trace line that reading issues.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "Port_File.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_Utilities.h"

namespace {

using Tesu::Utilities;
using Texts = std::vector<std::string>;

struct Read {
    Texts strings, names;
    std::string messages;
};

// Both readings of `list`, from a bare text and a Port::String; both must issue the same.
Read ReadList(const std::string& list) {
    Read read;
    tesutest::MessageCapture capture;
    for (const auto& member : Utilities::GetFileListFileStrings(list.c_str()))
        read.strings.push_back(member.str());
    read.messages = capture.text();
    capture.clear();
    for (const auto& name : Utilities::GetFileListFileNames(Port::String(list)))
        read.names.push_back(name.GetText().str());
    EXPECT_EQ(read.messages, capture.text()) << list;
    return read;
}

// The texts after `prefix`, with the separators the layer writes.
Texts Natives(Texts texts, const std::string& prefix = "") {
    for (std::string& text : texts)
        text = tesutest::Native(prefix + text);
    return texts;
}

class FileListTest : public ::testing::Test {
  protected:
    FileListTest() {
        for (const char* member :
             {"a.v", "b.v", "c.v", "sub/dir/file.v", "with blank.v", "crlf.v"}) {
            dir.write(std::string("lists/") + member, "");
        }
        dir.mkdir("lists/ip");
    }
    std::string Missing(const std::string& relative) const {
        return "WARNING:tesutil - Missing file list member " +
               tesutest::Native(dir.join(relative)) + "\n";
    }

    tesutest::LoggerLevelsReset levels;
    tesutest::TempDir dir;
};

TEST_F(FileListTest, EveryKindOfLineIsCleanedSkippedOrWarnedAbout) {
    const std::string bytes = "\x01\v\f\x1a\x7f\x80\xff";  // one member; a Ctrl-Z ends nothing
    const std::string blanks(100 * 1024, ' '), absolute = dir.join("lists/a.v");
    const std::string overlong(Port::File::kLongestName + 1, 'y');  // longer than any name
    const std::string list =
        dir.write("lists/files.lst",
                  "# a list of sources\na.v\n  sub/dir\\file.v  # the top\n\n    \n\t \t\n"
                  "#\n   # indented comment\n\tb.v\t\nc.v#no blank before the comment\n"
                  "sub//dir///file.v\nsub\\\\dir\\/\\file.v\nwith blank.v\nwith\tblank.v\n"
                  "ip\ngone.v\nsub/dir/../dir\\file.v\n../outside.v # not there\n" +
                      bytes + "\n" + std::string("a.v\0.bak\n%s%n.v\n", 16) + blanks + "a.v" +
                      blanks + "\n#" + blanks + "\n" + absolute + "\ncrlf.v\r\n" + overlong +
                      "\nsub" + std::string(70000, '/') + "dir\\file.v" + blanks + "#" + blanks +
                      "\n" + std::string(65530, ' ') + "sub/  /x\nc.v");
    const Read read = ReadList(list);
    const Texts members = Natives(
        {"a.v", "sub/dir/file.v", "b.v", "c.v", "sub/dir/file.v", "sub/dir/file.v", "with blank.v",
         "with blank.v", "ip", "sub/dir/../dir/file.v", "a.v", "crlf.v", "sub/dir/file.v", "c.v"});
    EXPECT_EQ(members, read.strings);
    EXPECT_EQ(Natives(members, dir.path() + "/lists/"), read.names);
    // Warnings name the normalised absolute path, up to a NUL; an absolute member is joined too.
    EXPECT_EQ(Missing("lists/gone.v") + Missing("outside.v") + Missing("lists/" + bytes) +
                  Missing("lists/a.v") + Missing("lists/%s%n.v") +
                  Missing((absolute[0] == '/' ? "lists" : "lists/") + absolute) +
                  Missing("lists/" + overlong.substr(1) + "...") + Missing("lists/sub/  /x"),
              read.messages);
}

// By a relative name: the trace names the list absolutely, the names join the part as given.
TEST_F(FileListTest, RelativeListNames) {
    dir.write("lists/files.lst", "a.v\nmissing.v\n  sub\\dir/file.v\n");
    tesutest::WorkingDirectoryRestorer restorer;
    std::filesystem::current_path(dir.path());
    Tesu::DebugMessengerFactory::GetLogger("root")->SetLevel(Tesu::DebugMessenger::DEBUG_NORMAL);
    Read read = ReadList("lists/../lists//files.lst");
    EXPECT_EQ("DEBUG[utilities] - Reading file list " +
                  tesutest::Native(dir.join("lists/files.lst")) + "\n" + Missing("lists/missing.v"),
              read.messages);
    EXPECT_EQ(Natives({"a.v", "sub/dir/file.v"}, "lists/../lists//"), read.names);
    // Switched off for "utilities" alone, the trace goes while the warning stays.
    Tesu::DebugMessengerFactory::GetLogger("utilities")->SetLevel(Tesu::DebugMessenger::DEBUG_OFF);
    std::filesystem::current_path(dir.join("lists"));
    read = ReadList("files.lst");
    EXPECT_EQ(Missing("lists/missing.v"), read.messages);
    EXPECT_EQ(Natives({"a.v", "sub/dir/file.v"}), read.names);
}

// Lists missing, directories, unreadable or empty: no members, and one message each.
TEST_F(FileListTest, ListsThatCannotBeReadGiveNoMembers) {
    Tesu::DebugMessengerFactory::GetLogger("root")->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    const std::string none = dir.join("lists/none.lst"), odd = dir.join("lists/%n%s.lst");
    const std::string empty = dir.write("lists/empty.lst", "");
    const std::string comments = dir.write("lists/comments.lst", "# a\n\n  # b\n");
    const std::string ip = "ERROR:tesutil - Cannot open " + tesutest::Native(dir.join("lists/ip"));
    const std::string cannot = "ERROR:tesutil - Cannot read ",
                      trace = "DEBUG[utilities] - Reading file list ";
    // clang-format off
    std::vector<std::pair<std::string, std::string>> cases = {
        {none, cannot + tesutest::Native(none)}, {odd, cannot + tesutest::Native(odd)},
        {dir.join("lists/ip/"), ip}, {dir.join("lists/sub/../ip"), ip},
        {empty, trace + tesutest::Native(empty)}, {comments, trace + tesutest::Native(comments)}};
    // clang-format on
#ifndef _WIN32  // a read that fails (here at once): the list is named, the members read before kept
    cases.emplace_back("/proc/self/mem", trace + "/proc/self/mem\n" + cannot + "/proc/self/mem");
#endif
    if (tesutest::WhyNoSymbolicLinks() == nullptr) {  // named as given, the link not resolved
        std::filesystem::create_directory_symlink("ip", dir.join("lists/iplink"));
        cases.emplace_back(
            dir.join("lists/iplink"),
            "ERROR:tesutil - Cannot open " + tesutest::Native(dir.join("lists/iplink")));
    }
    if (tesutest::WhyPermissionsDoNotLockOut() == nullptr) {
        cases.emplace_back(dir.write("lists/locked.lst", "a.v\n"),
                           cannot + tesutest::Native(dir.join("lists/locked.lst")));
        std::filesystem::permissions(cases.back().first, std::filesystem::perms::none);
    }
    for (const auto& c : cases) {
        const Read read = ReadList(c.first);
        EXPECT_TRUE(read.strings.empty() && read.names.empty()) << c.first;
        EXPECT_EQ(c.second + "\n", read.messages);
    }
}

#if !defined(_WIN32)
// Members past the first few of a directory answer from one listing of it, as one by one: a
// link to a file, a FIFO, a directory and ".." exist, a dangling link does not; in a directory that
// may be listed but not searched (unprivileged runs) no name is reached.
TEST_F(FileListTest, ManyMembersOfOneDirectoryAnswerAsEachOnItsOwn) {
    namespace fs = std::filesystem;
    std::string content = "many/link.v\nmany/dangling.v\nmany/fifo\nmany/sub\nmany/gone.v\n";
    std::string locked, warnings = Missing("lists/many/dangling.v") + Missing("lists/many/gone.v");
    for (int i = 0; i < 10; ++i) {
        content = "many/m" + std::to_string(i) + ".v\n" + content;
        content += "many/..\n";  // answered on its own: a listing holds no ".."
        locked += dir.write("lists/locked/m" + std::to_string(i) + ".v", "")
                      .substr(dir.path().size() + 7) +
                  "\n";
        dir.write("lists/many/m" + std::to_string(i) + ".v", "");
    }
    fs::create_symlink("m0.v", dir.join("lists/many/link.v"));
    fs::create_symlink("none.v", dir.join("lists/many/dangling.v"));
    ASSERT_EQ(0, ::mkfifo(dir.join("lists/many/fifo").c_str(), 0600));
    dir.mkdir("lists/many/sub");
    const Read read = ReadList(dir.write("lists/many.lst", content));
    ASSERT_EQ(10u + 3u + 10u, read.strings.size());
    EXPECT_EQ("many/link.v many/fifo many/sub many/..", read.strings[10] + " " + read.strings[11] +
                                                            " " + read.strings[12] + " " +
                                                            read.strings[22]);
    EXPECT_EQ(warnings, read.messages);
    if (tesutest::WhyPermissionsDoNotLockOut() == nullptr) {
        const std::string list = dir.write("lists/locked.lst", locked);
        EXPECT_EQ(10u, ReadList(list).strings.size());
        fs::permissions(dir.join("lists/locked"), fs::perms::owner_read);
        EXPECT_TRUE(ReadList(list).strings.empty());
    }
}
#endif

}  // namespace
