// The cores update level: the first readable update log of the roots, its first level line.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <tuple>
#include <vector>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_IPUpdateInfo.h"

namespace {

// The result, the report (starting as "untouched") and the messages.
using Outcome = std::tuple<unsigned int, std::string, std::string>;

// Installs the given roots for this call alone and captures its messages. The report starts as
// "untouched" so a test can tell whether GetCoresLevel wrote it.
Outcome CoresLevel(const std::vector<std::string>& roots) {
    Port::PathList list;
    for (const std::string& root : roots)
        list.Append(Port::StringBase<char>(root));
    tesutest::RootsGuard guard(list);
    tesutest::MessageCapture capture;
    Port::StringBase<char> report("untouched");
    // As these tests show, the result is 1 when no root yields a readable log and 2 when the log
    // fails to open. It is 3 when a level line is found, and 4 when a log was read but held no
    // level line.
    const unsigned int result = Tesu::IPUpdateInfo::GetCoresLevel(report);
    return Outcome{result, report.str(), capture.text()};
}

TEST(GetCoresLevel, ReportsTheTextAfterTheFirstTagOfTheFirstLevelLine) {
    std::string binary(255, '\0');  // every byte but "\n", from "\v" on
    std::iota(binary.begin(), binary.end(), '\v');
    const std::string level("\x01\x00\xff%n%s", 7), longLine(300 * 1024, 'L');
    // clang-format off
    const std::pair<std::string, std::string> found[] = {
        {"2024-01 installed\ncores_level=7\nmore\ncores_level=8\n", "7"},
        {"update: cores_level=3 (patch)\n", "3 (patch)"}, {"first\ncores_level=\nlast\n", ""},
        {"cores_level=a=b cores_level=9\n", "a=b cores_level=9"}, {"start\ncores_level=5", "5"},
        {"start\r\ncores_level=6\r\n", "6"},
        {binary + "\n" + binary + "cores_level=" + level + "\r\nx\n", level},
        {longLine + "\ncores_level=" + longLine + "\ncores_level=2\n", longLine},
        {std::string(65525, 'x') + "cores_level=9\n", "9"},  // across the pieces lines are read in
        {"cores_level=" + std::string(1100 * 1024, 'L'), std::string(1024 * 1024, 'L')}};  // 1 MiB kept
    // clang-format on
    tesutest::TempDir root;
    for (const auto& c : found) {
        // The report is "Cores Update # " plus the rest of the first line holding "cores_level=",
        // after its first tag, with a trailing CR dropped. A tag that straddles the pieces the
        // file is read in is still found. The text kept is cut to 1 MiB.
        root.write("IPupdate.log", c.first);
        EXPECT_EQ(Outcome(3, "Cores Update # " + c.second, ""), CoresLevel({root.path()}))
            << c.first.substr(0, 40);
    }
    // An empty log, a tag in other case or without "=", or binary bytes with no newline give 4,
    // leave the report as it was and issue no message.
    for (const std::string& content : std::vector<std::string>{
             "", "\n", "cores_level\n", "CORES_LEVEL=4\n", "cores level=4", binary}) {
        root.write("IPupdate.log", content);
        EXPECT_EQ(Outcome(4, "untouched", ""), CoresLevel({root.path()})) << content;
    }
}

TEST(GetCoresLevel, FirstRootWithAReadableLogIsTheOnlyOneRead) {
    tesutest::TempDir top;
    const std::string empty = top.mkdir("empty"), first = top.mkdir("first"),
                      second = top.mkdir("second");
    top.write("first/IPupdate.log", "no level here\n");
    top.write("second/IPupdate.log", "cores_level=2\n");
    const std::string fileRoot = top.write("file-root", "cores_level=1\n");
    // A directory of the log's name does not open: the error names root, separator and name.
    top.mkdir("dir%n%s/IPupdate.log");
    // The error repeats the root exactly as given, "%n%s", ".." and trailing slash included, then
    // a native separator and the log name. The second root, which does hold a level, is not tried,
    // so the result is 2 rather than 3.
    const std::string dir = top.join("dir%n%s/../dir%n%s/");
    EXPECT_EQ(Outcome(2, "untouched",
                      "ERROR:tesutil - Couldn't open " + dir + tesutest::Native("/") +
                          "IPupdate.log for reading.\n"),
              CoresLevel({dir, second}));
    // The first readable log decides, even with no level in it: the second root is never read.
    EXPECT_EQ(Outcome(4, "untouched", ""), CoresLevel({empty, first, second}));
    // An empty directory, a missing path and a plain file as a root are skipped without a message.
    EXPECT_EQ(Outcome(3, "Cores Update # 2", ""),
              CoresLevel({empty, top.join("missing"), fileRoot, second, first}));
    EXPECT_EQ(Outcome(3, "Cores Update # 2", ""), CoresLevel({second + "/"}));
    EXPECT_EQ(Outcome(1, "untouched", ""), CoresLevel({}));
    EXPECT_EQ(Outcome(1, "untouched", ""), CoresLevel({empty, "", top.join("missing"), fileRoot}));
    // An unreadable log is skipped silently. On its own it counts as no log at all and gives 1.
    if (tesutest::WhyPermissionsDoNotLockOut() == nullptr) {  // an unreadable log is passed over
        const std::string locked = top.write("locked/IPupdate.log", "cores_level=1\n");
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        EXPECT_EQ(Outcome(3, "Cores Update # 2", ""), CoresLevel({top.join("locked"), second}));
        EXPECT_EQ(Outcome(1, "untouched", ""), CoresLevel({top.join("locked")}));
    }
}

}  // namespace
