// Port::StringBase<char>, the version table and the application's identity, Port_Env, UT_TIMER.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Port_Env.h"
#include "Port_String.h"
#include "Port_Timer.h"
#include "Port_Version.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_DebugMessenger.h"
#include "Tesu_Utilities.h"

namespace {

using Port::NPOS;
using Port::String;
using Port::Version;
using Tesu::Utilities;

// Joins fields into one text; no fields give "" but one empty field gives "|", which keeps those
// two results apart.
std::string Joined(const std::vector<String>& fields) {  // each field followed by "|"
    std::string out;
    for (const String& f : fields)
        out += f.str() + "|";
    return out;
}

TEST(PortString, ContentExtractAndGetINT32StayInsideTheText) {
    // Extract takes an inclusive index pair: {1, 3} is "bcd", a last index past the end is
    // clipped, and a first index at or past the size, or above the last, gives "".
    const std::tuple<std::size_t, std::size_t, const char*> ranges[] = {
        {1, 3, "bcd"}, {4, 100, "ef"},   {0, NPOS, "abcdef"}, {5, 5, "f"},
        {6, 10, ""},   {NPOS, NPOS, ""}, {3, 2, ""}};
    for (const auto& [first, last, piece] : ranges)
        EXPECT_EQ(String("abcdef").Extract({first, last}).str(), piece) << first;
    for (const char* good : {"0", "+19", "-17", "007", "2147483647", "-2147483648"}) {
        std::int32_t value = 12345;
        EXPECT_TRUE(String(good).GetINT32({0, NPOS}, value) && value == std::stol(good)) << good;
    }
    for (const char* bad : {"2147483648", "-2147483649", "99999999999999999999", "", "-", "+", " 1",
                            "1 ", "1a", "--1", "1/"}) {
        std::int32_t value = 12345;
        // Fails if any parse succeeds or if the output moves from 12345, so a rejected text must
        // leave the output untouched.
        EXPECT_FALSE(String(bad).GetINT32({0, NPOS}, value) || value != 12345) << bad;
    }
    std::int32_t value = 0;
    // The inclusive range {2, 4} is just "-42", so the letters around it don't make the parse
    // fail.
    EXPECT_TRUE(String("ab-42cd").GetINT32({2, 4}, value) && value == -42);
    // Content keeps NUL bytes; null pointers are empty texts.
    const char raw[] = {'a', '\0', 'b', ',', '\0', ',', 'c'};
    String s(nullptr), copy("x");
    // "a\0b" plus ",\0,c" is eight bytes, split at the commas into "a\0b", "\0" and "c".
    EXPECT_EQ(Joined(s.Assign(raw, 3).Append(raw + 3, 4).Split(",")), std::string("a\0b|\0|c|", 8));
    // A length of NPOS reads up to the terminating NUL, and a null pointer gives an empty text,
    // whether it comes with a length or goes to Assign.
    EXPECT_EQ(String("ab", NPOS).str() + String(nullptr, 3).str() + copy.Assign(nullptr).str(),
              "ab");
    // The null append adds nothing, and assigning the string to itself keeps "--y".
    EXPECT_EQ(copy.Append(nullptr).Append(2, '-').Append(String("y")).Assign(copy, true).str(),
              "--y");
}

TEST(PortString, CompareAndSearch) {
    // Signs as for strcmp; 1 ignores the case of ASCII letters only, any other type is exact.
    const std::tuple<const char*, const char*, Port::CompareType, int> comparisons[] = {
        {"Root", "Root", 0, 0},  {"Root", "root", 0, -1},  {"Root", "rOOT", 1, 0},
        {"Root", "rOOT", 7, -1}, {"Root", "roots", 1, -1}, {"abc", "abd", 0, -1},
        {"abd", "abc", 0, 1},    {"ab", "abc", 0, -1},     {"abc", "ab", 1, 1},
        {"abc", nullptr, 0, 1},  {"", nullptr, 1, 0},      {"\xe9", "e", 0, 1},
        {"[", "{", 1, -1},       {"@", "`", 1, -1},        {"\xc9", "\xe9", 1, -1}};
    for (const auto& [a, b, type, sign] : comparisons) {
        const int result = String(a).Compare(b, type);
        // Only the sign is compared. "\xe9" sorting above "e" shows the bytes compare as unsigned.
        // "@" sorts below "`" although they differ in the same bit as 'A' and 'a', which shows
        // only letters are folded.
        EXPECT_EQ((result > 0) - (result < 0), sign) << a << " " << type;
    }
    const std::tuple<const char*, Port::CompareType, std::size_t, std::size_t> searches[] = {
        {".", 0, 0, 1},        {".", 0, 2, 5},   {".", 0, 6, NPOS},   {"", 0, 9, 9},
        {"", 0, 10, NPOS},     {"C.D", 1, 0, 4}, {"C.D", 0, 0, NPOS}, {"E", 1, 8, 8},
        {"d\\e!", 1, 0, NPOS}, {"/C", 1, 0, 3},  {"E", 1, 10, NPOS},  {nullptr, 0, 2, 2}};
    // In "a.b/c.d\\e" the '.' is at 1 and 5, '/' at 3, '\\' at 7 and 'e' at 8. An empty or null
    // needle is found at the start index itself, as long as that is at most the length 9.
    const String s("a.b/c.d\\e");
    for (const auto& [what, type, start, found] : searches)
        EXPECT_EQ(s.GetIndexOfString(what, type, start), found) << what << start;
    EXPECT_EQ(String("ab").GetIndexOfString(String("AbC"), 1), NPOS);
    // The first '\\' or '/' is at 3, and the last is at 7.
    EXPECT_EQ(s.GetIndexOfFirstChar('\\', '/') + s.GetIndexOfLastChar('/', '\\'), 3u + 7u);
    // The AND is NPOS only when both searches give NPOS.
    EXPECT_EQ(s.GetIndexOfFirstChar('#', '%') & s.GetIndexOfLastChar('#'), NPOS);
}

TEST(PortString, ReplaceTrimAndSplit) {
    // The first occurrence only ("=" when none); nothing for an empty `from`.
    const std::tuple<const char*, const char*, Port::CompareType, const char*> replaces[] = {
        {"a--b--c", "--", 0, "a+b--c"}, {"a", "", 0, "="},       {"a-", "--", 0, "="},
        {"xABcabc", "abc", 1, "x+abc"}, {"xABc", "abc", 0, "="}, {"aBc", "b", 7, "="}};
    for (const auto& [text, from, type, replaced] : replaces) {
        String s(text);
        // "=" marks a text that stays unchanged, and then Replace must return false. Ignoring
        // case, "xABcabc" has only the "ABc" at index 1 replaced.
        EXPECT_EQ(s.Replace(from, "+", type), *replaced != '=') << text;
        EXPECT_EQ(s.str(), *replaced != '=' ? replaced : text) << text;
    }
    String self("ab"), chars("/a/b/");
    // The replacement may be the string itself: "ab" replacing "b" gives "aab".
    EXPECT_TRUE(self.Replace("b", self));
    EXPECT_EQ(self.str(), "aab");
    EXPECT_EQ(chars.ReplaceChars('/', '\\'), 3u);
    EXPECT_EQ(chars.str(), "\\a\\b\\");
    // Types: 0 the start, 1 the end, 2 both, others nothing; no set, nothing.
    const std::tuple<const char*, Port::TrimType, const char*> trims[] = {
        {" \t", 0, "ab c\t "},  {" \t", 1, " \tab c"}, {" \t", 2, "ab c"},
        {" ", 5, " \tab c\t "}, {"", 2, " \tab c\t "}, {nullptr, 2, " \tab c\t "}};
    for (const auto& [set, type, trimmed] : trims)
        EXPECT_EQ(String(" \tab c\t ").Trim(set, type).str(), trimmed) << type;
    EXPECT_EQ(String(" \t").Trim(" \t", 0).str() + String("\t ").Trim(" \t", 1).str(), "");
    using Q = const char*;
    // Each row holds the text, the separator, whether empty fields are kept, the opening and
    // closing quotes, and the joined fields. A quote in `open` is closed by the one at the same
    // position in `close`. Separators inside quotes don't split, and the quotes stay in the field.
    // "[" is no quote, "::" doesn't split at a single ':', and an empty separator keeps the text
    // whole.
    const std::tuple<Q, Q, bool, Q, Q, Q> splits[] = {
        {",a,,b,", ",", true, "", "", "|a||b||"},
        {",a,,b,", ",", false, "", "", "a|b|"},
        {"", "\n", true, "", "", "|"},
        {"", "\n", false, "", "", ""},
        {"a::b:c", "::", true, "", "", "a|b:c|"},
        {"a,b", "", true, "", "", "a,b|"},
        {"x=\"a b\" (c d) [e f", " ", true, "\"(", "\")", "x=\"a b\"|(c d)|[e|f|"},
        {"'<>'a<>b'<>'c", "<>", true, "'", "'", "'<>'a|b'<>'c|"}};
    for (const auto& [text, separator, keepEmpty, open, close, fields] : splits)
        EXPECT_EQ(Joined(String(text).Split(separator, keepEmpty, open, close)), fields) << text;
}

TEST(PortString, FormatHasNoLengthLimitAndMayReadItsOwnText) {
    const std::string big(100 * 1024, 'x');
    String self(big), small("ab");
    // self's text is an argument of self's own Format, and the 100 KiB result must come out whole.
    EXPECT_EQ(self.Format("<%s|%d>", self.GetText(), 42).str(), "<" + big + "|42>");
    // %8x pads the five digits of 0xabcde with three spaces.
    EXPECT_EQ(small.Format("[%s]%8x", small.GetText(), 0xabcdeu).str(), "[ab]   abcde");
    for (std::size_t n = 254; n < 258; ++n) {  // around the stack buffer's size
        EXPECT_EQ(String::doFormat("%s", std::string(n, 'y').c_str()).str(), std::string(n, 'y'));
    }
}

TEST(PortString, Crc32IsTheStandardOneAndContinues) {
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"", 0u}, {"a", 0xe8b7be43u}, {"123456789", 0xcbf43926u}};
    for (const auto& [data, crc] : cases) {
        EXPECT_EQ(String(data).CRC32(), crc) << data;
        const std::size_t cut = data.size() / 2, n = data.size();
        const char* d = data.data();
        // The CRC of the first half, given as the start for the rest, must equal the CRC of the
        // whole.
        EXPECT_EQ(String::CRC32(String::CRC32(0, d, cut), d + cut, n - cut), crc);
        // A null pointer or a zero length returns the start unchanged, so the sum is twice the
        // CRC.
        EXPECT_EQ(String::CRC32(crc, nullptr, 5) + String::CRC32(crc, data.data(), 0), 2 * crc);
    }
    // Every way (CRC32Path, asked for by TESU_CRC32_KERNEL in the suite's runs) agrees with a
    // bitwise CRC at each length and alignment across its folding steps and its last bytes.
    std::vector<unsigned char> bytes(1400);
    std::uint32_t seed = 1;
    // A linear congruential step fills the bytes from its high bits, and the final state of seed
    // also feeds the start values below.
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 23);
    // Data starts at offset length % 3, which covers alignments 0 to 2 without passing the 1400
    // bytes.
    for (std::size_t length = 0; length + 3 <= bytes.size(); ++length) {
        // Every third length starts fresh, while the rest continue from a nonzero CRC.
        const std::uint32_t start = length % 3 == 0 ? 0 : seed + static_cast<std::uint32_t>(length);
        // The reference inverts the start, shifts the bits out low first, and XORs the reflected
        // polynomial 0xEDB88320 whenever a 1 leaves. 0u - (bitwise & 1u) is a mask of all ones or
        // all zeros.
        std::uint32_t bitwise = ~start;
        for (std::size_t i = 0; i < length; ++i) {
            bitwise ^= bytes[length % 3 + i];
            for (int bit = 0; bit < 8; ++bit)
                bitwise = (bitwise >> 1) ^ (0xEDB88320u & (0u - (bitwise & 1u)));
        }
        // The message names the implementation in use and the failing length.
        ASSERT_EQ(String::CRC32(start, &bytes[length % 3], length), ~bitwise)
            << String::CRC32Path() << " " << length;
    }
}

