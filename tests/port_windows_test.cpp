// The layer and the library on Windows: drive and UNC roots, backslashes, file queries, UTF-8
// names, the environment, file lists. Tests exist only where _WIN32 is.
#include <gtest/gtest.h>

#if defined(_WIN32)

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Port_Env.h"
#include "Port_File.h"
#include "Port_FileName.h"
#include "Port_PathList.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_Utilities.h"

namespace fs = std::filesystem;
using Port::File;
using Port::FileName;
using Text = Port::StringBase<char>;
using Strings = std::vector<std::string>;

namespace {

// `c`: pairs of a name and its absolute form.
void expectAbsolute(const Strings& c) {
    for (std::size_t i = 0; i + 1 < c.size(); i += 2)
        EXPECT_EQ(FileName(c[i].c_str()).GetAbsolutePath(false).str(), c[i + 1]) << c[i];
}

TEST(WindowsFileName, DrivesAndSharesAreRootsThatDotDotCannotLeave) {
    EXPECT_EQ(FileName::GetPathSeparator(), '\\');
    expectAbsolute({// drives: a name and its absolute form
                    "C:\\a\\..\\b", "C:\\b", "c:/x//y/./z/", "c:\\x\\y\\z", "C:\\..\\..\\x",
                    "C:\\x", "C:/", "C:\\", "D:\\a\\..", "D:\\",
                    // shares
                    "\\\\server\\share\\a\\..\\..\\b", "\\\\server\\share\\b",
                    "//server/share/dir/", "\\\\server\\share\\dir", "\\\\server\\share\\..",
                    "\\\\server\\share\\"});
    // The directory part of a name directly under a root is the root.
    EXPECT_EQ(FileName("C:\\top").GetHead(false, true).str(), "C:\\");
    EXPECT_EQ(FileName("\\\\server\\share\\f").GetHead(false, true).str(), "\\\\server\\share\\");
    // A drive letter the system does not know has no working directory; the layer's exception
    // crosses from its DLL into this program.
    std::string missing;
    for (char letter = 'Q'; letter >= 'D'; --letter)
        if ((::GetLogicalDrives() & (1u << (letter - 'A'))) == 0)
            missing = std::string(1, letter) + ":";
    ASSERT_FALSE(missing.empty()) << "every drive letter from D to Q is in use";
    EXPECT_THROW(FileName((missing + "x").c_str()).GetAbsolutePath(false), std::runtime_error);
    expectAbsolute({missing + "\\x\\..\\y", missing + "\\y"});
    FileName java;
    java.SetHead("/opt/inst");
    java.SetTail("\\java\\bin\\java.exe");
    // The head keeps the separators it was given and gets the platform's at its end.
    EXPECT_EQ(java.GetText().str(), "/opt/inst\\java\\bin\\java.exe");
    EXPECT_EQ(java.MakeNative().str(), "\\opt\\inst\\java\\bin\\java.exe");
}

TEST(WindowsFile, WorkingDirectoryOnADrive) {
    tesutest::WorkingDirectoryRestorer restore;
    tesutest::TempDir tmp;
    const std::string target = tmp.mkdir("a b"), root = fs::current_path().string().substr(0, 3);
    ASSERT_TRUE(File::chdir((target + "\\").c_str()));
    const std::string cwd = fs::current_path().string(), drive = cwd.substr(0, 2);
    EXPECT_TRUE(fs::equivalent(cwd, target) && File::getcwd().str() == cwd) << cwd;
    // "\x" is rooted on the working directory's drive, "C:x" relative to drive C's directory.
    expectAbsolute({// relative to the working directory
                    "x/../y", cwd + "\\y", "", cwd, "\\x\\y", drive + "\\x\\y", "/", drive + "\\",
                    // relative to the working directory of a drive
                    drive + "x", cwd + "\\x", drive + "..\\a b\\.", cwd});
    EXPECT_EQ(FileName("a/b.v").GetHead(true, true).str(), cwd + "\\a\\");
    EXPECT_TRUE(File::chdir("..") && fs::equivalent(File::getcwd().str(), tmp.path()));
    // Only the root ends in a separator.
    EXPECT_TRUE(File::chdir(root.c_str()) && File::getcwd().str() == root) << root;
}

TEST(WindowsFile, QueriesAndUtf8Names) {
    tesutest::TempDir tmp;
    const std::string file = tmp.write("Mixed Case.txt", "x"), dir = tmp.mkdir("d");
    // Each case: exist, isfile, isdir, canread, then the name. Letter case does not matter; a
    // device is there but neither file nor directory.
    const std::string root = fs::current_path().string().substr(0, 3);
    for (const std::string& c :
         {"1101" + file, "1101" + tmp.join("MIXED CASE.TXT"), "1011" + dir + "\\",
          "0000" + file + "\\x", std::string("1001NUL"), "1011" + root}) {
        const Text name(c.substr(4).c_str());
        const std::string seen = {"01"[File::exist(name)], "01"[File::isfile(name)],
                                  "01"[File::isdir(FileName(name))], "01"[File::canread(name)]};
        EXPECT_EQ(seen, c.substr(0, 4)) << c;
    }
    // Names are UTF-8; the system holds them in UTF-16.
    const std::string base = "d\xc3\xa9j\xc3\xa0 \xe2\x82\xac.txt", u = tmp.mkdir("u");
    const std::string name = u + "/" + base;
    Port::Stream* created = File::open(name.c_str(), File::WRITE, true);
    ASSERT_TRUE(created != nullptr && File::close(created));
    EXPECT_TRUE(fs::exists(fs::path(u) / L"d\u00e9j\u00e0 \u20ac.txt"));
    UT_DIR listing(u.c_str(), UT_DIR::FILES);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(std::string(*listing.begin()), base);
    // Bytes that are not UTF-8 name nothing; they are not guessed at.
    const std::string invalid = tmp.join("\xff.txt");
    EXPECT_FALSE(File::open(invalid.c_str(), File::WRITE, true) != nullptr ||
                 File::exist(invalid.c_str()) || File::chdir(invalid.c_str()));
}

TEST(WindowsEnvironment, Utf8VariablesAndTheInstallationPrefix) {
    const char* const name = "TESU_WINDOWS_TEST_VARIABLE";
    Text value;
    for (const char* set : {"C:\\a b;\xc3\xa9", ""}) {  // UTF-8, and the empty text is a value
        tesutest::SetVariable(name, set);
        EXPECT_TRUE(Port_Env::GetVariable(name, value));
        EXPECT_EQ(value.str(), set);
    }
    tesutest::UnsetVariable(name);
    // The prefix is the folder above the one that holds libPortability.dll, with its drive.
    EXPECT_EQ(Port::QuarnelPath::GetInstallationPrefix().str()[1], ':');
}

TEST(WindowsUtilities, FileListMembersJoinTheListsDirectoryPart) {
    tesutest::LoggerLevelsReset levels;
    tesutest::WorkingDirectoryRestorer restore;
    tesutest::TempDir dir;
    dir.write("lists/sub/dir/file.v", "");
    dir.write("lists/a/b.v", "");
    dir.write("lists/files.lst",
              "  sub/dir\\file.v  # the top\r\na//b.v\n\ta\\\\\\b.v\nmissing/x.v\n");
    ASSERT_TRUE(File::chdir(dir.path().c_str()));
    tesutest::MessageCapture capture;
    Strings names;
    // The names join the list's directory part as given with the member text.
    for (const FileName& member :
         Tesu::Utilities::GetFileListFileNames(FileName("lists\\files.lst")))
        names.push_back(member.GetText().str());
    EXPECT_EQ(names, (Strings{"lists\\sub\\dir\\file.v", "lists\\a\\b.v", "lists\\a\\b.v"}));
    EXPECT_EQ(capture.text(), "WARNING:tesutil - Missing file list member " +
                                  tesutest::Native(dir.join("lists/missing/x.v")) + "\n");
}

}  // namespace

#endif  // _WIN32
