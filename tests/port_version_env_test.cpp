// Port::Version (table and splitting) and Port_Env (platform and environment).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "Port_Env.h"
#include "Port_Version.h"
#include "TestPlatform.h"
#include "TestSupport.h"

namespace {

using Port::String;
using Port::Version;

TEST(PortVersion, CompiledInValueSetAndReset) {
    std::ostringstream cmake;
    // Reads the project's declared VERSION from CMakeLists.txt under TESU_SOURCE_DIR, so the
    // compiled-in value is checked against the build's own.
    cmake << std::ifstream(TESU_SOURCE_DIR "/CMakeLists.txt").rdbuf();
    std::smatch declared;
    const std::string text = cmake.str();
    ASSERT_TRUE(
        std::regex_search(text, declared, std::regex(R"(project\([^)]*VERSION ([0-9.]+))")));
    // Discards values set by earlier tests.
    Version::resetValues();
    EXPECT_EQ(Version::getValue("version").str(), declared[1].str());
    EXPECT_TRUE(Version::getValue("no such key").IsEmpty());
    EXPECT_TRUE(Version::getValue(nullptr).IsEmpty());
    {
        tesutest::VersionGuard guard("version", "9.8.7");
        Version::setValue("extra", "x");
        // A null key is accepted, and the checks below see no effect from it.
        Version::setValue(nullptr, "y");
        EXPECT_EQ(Version::getValue("version").str(), "9.8.7");
        EXPECT_EQ(Version::getValue("extra").str(), "x");
    }
    EXPECT_EQ(Version::getValue("version").str(), declared[1].str());
    // Leaving the guard's scope also removes "extra".
    EXPECT_TRUE(Version::getValue("extra").IsEmpty());
}

TEST(PortVersion, SplitAtTheFirstTwoDots) {
    const struct {
        const char *text, *major, *minor, *rest;
    } cases[] = {
        {"12.3.4-beta", "12", "3", "4-beta"},
        {"7.", "7", "", ""},
        {"1.2", "1", "2", ""},
        {"1..2", "1", "", "2"},
        {"1.2.3.4", "1", "2", "3.4"},
    };
    for (const auto& c : cases) {
        String major("m"), minor("n"), rest("r");
        ASSERT_TRUE(Version::splitVersion(c.text, major, minor, rest)) << c.text;
        EXPECT_EQ(major.str() + "|" + minor.str() + "|" + rest.str(),
                  std::string(c.major) + "|" + c.minor + "|" + c.rest);
    }
    for (const char* text : {"", "7"}) {
        String major("m"), minor("n"), rest("r");
        EXPECT_FALSE(Version::splitVersion(text, major, minor, rest)) << text;
        // A failed split leaves all three outputs as they were.
        EXPECT_EQ(major.str() + minor.str() + rest.str(), "mnr") << text;
    }
    String same("4.5.6"), minor, rest;  // the version may be one of the outputs
    // same is both the input and the major output, so the whole text is read before major becomes
    // "4".
    ASSERT_TRUE(Version::splitVersion(same, same, minor, rest));
    EXPECT_EQ(same.str() + "|" + minor.str() + "|" + rest.str(), "4|5|6");
}

TEST(PortEnv, PlatformAndVariables) {
#if defined(_WIN32)
    EXPECT_TRUE(Port_Env::IsNt());
    EXPECT_EQ(Port_Env::GetPlatformPath().GetIndexOfString("windows-"), 0u);
#else
    EXPECT_FALSE(Port_Env::IsNt());
    EXPECT_EQ(Port_Env::GetPlatformPath().GetIndexOfString("linux-"), 0u);
#endif
#if defined(__x86_64__) || defined(_M_X64)
    // The offsets skip "windows-" (8 characters) or "linux-" (6), which leaves exactly the
    // architecture name.
    EXPECT_EQ(Port_Env::GetPlatformPath().str().substr(Port_Env::IsNt() ? 8 : 6), "x86_64");
#endif
    String value("kept");
    tesutest::UnsetVariable("TESU_ENV_TEST_VARIABLE");
    EXPECT_FALSE(Port_Env::GetVariable("TESU_ENV_TEST_VARIABLE", value));
    EXPECT_FALSE(Port_Env::GetVariable(nullptr, value));
    // A failed lookup leaves value unchanged.
    EXPECT_EQ(value.str(), "kept");
    tesutest::SetVariable("TESU_ENV_TEST_VARIABLE", "a b=c");
    EXPECT_TRUE(Port_Env::GetVariable("TESU_ENV_TEST_VARIABLE", value));
    EXPECT_EQ(value.str(), "a b=c");
    // Unsetting the variable again keeps it from reaching other tests.
    tesutest::UnsetVariable("TESU_ENV_TEST_VARIABLE");
}

}  // namespace
