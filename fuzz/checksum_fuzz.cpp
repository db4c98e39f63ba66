// Checksummed files: the input is a file's content. Properties: it is read and closed without a
// message, with the verdict that follows from its lines (the eight characters after the first
// "# CRC:" and one skipped, read across line ends, against the checksum of the lines without
// "#"); stamped last, in one run out of four behind a comment that puts the 256 KiB read-block
// edge inside it (after its first "\r", where a line end may split), the verdict follows from
// the lines again; stamped first it validates, and still does with its data lines broken up
// differently and its comment lines moved first.
#include <cstdint>

#include "FuzzSupport.h"
#include "Port_String.h"
#include "Tesu_Utilities.h"

namespace {

using fuzzsupport::ReaderLines;
constexpr std::size_t kNone = std::string::npos;

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::string Checksum(const std::string& text) {
    Port::StringBase<char> checksum;
    Tesu::Utilities::CalculateChecksum(Port::StringBase<char>(text), checksum);
    return checksum.str();
}

bool Expected(const std::string& content) {
    const std::string text = Joined(ReaderLines(content));
    const std::size_t marker = text.find("# CRC:");
    return marker == kNone ||
           Port::StringBase<char>(text.substr(std::min(marker + 7, text.size()), 8))
                   .Compare(Port::StringBase<char>(Checksum(text)), Port::COMPARE_NOCASE) == 0;
}

bool Validate(const std::string& content) {
    static const std::string path = fuzzsupport::TempDirectory() + "/file.v";
    fuzzsupport::WriteFile(path, content);
    fuzzsupport::MessageCapture capture;
    bool verdict = false;
    FUZZ_CHECK(Tesu::Utilities::ValidateFileChecksum(Port::StringBase<char>(path), verdict) == 0);
    FUZZ_CHECK(capture.Text().empty());
    return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(Validate(input) == Expected(input));

    std::string body;
    if (size > 0 && (data[0] & 3) == 1) {
        const std::size_t cr = input.find('\r');
        const std::size_t inside =
            cr != kNone && (data[0] & 4) != 0 ? cr + 1 : 1 + data[size - 1] % 64;
        body = "#" + std::string(256 * 1024 - inside - 2, 'p') + "\n";
    }
    body += input + "\n";
    const std::string last = body + "# CRC: " + Checksum(Joined(ReaderLines(body))) + "\n";
    FUZZ_CHECK(Validate(last) == Expected(last));

    // A piece followed by a line break never ends in "\r", which would join the line end.
    const std::vector<std::string> lines = ReaderLines(input);
    const std::string stamp = "# CRC: " + Checksum(Joined(lines)) + "\n";
    FUZZ_CHECK(Validate(stamp + input));
    std::string rebroken = stamp;
    std::string dataLines;
    for (const std::string& line : lines) {
        (line.find('#') == kNone ? dataLines : rebroken) +=
            line.find('#') == kNone ? line : line + "\n";
    }
    for (std::size_t at = 0, step = 0; at < dataLines.size();) {
        std::size_t length = 1 + (size > 0 ? data[step++ % size] % 17 : 16);
        while (at + length < dataLines.size() && dataLines[at + length - 1] == '\r') {
            ++length;
        }
        rebroken += dataLines.substr(at, length) + (at + length < dataLines.size() ? "\n" : "");
        at += length;
    }
    FUZZ_CHECK(Checksum(rebroken) == Checksum(Joined(lines)));
    FUZZ_CHECK(Validate(rebroken));
    return 0;
}