TEST(PortVersion, CompiledInValueSetResetAndSplit) {
    // Restores the compiled-in table, so values set by other tests don't leak in.
    Version::resetValues();
    const std::string compiledIn = Version::getValue("version").str();
    EXPECT_TRUE(Version::getValue("no such key").IsEmpty() && Version::getValue(nullptr).IsEmpty());
    {
        tesutest::VersionGuard guard("version", "3.4.5-rc1");
        Version::setValue("extra", "x");
        EXPECT_EQ(Utilities::RevisionVersion().str() + Version::getValue("extra").str(),
                  "3.4.5-rc1x");
    }
    // Leaving the guard's scope must also drop "extra", not only restore "version".
    EXPECT_EQ(Version::getValue("version").str() + Version::getValue("extra").str(), compiledIn);
    // At the first two dots; without a dot false, the outputs untouched.
    const std::pair<const char*, const char*> cases[] = {
        {"12.3.4-beta", "12|3|4-beta"}, {"7.", "7||"}, {"1.2", "1|2|"}, {"1..2", "1||2"},
        {"1.2.3.4", "1|2|3.4"},         {"", "m|n|r"}, {"7", "m|n|r"}};
    for (const auto& [version, parts] : cases) {
        String major("m"), minor("n"), rest("r");
        EXPECT_EQ(Version::splitVersion(version, major, minor, rest),
                  std::strchr(version, '.') != nullptr);
        EXPECT_EQ(major.str() + "|" + minor.str() + "|" + rest.str(), parts) << version;
    }
    String same("4.5.6"), minor, rest;  // the version may be one of the outputs
    // "4.5.6" is read before major is written: same becomes "4" and minor becomes "5".
    EXPECT_TRUE(Version::splitVersion(same, same, minor, rest) && same.str() + minor.str() == "45");
}

