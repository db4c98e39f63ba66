// Port::StringBase<char>: bounds, searching, editing, parsing, formatting and CRC-32.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Port_String.h"

using Port::NPOS;
using Port::String;

namespace {

// The fields, each followed by "|", so that no field and one empty field differ.
std::string joined(const std::vector<String>& fields) {
    std::string out;
    for (const String& f : fields) {
        out += f.str() + "|";
    }
    return out;
}

TEST(PortString, ExtractAndGetINT32StayInsideTheText) {
    const std::tuple<std::size_t, std::size_t, const char*> ranges[] = {
        {1, 3, "bcd"}, {4, 100, "ef"}, {2, 6, "cdef"},   {0, NPOS, "abcdef"},
        {5, 5, "f"},   {6, 10, ""},    {NPOS, NPOS, ""}, {3, 2, ""}};
    for (const auto& [first, last, piece] : ranges) {
        EXPECT_EQ(String("abcdef").Extract({first, last}).str(), piece) << first;
    }
    EXPECT_TRUE(String().Extract({0, 0}).IsEmpty());

    for (const char* good : {"0", "+19", "-17", "007", "2147483647", "-2147483648"}) {
        std::int32_t value = 12345;
        EXPECT_TRUE(String(good).GetINT32({0, NPOS}, value)) << good;
        EXPECT_EQ(value, std::stol(good)) << good;
    }
    for (const char* bad : {"2147483648", "-2147483649", "99999999999999999999", "", "-", "+", " 1",
                            "1 ", "1a", "0x10", "--1", "1/"}) {
        std::int32_t value = 12345;
        EXPECT_FALSE(String(bad).GetINT32({0, NPOS}, value)) << bad;
        EXPECT_EQ(value, 12345) << bad;
    }
    std::int32_t value = 0;
    EXPECT_TRUE(String("ab-42cd").GetINT32({2, 4}, value));
    EXPECT_EQ(value, -42);
}

TEST(PortString, ContentKeepsNulBytesAndNullPointersAreEmpty) {
    const char raw[] = {'a', '\0', 'b', ',', '\0', ',', 'c'};
    String s;
    EXPECT_EQ(joined(s.Assign(raw, 3).Append(raw + 3, 4).Split(",")), std::string("a\0b|\0|c|", 8));
    EXPECT_EQ(s.GetIndexOfFirstChar('\0'), 1u);
    EXPECT_EQ(String("ab", NPOS).str() + String(nullptr, 3).str() + String(nullptr).str(), "ab");
    String copy("x");
    EXPECT_EQ(copy.Append(nullptr).Append(2, '-').Append(String("y")).str(), "x--y");
    EXPECT_EQ(copy.Assign(copy, true).str(), "x--y");
    EXPECT_EQ(copy.Assign(String("z")).str(), "z");
    EXPECT_EQ(copy.Assign(nullptr).str(), "");
    EXPECT_EQ(copy.Assign("abcdef", 2).str(), "ab");
}

TEST(PortString, CompareAndSearch) {
    // Signs as for strcmp; 1 ignores the case of ASCII letters only, any other type is exact.
    const std::tuple<const char*, const char*, Port::CompareType, int> comparisons[] = {
        {"Root", "Root", 0, 0},  {"Root", "root", 0, -1},  {"Root", "rOOT", 1, 0},
        {"Root", "rOOT", 7, -1}, {"Root", "roots", 1, -1}, {"abc", "abd", 0, -1},
        {"abd", "abc", 0, 1},    {"ab", "abc", 0, -1},     {"abc", "ab", 1, 1},
        {"abc", nullptr, 0, 1},  {"", nullptr, 1, 0},      {"\xe9", "e", 0, 1},
        {"AZ", "az", 1, 0},      {"[", "{", 1, -1},        {"@", "`", 1, -1},
        {"\xc9", "\xe9", 1, -1}, {"_", "A", 1, -1},        {"b", "A", 1, 1}};
    for (const auto& [a, b, type, sign] : comparisons) {
        const int result = String(a).Compare(b, type);
        EXPECT_EQ((result > 0) - (result < 0), sign) << a << " " << type;
    }
    const std::tuple<const char*, Port::CompareType, std::size_t, std::size_t> searches[] = {
        {".", 0, 0, 1},        {".", 0, 2, 5},   {".", 0, 6, NPOS},   {"", 0, 9, 9},
        {"", 0, 10, NPOS},     {"C.D", 1, 0, 4}, {"C.D", 0, 0, NPOS}, {"E", 1, 8, 8},
        {"d\\e!", 1, 0, NPOS}, {"/C", 1, 0, 3},  {"E", 1, 10, NPOS},  {nullptr, 0, 2, 2}};
    const String s("a.b/c.d\\e");
    for (const auto& [what, type, start, found] : searches) {
        EXPECT_EQ(s.GetIndexOfString(what, type, start), found) << what << start;
    }
    EXPECT_EQ(String("ab").GetIndexOfString(String("AbC"), 1), NPOS);
    EXPECT_EQ(s.GetIndexOfFirstChar('\\', '/'), 3u);
    EXPECT_EQ(s.GetIndexOfLastChar('/', '\\'), 7u);
    EXPECT_EQ(s.GetIndexOfFirstChar('#', '%'), NPOS);
    EXPECT_EQ(s.GetIndexOfLastChar('#'), NPOS);
}

TEST(PortString, ReplaceTrimAndSplit) {
    // The first occurrence only; nothing for an empty or missing `from` (result null).
    const std::tuple<const char*, const char*, Port::CompareType, const char*> replaces[] = {
        {"a--b--c", "--", 0, "a+b--c"},
        {"a", "", 0, nullptr},
        {"a-", "--", 0, nullptr},
        {"xABcabc", "abc", 1, "x+abc"},
        {"xABc", "abc", 0, nullptr}};
    for (const auto& [text, from, type, replaced] : replaces) {
        String s(text);
        EXPECT_EQ(s.Replace(from, "+", type), replaced != nullptr) << text;
        EXPECT_EQ(s.str(), replaced != nullptr ? replaced : text) << text;
    }
    String self("ab");
    EXPECT_TRUE(self.Replace("b", self));
    EXPECT_EQ(self.str(), "aab");
    String chars("/a/b/");
    EXPECT_EQ(chars.ReplaceChars('/', '\\'), 3u);
    EXPECT_EQ(chars.str(), "\\a\\b\\");

    // Types: 0 the start, 1 the end, 2 both, others nothing.
    const std::tuple<const char*, Port::TrimType, const char*, const char*> trims[] = {
        {" \t", 0, " \tab c\t ", "ab c\t "},
        {" \t", 0, " \t", ""},
        {" \t", 1, " \tab c\t ", " \tab c"},
        {" \t", 1, " \t", ""},
        {" \t", 2, " \tab c\t ", "ab c"},
        {" ", 5, " a ", " a "},
        {"", 2, " a ", " a "},
        {nullptr, 2, " a ", " a "}};
    for (const auto& [set, type, text, trimmed] : trims) {
        EXPECT_EQ(String(text).Trim(set, type).str(), trimmed) << text << type;
    }

    using Q = const char*;
    const std::tuple<Q, Q, bool, Q, Q, Q> splits[] = {
        {",a,,b,", ",", true, "", "", "|a||b||"},
        {",a,,b,", ",", false, "", "", "a|b|"},
        {"", "\n", true, "", "", "|"},
        {"", "\n", false, "", "", ""},
        {"a::b:c", "::", true, "", "", "a|b:c|"},
        {"a,b", "", true, "", "", "a,b|"},
        {"a,b", nullptr, true, nullptr, nullptr, "a,b|"},
        {"x=\"a b\" (c d) [e f", " ", true, "\"(", "\")", "x=\"a b\"|(c d)|[e|f|"},
        {"[a b]", " ", true, "([", ")", "[a|b]|"},
        {"a 'b c", " ", true, "'", "'", "a|'b c|"},
        {"a,,'b,c',", ",", false, "'", "'", "a|'b,c'|"},
        {"a<>b'<>'c", "<>", true, "'", "'", "a|b'<>'c|"}};
    for (const auto& [text, separator, keepEmpty, open, close, fields] : splits) {
        EXPECT_EQ(joined(String(text).Split(separator, keepEmpty, open, close)), fields) << text;
    }
}

TEST(PortString, FormatHasNoLengthLimitAndMayReadItsOwnText) {
    const std::string big(100 * 1024, 'x');
    String s("old");
    EXPECT_EQ(s.Format("<%s|%d>", big.c_str(), 42).str(), "<" + big + "|42>");
    EXPECT_EQ(String::doFormat("%8x", 0xabcdeu).str(), "   abcde");
    EXPECT_EQ(String::doFormat("%s", "").str(), "");
    for (std::size_t n = 254; n < 258; ++n) {
        EXPECT_EQ(String::doFormat("%s", std::string(n, 'y').c_str()).str(), std::string(n, 'y'));
    }
    String self(big);
    EXPECT_EQ(self.Format("%s-%s", self.GetText(), self.GetText()).str(), big + "-" + big);
    String small("ab");
    EXPECT_EQ(small.Format("[%s]", small.GetText()).str(), "[ab]");
}

TEST(PortString, Crc32IsTheStandardOneAndContinues) {
    std::string pattern;
    for (int i = 0; i < (1 << 20); ++i) {
        pattern.push_back(static_cast<char>(i * 7 + (i >> 8)));
    }
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"", 0u}, {"a", 0xe8b7be43u}, {"123456789", 0xcbf43926u}, {pattern, 0xa2dcf263u}};
    for (const auto& [data, crc] : cases) {
        const std::size_t n = data.size();
        EXPECT_EQ(String(data).CRC32(), crc) << n;
        for (std::size_t cut = 1; cut < n; cut = cut * 5 + 2) {
            const std::uint32_t head = String::CRC32(0, data.data(), cut);
            EXPECT_EQ(String::CRC32(head, data.data() + cut, n - cut), crc) << n << cut;
        }
        EXPECT_EQ(String::CRC32(crc, nullptr, 5), crc);
        EXPECT_EQ(String::CRC32(crc, data.data(), 0), crc);
    }
    const std::string name = String::CRC32Implementation();
    EXPECT_TRUE(name == "isa-l" || name == "libdeflate" || name == "zlib") << name;
}

}  // namespace
