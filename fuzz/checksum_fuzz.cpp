// Checksummed files: the input is a file's content. Properties: it validates without a message,
// with the verdict its lines give, and so it does stamped last, in one run of four behind a
// comment that puts the 256 KiB read-block edge inside it (after its first "\r", where a line
// end may split); stamped first it validates, also with its comment lines moved first and its
// data lines broken up anew.
#include <cstdint>

#include "FuzzSupport.h"
#include "Port_String.h"
#include "Tesu_Utilities.h"

using Text = Port::StringBase<char>;
constexpr std::size_t kNone = std::string::npos;

// The reader's lines, each ended by "\n".
static std::string Joined(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != kNone; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text.empty() || text.back() == '\n' ? text : text + "\n";
}

static std::string Stamp(const std::string& content) {
    Text checksum;
    Tesu::Utilities::CalculateChecksum(Text(Joined(content)), checksum);
    return "# CRC: " + checksum.str() + "\n";
}

// Validates `content` as a file, which must issue no message and give the verdict the lines do:
// the eight characters after the first "# CRC:" and one skipped, read across line ends, against
// the checksum of the lines without "#", without regard to case.
static bool Validates(const std::string& content) {
    static const std::string path = fuzzsupport::TempDirectory() + "/file.v";
    fuzzsupport::WriteFile(path, content);
    tesutest::MessageCapture capture;
    bool verdict = false;
    FUZZ_CHECK(Tesu::Utilities::ValidateFileChecksum(Text(path), verdict) == 0);
    const std::string text = Joined(content);
    const std::size_t marker = std::min(text.find("# CRC:"), text.size());
    const Text stored(text.substr(std::min(marker + 7, text.size()), 8));
    FUZZ_CHECK(capture.text().empty() &&
               verdict ==
                   (marker == text.size() ||
                    stored.Compare(Text(Stamp(content).substr(7, 8)), Port::COMPARE_NOCASE) == 0));
    return verdict;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string body, dataLines;
    if (size > 0 && (data[0] & 3) == 1) {
        const std::size_t cr = input.find('\r');
        const std::size_t inside =
            cr != kNone && (data[0] & 4) != 0 ? cr + 1 : 1 + data[size - 1] % 64;
        body = "#" + std::string(256 * 1024 - inside - 2, 'p') + "\n";
    }
    body += input + "\n";
    Validates(input);
    Validates(body + Stamp(body));
    FUZZ_CHECK(Validates(Stamp(input) + input));
    // Comments first, then the data lines joined and broken anew; a piece followed by a line
    // break never ends in "\r", which would join the line end.
    std::string rebroken = Stamp(input);
    for (const std::string& line : fuzzsupport::ReaderLines(input)) {
        (line.find('#') == kNone ? dataLines : rebroken) +=
            line.find('#') == kNone ? line : line + "\n";
    }
    for (std::size_t at = 0, step = 0, length; at < dataLines.size(); at += length) {
        length = 1 + data[step++ % size] % 17;
        while (at + length < dataLines.size() && dataLines[at + length - 1] == '\r')
            ++length;
        rebroken += dataLines.substr(at, length) + (at + length < dataLines.size() ? "\n" : "");
    }
    FUZZ_CHECK(Validates(rebroken));
    return 0;
}