TEST(Identity, NameBuildStampsAndNextMajorRelease) {
    EXPECT_EQ(Utilities::ApplicationName().str(), "Quarnel Tessel");
    tesutest::LoggerLevelsReset levels;
    // Raising "utilities" to verbose lets its debug messages reach the capture.
    Tesu::DebugMessengerFactory::GetLogger("utilities")
        ->SetLevel(Tesu::DebugMessenger::DEBUG_VERBOSE);
    tesutest::MessageCapture capture;
    const std::pair<const char*, const char*> cases[] = {
        {"9.2.0", "10.1"}, {"11.0", "12.1"}, {".5.1", "1.1"},
        {"x.2", "x.1"},    {"-3.0", "-2.1"}, {"2147483647.0", "2147483648.1"},
        {"7", ""},         {"%s%n", ""}};
    for (const auto& [version, next] : cases) {
        tesutest::VersionGuard guard("version", version);
        // The major number gains one and the minor becomes 1. An empty major counts as 0, "x"
        // stays as it is, 2147483647 goes past the int32 range, and without a dot the result is
        // empty.
        EXPECT_EQ(Utilities::NextMajorRelease().str(), next) << version;
    }
    const std::string failed = "DEBUG[utilities] - Failed to split extract major version from ";
    // Each failed case logs one message, and "%s%n" appears verbatim.
    EXPECT_EQ(capture.text(), failed + "7\n.\n" + failed + "%s%n\n.\n");
}

