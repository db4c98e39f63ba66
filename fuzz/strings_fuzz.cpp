// The string operations that take ranges, indexes and pieces of text, on texts and numbers the
// input chooses (indexes anywhere in std::size_t, its ends included), each compared with the
// same operation written plainly over std::string; AddressSanitizer reports a read past a text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "Port_String.h"

namespace {

using Text = Port::StringBase<char>;
constexpr std::size_t kNpos = Port::NPOS;

std::size_t Index(FuzzedDataProvider& in) {  // mostly near the text, sometimes far off
    const int kind = in.ConsumeIntegralInRange<int>(0, 3);
    return kind == 0   ? kNpos - in.ConsumeIntegralInRange<std::size_t>(0, 2)
           : kind == 1 ? in.ConsumeIntegral<std::size_t>()
                       : in.ConsumeIntegralInRange<std::size_t>(0, 66);
}
std::string Folded(std::string s, bool fold) {
    for (char& c : s) {
        c = fold && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return s;
}
std::size_t Find(const std::string& s, const std::string& what, bool nocase, std::size_t start) {
    return std::min(Folded(s, nocase).find(Folded(what, nocase), start), kNpos);
}
int Sign(int v) {
    return (v > 0) - (v < 0);
}
// An optional sign and decimal digits, nothing else, of a 32-bit value.
bool ParseInt32(const std::string& s, std::int32_t& value) {
    const std::size_t digits = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (s.size() == digits || s.find_first_not_of("0123456789", digits) != std::string::npos) {
        return false;
    }
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno != 0 || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}
std::string Piece(const std::string& s, std::size_t first, std::size_t last) {
    return first >= s.size() || first > last
               ? ""
               : s.substr(first, std::min(last, s.size() - 1) - first + 1);
}
bool ParsesAlike(const Text& text, Port_Range range, const std::string& piece) {
    std::int32_t value = 12345, expected = 12345;
    return text.GetINT32(range, value) == ParseInt32(piece, expected) && value == expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string other = in.ConsumeRandomLengthString(64),
                      set = in.ConsumeRandomLengthString(4);
    const char c = in.ConsumeIntegral<char>(), alt = in.ConsumeIntegral<char>();
    const bool nocase = in.ConsumeBool();
    const Port::CompareType type = nocase ? Port::COMPARE_NOCASE : Port::COMPARE_EXACT;
    const std::size_t first = Index(in), last = Index(in), start = Index(in);
    const std::string s = in.ConsumeRemainingBytesAsString();
    const Text text(s);

    const Text piece = text.Extract(Port_Range{first, last});
    FUZZ_CHECK(piece.str() == Piece(s, first, last));
    FUZZ_CHECK(ParsesAlike(text, Port_Range{first, last}, Piece(s, first, last)));
    FUZZ_CHECK(ParsesAlike(text, Port_Range{0, s.size()}, s));  // as callers pass the whole text

    FUZZ_CHECK(text.GetIndexOfString(Text(other), type, start) == Find(s, other, nocase, start));
    FUZZ_CHECK(text.GetIndexOfString(other.c_str(), type, start) ==
               Find(s, other.c_str(), nocase, start));
    const std::string both = alt == '\0' ? std::string(1, c) : std::string{c, alt};
    FUZZ_CHECK(text.GetIndexOfFirstChar(c, alt) == std::min(s.find_first_of(both), kNpos));
    FUZZ_CHECK(text.GetIndexOfLastChar(c, alt) == std::min(s.find_last_of(both), kNpos));
    // Ordered by unsigned bytes, shorter first.
    const int order = Sign(text.Compare(Text(other), type));
    FUZZ_CHECK(order == Sign(Folded(s, nocase).compare(Folded(other, nocase))));
    FUZZ_CHECK(Sign(Text(other).Compare(text, type)) == -order);

    Text replaced(s);  // the first occurrence only
    const std::size_t at = Find(s, set, nocase, 0);
    const bool didReplace = replaced.Replace(Text(set), Text(other), type);
    FUZZ_CHECK(didReplace == (!set.empty() && at != kNpos));
    FUZZ_CHECK(replaced.str() ==
               (didReplace ? s.substr(0, at) + other + s.substr(at + set.size()) : s));
    Text swapped(s);
    std::string swappedExpected = s;
    std::replace(swappedExpected.begin(), swappedExpected.end(), c, alt);
    FUZZ_CHECK(swapped.ReplaceChars(c, alt) ==
               static_cast<std::size_t>(std::count(s.begin(), s.end(), c)));
    FUZZ_CHECK(swapped.str() == swappedExpected);

    const std::string cset(set.c_str());  // a C text, up to its first NUL
    for (Port::TrimType trim : {Port::TRIM_START, Port::TRIM_END, Port::TRIM_BOTH}) {
        Text trimmed(s);
        trimmed.Trim(set.c_str(), trim);
        std::string t = s;
        if (!cset.empty() && trim != Port::TRIM_START) {
            t.erase(std::min(t.find_last_not_of(cset) + 1, t.size()));
        }
        if (!cset.empty() && trim != Port::TRIM_END) {
            t.erase(0, std::min(t.find_first_not_of(cset), t.size()));
        }
        FUZZ_CHECK(trimmed.str() == t);
    }

    // Split then join gives the text back, with or without quoting; without empty fields, the
    // same fields less the empty ones; a field per separator and one more.
    const std::string separator(other.c_str());
    const char* quotes[][2] = {{"", ""}, {"\"'", "\"'"}, {"([", ")]"}};
    for (const auto& quote : quotes) {
        std::vector<Text> fields = text.Split(separator.c_str(), true, quote[0], quote[1]);
        std::string joined = fields.at(0).str();
        for (std::size_t i = 1; i < fields.size(); ++i) {
            joined += separator + fields[i].str();
        }
        FUZZ_CHECK(joined == s && (fields.size() == 1 || !separator.empty()));
        fields.erase(
            std::remove_if(fields.begin(), fields.end(), [](const Text& f) { return f.IsEmpty(); }),
            fields.end());
        FUZZ_CHECK(fields == text.Split(separator.c_str(), false, quote[0], quote[1]));
    }
    std::size_t separators = 0;
    for (std::size_t p = s.find(separator); !separator.empty() && p != s.npos;
         p = s.find(separator, p + separator.size())) {
        ++separators;
    }
    FUZZ_CHECK(separator.empty() || text.Split(separator.c_str()).size() == separators + 1);

    const std::size_t cut = s.empty() ? 0 : first % (s.size() + 1);  // CRC-32 continued
    FUZZ_CHECK(Text::CRC32(Text::CRC32(0, s.data(), cut), s.data() + cut, s.size() - cut) ==
               text.CRC32());
    return 0;
}
