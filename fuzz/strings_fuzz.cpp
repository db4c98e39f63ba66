// String operations with ranges, indexes and pieces of text the input chooses (indexes anywhere
// in std::size_t), each against the same written plainly over std::string, under ASan: Extract,
// GetINT32, the searches, Split and CRC32 (Compare, Replace and Trim are the unit tests' tables).
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstdint>

#include "FuzzSupport.h"
#include "Port_String.h"

using Text = Port::StringBase<char>;
constexpr std::size_t kNpos = Port::NPOS;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    auto index = [&in]() -> std::size_t {  // mostly near the text, sometimes far off
        const int kind = in.ConsumeIntegralInRange<int>(0, 3);
        return kind == 0   ? kNpos - in.ConsumeIntegralInRange<std::size_t>(0, 2)
               : kind == 1 ? in.ConsumeIntegral<std::size_t>()
                           : in.ConsumeIntegralInRange<std::size_t>(0, 66);
    };
    const std::string other = in.ConsumeRandomLengthString(64);
    const char c = in.ConsumeIntegral<char>(), alt = in.ConsumeIntegral<char>();
    const bool nocase = in.ConsumeBool();
    const Port::CompareType type = nocase ? Port::COMPARE_NOCASE : Port::COMPARE_EXACT;
    const std::size_t first = index(), last = index(), start = index();
    const std::string s = in.ConsumeRemainingBytesAsString(), separator(other.c_str());
    const Text text(s);
    auto fold = [nocase](std::string t) {
        for (char& x : t)
            x = nocase && x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x;
        return t;
    };
    auto find = [&](const std::string& what, std::size_t from) {
        return std::min(fold(s).find(fold(what), from), kNpos);
    };

    // A piece, and GetINT32 of it: an optional sign and decimal digits of a 32-bit value, else
    // false and the value left alone; the same for the whole text, as callers pass it.
    const std::string piece = first >= s.size() || first > last
                                  ? ""
                                  : s.substr(first, std::min(last, s.size() - 1) - first + 1);
    FUZZ_CHECK(text.Extract(Port_Range{first, last}).str() == piece);
    auto parsesAlike = [&text](Port_Range range, const std::string& p) {
        const bool hasSign = !p.empty() && (p[0] == '-' || p[0] == '+');
        errno = 0;
        const long long v = std::strtoll(p.c_str(), nullptr, 10);
        const bool ok = p.size() > hasSign && p.find_first_not_of("0123456789", hasSign) == kNpos &&
                        errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
        std::int32_t value = 12345;
        return text.GetINT32(range, value) == ok && value == (ok ? v : 12345);
    };
    FUZZ_CHECK(parsesAlike(Port_Range{first, last}, piece) &&
               parsesAlike(Port_Range{0, s.size()}, s));

    FUZZ_CHECK(text.GetIndexOfString(Text(other), type, start) == find(other, start));
    FUZZ_CHECK(text.GetIndexOfString(other.c_str(), type, start) == find(other.c_str(), start));
    const std::string both = alt == '\0' ? std::string(1, c) : std::string{c, alt};
    FUZZ_CHECK(text.GetIndexOfFirstChar(c, alt) == std::min(s.find_first_of(both), kNpos));
    FUZZ_CHECK(text.GetIndexOfLastChar(c, alt) == std::min(s.find_last_of(both), kNpos));

    // Split then join gives the text back, with or without quoting; without empty fields, the
    // same fields less the empty ones; unquoted, a field per separator and one more.
    std::size_t count = 1;
    for (std::size_t p = s.find(separator); !separator.empty() && p != kNpos;
         p = s.find(separator, p + separator.size())) {
        ++count;
    }
    for (const auto& quote :
         {std::pair<const char*, const char*>{"", ""}, {"\"'", "\"'"}, {"([", ")]"}}) {
        std::vector<Text> fields = text.Split(separator.c_str(), true, quote.first, quote.second);
        std::string joined;
        for (const Text& field : fields)
            joined += (&field == &fields[0] ? "" : separator) + field.str();
        FUZZ_CHECK(joined == s && (*quote.first != '\0' ? fields.size() == 1 || !separator.empty()
                                                        : fields.size() == count));
        fields.erase(
            std::remove_if(fields.begin(), fields.end(), [](const Text& f) { return f.IsEmpty(); }),
            fields.end());
        FUZZ_CHECK(fields == text.Split(separator.c_str(), false, quote.first, quote.second));
    }
    const std::size_t cut = s.empty() ? 0 : first % (s.size() + 1);  // CRC-32 continued
    FUZZ_CHECK(Text::CRC32(Text::CRC32(0, s.data(), cut), s.data() + cut, s.size() - cut) ==
               text.CRC32());
    std::uint32_t bitwise = ~0u;  // and equal to a bitwise one, whichever way computes it
    for (const char c : s) {
        bitwise ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            bitwise = (bitwise >> 1) ^ (0xEDB88320u & (0u - (bitwise & 1u)));
    }
    FUZZ_CHECK(text.CRC32() == ~bitwise);
    return 0;
}