TEST(PortEnv, PlatformAndVariables) {
    EXPECT_EQ(
        Port_Env::GetPlatformPath().GetIndexOfString(Port_Env::IsNt() ? "windows-" : "linux-"), 0u);
    String value("kept");
    tesutest::UnsetVariable("TESU_ENV_TEST_VARIABLE");
    EXPECT_FALSE(Port_Env::GetVariable("TESU_ENV_TEST_VARIABLE", value) ||
                 Port_Env::GetVariable(nullptr, value) || Port_Env::GetVariable("", value));
    tesutest::SetVariable("TESU_ENV_TEST_VARIABLE", "a b=c");
    EXPECT_TRUE(value.str() == "kept" && Port_Env::GetVariable("TESU_ENV_TEST_VARIABLE", value));
    EXPECT_EQ(value.str(), "a b=c");
    tesutest::UnsetVariable("TESU_ENV_TEST_VARIABLE");
}

TEST(UtTimer, DurationTexts) {
    UT_TIMER timer;
    // 59.9999 truncates to 59.999, while 0.29, which is inexact in binary, still prints 290 ms.
    // Negative values and NaN print zero.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00:00.000 0.000"},          {1.25, "0:00:01.250 1.250"},
        {0.29, "0:00:00.290 0.290"},         {60.0, "0:01:00.000 60.000"},
        {59.9999, "0:00:59.999 59.999"},     {-2.5, "0:00:00.000 0.000"},
        {std::nan(""), "0:00:00.000 0.000"}, {3600.0, "1:00:00.000 3600.000"}};
    for (const auto& [seconds, texts] : cases) {
        const std::string hms = timer.asciitime(seconds, UT_TIMER::ASCII_HMS);
        EXPECT_EQ(hms + " " + timer.asciitime(seconds, UT_TIMER::ASCII_SECONDS), texts) << seconds;
    }
    // 1e300 is held at 10^12 seconds.
    EXPECT_STREQ(timer.asciitime(1e300, UT_TIMER::ASCII_SECONDS), "1000000000000.000");  // capped
}

}  // namespace
