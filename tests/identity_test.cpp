// Application identity and versions: the name, the version value, the build stamps and the next
// major release, over the layer's version table; and the layer's platform and environment.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "Port_Env.h"
#include "Port_Version.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_Utilities.h"

namespace {

using Port::String;
using Port::Version;
using Tesu::Utilities;

// Reads the version declared in the project() call of the top-level CMakeLists.txt, the digits and
// dots after VERSION, and checks that the "version" value compiled into the layer matches it.
TEST(PortVersion, CompiledInValueSetAndReset) {
    std::ostringstream cmake;
    cmake << std::ifstream(TESU_SOURCE_DIR "/CMakeLists.txt").rdbuf();
    const std::string text = cmake.str();
    std::smatch declared;
    ASSERT_TRUE(
        std::regex_search(text, declared, std::regex(R"(project\([^)]*VERSION ([0-9.]+))")));
    // Resetting first means values left set by an earlier test cannot hide the compiled-in one.
    Version::resetValues();
    EXPECT_EQ(Version::getValue("version").str(), declared[1].str());
    EXPECT_TRUE(Version::getValue("no such key").IsEmpty());
    // A null key, like an unknown one, gives an empty value rather than failing.
    EXPECT_TRUE(Version::getValue(nullptr).IsEmpty());
    {
        tesutest::VersionGuard guard("version", "3.4.5-rc1");
        Version::setValue("extra", "x");
        // A null key must be accepted without disturbing the keys checked below.
        Version::setValue(nullptr, "y");
        EXPECT_EQ(Utilities::RevisionVersion().str(), "3.4.5-rc1");
        EXPECT_EQ(Version::getValue("extra").str(), "x");
    }
    // After the guarded block neither the overridden version nor the extra key survives: "version"
    // is back to the declared value and "extra" is empty again.
    EXPECT_EQ(Version::getValue("version").str(), declared[1].str());
    EXPECT_TRUE(Version::getValue("extra").IsEmpty());
}

TEST(PortVersion, SplitAtTheFirstTwoDots) {
    const struct {
        const char *text, *parts;
    } cases[] = {
        {"12.3.4-beta", "12|3|4-beta"}, {"7.", "7||"}, {"1.2", "1|2|"}, {"1..2", "1||2"},
        {"1.2.3.4", "1|2|3.4"},         {"", "m|n|r"}, {"7", "m|n|r"}};  // no dot: false, outputs
                                                                         // untouched
    for (const auto& c : cases) {
        String major("m"), minor("n"), rest("r");
        EXPECT_EQ(Version::splitVersion(c.text, major, minor, rest),
                  std::strchr(c.text, '.') != nullptr);
        EXPECT_EQ(major.str() + "|" + minor.str() + "|" + rest.str(), c.parts) << c.text;
    }
    // The same String is both the input and the major output, and the split must still give 4, 5
    // and 6.
    String same("4.5.6"), minor, rest;  // the version may be one of the outputs
    ASSERT_TRUE(Version::splitVersion(same, same, minor, rest));
    EXPECT_EQ(same.str() + "|" + minor.str() + "|" + rest.str(), "4|5|6");
}

TEST(Identity, NameBuildStampsAndNextMajorRelease) {
    EXPECT_EQ(Utilities::ApplicationName().str(), "Quarnel Tessel");
    EXPECT_EQ(std::strlen(Utilities::GetBuildDate()), 11u);  // "Mmm dd yyyy"
    EXPECT_EQ(std::strlen(Utilities::GetBuildTime()), 8u);   // "hh:mm:ss"
    tesutest::LoggerLevelsReset levels;
    Tesu::DebugMessengerFactory::GetLogger("utilities")
        ->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    tesutest::MessageCapture capture;
    // The next major release is the major plus one with minor 1, whatever the old minor was. An
    // empty major counts as 0 (".5.1" gives "1.1") and "-3.0" gives "-2.1". "2147483647.0" gives
    // "2147483648.1", so the sum does not wrap at int range. A non-numeric major stays as written
    // ("x.2" gives "x.1"). A version with no dot gives an empty result.
    const struct {
        const char *version, *next;
    } cases[] = {{"9.2.0", "10.1"}, {"11.0", "12.1"}, {".5.1", "1.1"},
                 {"x.2", "x.1"},    {"-3.0", "-2.1"}, {"2147483647.0", "2147483648.1"},
                 {"7", ""},         {"%s%n", ""}};
    for (const auto& c : cases) {
        tesutest::VersionGuard guard("version", c.version);
        EXPECT_EQ(Utilities::NextMajorRelease().str(), c.next) << c.version;
    }
    // Each version without a dot logs one debug line naming it, followed by a line holding only
    // ".". The line appears here because "utilities" is set to verbose above.
    const std::string failed = "DEBUG[utilities] - Failed to split extract major version from ";
    EXPECT_EQ(capture.text(), failed + "7\n.\n" + failed + "%s%n\n.\n");
}

// The platform path must begin with the platform's prefix. An unset or null variable name returns
// false and leaves the output as it was. A set value comes back whole, spaces and "=" included.
TEST(PortEnv, PlatformAndVariables) {
#if defined(_WIN32)
    EXPECT_TRUE(Port_Env::IsNt());
    EXPECT_EQ(Port_Env::GetPlatformPath().GetIndexOfString("windows-"), 0u);
#else
    EXPECT_FALSE(Port_Env::IsNt());
    EXPECT_EQ(Port_Env::GetPlatformPath().GetIndexOfString("linux-"), 0u);
#endif
    String value("kept");
    tesutest::UnsetVariable("TESU_ENV_TEST_VARIABLE");
    EXPECT_FALSE(Port_Env::GetVariable("TESU_ENV_TEST_VARIABLE", value));
    EXPECT_FALSE(Port_Env::GetVariable(nullptr, value));
    EXPECT_EQ(value.str(), "kept");
    tesutest::SetVariable("TESU_ENV_TEST_VARIABLE", "a b=c");
    EXPECT_TRUE(Port_Env::GetVariable("TESU_ENV_TEST_VARIABLE", value));
    EXPECT_EQ(value.str(), "a b=c");
    tesutest::UnsetVariable("TESU_ENV_TEST_VARIABLE");
}

}  // namespace
