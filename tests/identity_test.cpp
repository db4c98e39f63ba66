// The application's name, its version value, the build stamps and the next major release.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_Utilities.h"

namespace {

using Tesu::Utilities;

class IdentityTest : public ::testing::Test {
  protected:
    IdentityTest() {
        Tesu::DebugMessengerFactory::GetLogger("utilities")
            ->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    }
    tesutest::LoggerLevelsReset levels;
    tesutest::MessageCapture capture;
};

TEST_F(IdentityTest, NameVersionAndBuildStamps) {
    tesutest::VersionGuard guard("version", "3.4.5-rc1");
    EXPECT_EQ(Utilities::ApplicationName().str(), "Quarnel Tessel");
    EXPECT_EQ(Utilities::RevisionVersion().str(), "3.4.5-rc1");
    EXPECT_EQ(std::strlen(Utilities::GetBuildDate()), 11u);  // "Mmm dd yyyy"
    EXPECT_EQ(std::string(Utilities::GetBuildTime()).find_first_not_of("0123456789:"),
              std::string::npos);
    EXPECT_EQ(std::strlen(Utilities::GetBuildTime()), 8u);
}

TEST_F(IdentityTest, NextMajorIsTheIncrementedMajorFollowedByDotOne) {
    const struct {
        const char *version, *next;
    } cases[] = {
        {"9.2.0", "10.1"},
        {"11.0", "12.1"},
        {"7.", "8.1"},
        {".5.1", "1.1"},
        {"x.2", "x.1"},
        {"-3.0", "-2.1"},
        {"2147483647.0", "2147483648.1"},
    };
    for (const auto& c : cases) {
        tesutest::VersionGuard guard("version", c.version);
        EXPECT_EQ(Utilities::NextMajorRelease().str(), c.next) << c.version;
    }
    EXPECT_EQ(capture.text(), "");
}

TEST_F(IdentityTest, UnsplittableVersionGivesEmptyTextAndOneTrace) {
    for (const char* version : {"7", "%s%n"}) {
        capture.clear();
        tesutest::VersionGuard guard("version", version);
        EXPECT_EQ(Utilities::NextMajorRelease().str(), "") << version;
        EXPECT_EQ(capture.text(), "DEBUG[utilities] - Failed to split extract major version from " +
                                      std::string(version) + "\n.\n");
    }
}

}  // namespace
