// Checksummed files: the checksum text of a body of text, the check of files against their own
// "# CRC:" line, and the scan that tells a writer where that line stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Port_File.h"
#include "Port_String.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "Tesu_Utilities.h"

namespace {

using Tesu::Utilities;
using Text = Port::StringBase<char>;

constexpr std::size_t kBlock = 256 * 1024, kBuffer = 32 * 1024;  // layer's block, scanner's buffer
const std::string kBody = "module top;\n  wire a;\n\n  assign a = 1'b0;\nendmodule\n";

std::string Sum(const std::string& text) {
    Text checksum("stale text");
    EXPECT_EQ(0u, Utilities::CalculateChecksum(Text(text), checksum));
    return checksum.str();
}

// What a scan must find in `bytes`, worked out from the file's lines one at a time.
Tesu::ChecksumScan Model(const std::string& bytes) {
    Tesu::ChecksumScan model;
    std::string content, joined;  // the lines, each ended by "\n"; those without "#", joined
    for (std::size_t at = 0, end; at < bytes.size(); at = end + 1) {
        end = std::min(bytes.find('\n', at), bytes.size());
        std::string line = bytes.substr(at, end - at);
        const bool crlf = end < bytes.size() && !line.empty() && line.back() == '\r';
        line.resize(line.size() - (crlf ? 1 : 0));
        if (end < bytes.size() && model.firstLineBreak.IsEmpty())
            model.firstLineBreak = crlf ? "\r\n" : "\n";
        content += line + '\n';
        joined += line.find('#') == std::string::npos ? line : std::string();
    }
    model.crc = Text(joined).CRC32();
    model.checksum.Format("%8x", static_cast<unsigned int>(model.crc));
    const std::size_t marker = content.find("# CRC:");
    model.marked = marker != std::string::npos;
    if (model.marked) {
        model.markerOffset = bytes.find("# CRC:");
        model.markerField = content.substr(
            marker + 6, std::min<std::size_t>(9, content.find('\n', marker + 6) - marker - 6));
        model.stored = marker + 7 <= content.size() ? content.substr(marker + 7, 8) : "";
        model.valid = model.stored.Compare(model.checksum, Port::COMPARE_NOCASE) == 0;
    }
    return model;
}

// `bytes` with "~~~~~~~~" (in a comment) replaced by the file's own checksum text.
std::string Stamped(std::string bytes) {
    const std::size_t at = bytes.find("~~~~~~~~");
    return at == std::string::npos ? bytes : bytes.replace(at, 8, Model(bytes).checksum.str());
}

std::string Fields(const Tesu::ChecksumScan& s) {
    return std::to_string(s.crc) + "|" + s.checksum.str() + "|" + std::to_string(s.marked) + "|" +
           std::to_string(s.markerOffset) + "|" + s.markerField.str() + "|" + s.stored.str() + "|" +
           std::to_string(s.valid) + "|" + s.firstLineBreak.str() + "|" + s.reason.str();
}

// Scans `bytes` as a file and as a stream and validates it: all as the model says, silently.
Tesu::ChecksumScan ExpectModel(const tesutest::TempDir& dir, const std::string& bytes,
                               const std::string& what) {
    const Tesu::ChecksumScan model = Model(bytes);
    const std::string path = dir.write("scanned.txt", bytes);
    Tesu::ChecksumScan scan, streamed;
    scan.reason = "stale";
    streamed.marked = true;
    EXPECT_EQ(0u, Utilities::ScanChecksummedFile(Text(path), scan)) << what;
    EXPECT_EQ(Fields(model), Fields(scan)) << what;
    Port::Stream* stream = Port::File::open(Text(path), Port::File::READ, true);
    EXPECT_EQ(0u, Utilities::ScanChecksummedStream(*stream, streamed)) << what;
    EXPECT_EQ(Fields(model), Fields(streamed)) << what;
    EXPECT_TRUE(Port::File::close(stream));
    tesutest::MessageCapture capture;
    bool verdict = !model.valid;
    EXPECT_EQ(0u, Utilities::ValidateFileChecksum(Text(path), verdict)) << what;
    EXPECT_EQ(model.valid, verdict) << what;
    EXPECT_EQ("", capture.text()) << what;
    return model;
}

// The checksum text: blank padded hex of the CRC of the lines without "#", joined.
TEST(ScanChecksummedFile, ChecksumVerdictAndWhereTheChecksumLineStands) {
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"123456789", "cbf43926"}, {"", "       0"}, {"line 2060", "   72fb8"},
        {std::string("a\0b", 3), "15e87871"}, {"alpha\nbeta", "281dec23"},
        {"\nalpha\n\n\nbeta\n\n", "281dec23"}, {"# head\nalpha\nbe#ta\nbeta\n#", "281dec23"},
        {"alpha\n# CRC: 00000000\nbeta", "281dec23"}, {"alpha\rbeta", "e61c25ab"}};
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Sum(c.first)) << c.first;
    const std::string sum = Sum(kBody);
    const std::string stamp = "# CRC: " + sum + "\n";
    const std::string longLine(300 * 1024, 'x');
    const std::string odd("\0\x01\x7f\x80\xff\r\x1a\v", 8), odder("\0\x01\x7f\x00\xff\r\x1a\v", 8);
    // clang-format off
    const std::vector<std::string> valid = {
        stamp + kBody, "# gen\n" + kBody + "  # note\n" + stamp,
        kBody + stamp.substr(0, stamp.size() - 1), "# Hand # CRC: " + sum + " and more\n" + kBody,
        "# CRC: 281DEC23\nalpha\nbeta\n", "# CRC:    72fb8\nline 2060\n",
        "# crc: ffffffff\n" + kBody, kBody + "# CRC:\n" + sum + "#\n",
        "# CRC: 281dec23\r\nalpha\r\nbeta\r\n",
        "# CRC: e61c25ab\nalpha\rbeta\n", "# CRC: " + Sum(odd) + "\n" + odd, "",
        "# CRC:        0\n", "# CRC:        0", "no break"};
    // Edits of the data; stored texts skipped short, cut, broken, zero padded or after others.
    const std::vector<std::string> invalid = {
        stamp + "module top;\n  wire b;\n\n  assign a = 1'b0;\nendmodule\n",
        stamp + "module top;\n  wire a; #\n\n  assign a = 1'b0;\nendmodule\n",
        "# CRC: 00072fb8\nline 2060\n", "# CRC:" + sum + "\n" + kBody,
        "# notes: # CRC: is written below\n" + stamp + kBody,
        kBody + "# CRC: " + sum.substr(0, 4) + "\n" + sum.substr(4) + "#\n",
        kBody + "# CRC: " + sum.substr(0, 7), kBody + "# CRC:", "# CRC: 281dec23\nalpha\rbeta\n",
        "# CRC: " + Sum(odd) + "\n" + odder, "# CRC: 00000000\n", "# CRC:",
        longLine + "\n# CRC: 1\n# CRC: 2\n", "#" + longLine + "# CRC:\r"};
    // clang-format on
    tesutest::TempDir dir;
    for (const bool verdict : {true, false}) {
        for (const std::string& content : verdict ? valid : invalid) {
            const std::string what = content.substr(0, 60);
            EXPECT_EQ(verdict, ExpectModel(dir, content, what).valid) << what;
        }
    }
    // Where the checksum line stands and how the lines end, for a writer that is to set it.
    const Tesu::ChecksumScan scan = ExpectModel(dir, "a\r\nb # CRC: 1234abcd tail\r\n", "CR-LF");
    EXPECT_EQ(std::make_tuple(true, std::uint64_t{5}, " 1234abcd", "1234abcd", "\r\n"),
              std::make_tuple(scan.marked, scan.markerOffset, scan.markerField.str(),
                              scan.stored.str(), scan.firstLineBreak.str()));
    EXPECT_EQ("b\ncd\n", ExpectModel(dir, "x\n# CRC:ab\r\ncd\n", "short").stored.str());
}

// Checksum lines in several forms at every byte before the end of the first block, after lines.
TEST(ScanChecksummedFile, AgreesWithTheModelAcrossTheBlockAndBufferEdges) {
    auto filler = [](std::size_t n, const std::string& end) {
        std::string bytes;
        while (bytes.size() + 62 + end.size() <= n)
            bytes += std::string(60, static_cast<char>('a' + bytes.size() % 26)) + end;
        return bytes + std::string(n - bytes.size() - (end.empty() ? 0 : 1), 'p') +
               (end.empty() ? "" : "\n");
    };
    const std::string tails[] = {"# CRC: ~~~~~~~~\nab\n", "x\r\n# CRC:\r\n~~~~~~~~#\r\nab\r\n",
                                 "# CRC: ~~~~~~~~\r\nlast\r", "a# CR# CRC: ~~~~~~~~\nb",
                                 "ab\r\n# CRC:"};
    tesutest::TempDir dir;
    for (const std::string kind : {"\n", "\r\n", ""}) {
        for (const std::string& tail : tails) {
            for (std::size_t shift = 0; shift <= tail.size(); ++shift) {
                const std::string bytes = filler(kBlock - shift, kind) + tail;
                const std::string what =
                    tail + " after " + kind + " shift " + std::to_string(shift);
                EXPECT_EQ(bytes.find('~') != std::string::npos,
                          ExpectModel(dir, Stamped(bytes), what).valid)
                    << what;
            }
        }
    }
    // Lines whose "\r", "#" or "\r\r\n" fall on every byte around where the data-line buffer fills.
    for (std::size_t length = kBuffer - 70; length <= kBuffer + 70; ++length) {
        const std::string line(length, 'x');
        for (const std::string& bytes :
             {line + "\r\ntail\r\n", line + "#\r\ntail\r\n", "a\r\n" + line + "\r\r\ntail\r\n"}) {
            const std::string what = bytes.substr(0, 4) + std::to_string(length);
            EXPECT_TRUE(ExpectModel(dir, Stamped(bytes + "# CRC: ~~~~~~~~\r\n"), what).valid)
                << what;
        }
    }
}

// Files of random lines of every kind, some across the block edge: lines shorter and longer
// than the loops' 64-byte chunks, "#" early or late in them, "\r" alone or before "\n" (so also
// at a chunk's end), with the checksum line first or none; and a line that holds "#" only after
// the block edge, begun before it.
TEST(ScanChecksummedFile, AgreesWithTheModelOnRandomLines) {
    tesutest::TempDir dir;
    std::mt19937 random(2026);
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int file = 0; file < 30; ++file) {
        std::string bytes = file % 3 == 0 ? "# CRC: ~~~~~~~~\n" : "";
        const std::size_t size = file % 5 == 0 ? kBlock + 997 * file : 500 + 1499 * file;
        while (bytes.size() < size) {
            std::string line(pick(4) == 0 ? pick(8) : 40 + pick(200), 'a');
            for (char& c : line)
                c = "abcdefgh"[pick(8)];
            if (!line.empty() && pick(6) == 0)
                line[pick(line.size())] = '#';
            if (!line.empty() && pick(9) == 0)
                line[pick(line.size())] = '\r';
            bytes += line + (pick(3) == 0 ? "\r\n" : "\n");
        }
        if (file % 4 == 1)
            bytes.pop_back();  // no line break at the end, maybe a "\r" instead
        ExpectModel(dir, Stamped(bytes), "random file " + std::to_string(file));
    }
    for (const std::size_t before : {1, 63, 64, 65, 200})
        for (const std::size_t after : {0, 1, 63, 64, 300}) {
            const std::string head = "# CRC: ~~~~~~~~\n" + std::string(kBlock - 17 - before, 'h');
            const std::string bytes = head + "\n" + std::string(before + after, 'x') + "#\r\nend\n";
            ExpectModel(dir, Stamped(bytes), "# " + std::to_string(after) + " after the edge");
        }
}

// The message names the file as given; the silent scan gives the system's reason.
TEST(ValidateFileChecksum, NamesThatDoNotOpenAreReportedAsPassed) {
    tesutest::TempDir dir;
    // clang-format off
    std::vector<std::pair<std::string, int>> names = {
        {dir.join("missing"), ENOENT}, {dir.mkdir("a directory"), EISDIR},
        {dir.path() + "//sub/../missing%s%n.txt", 0}, {dir.path() + "/", 0}, {"", 0}};
    // clang-format on
    if (tesutest::WhyPermissionsDoNotLockOut() == nullptr) {
        names.emplace_back(dir.write("locked.txt", "# CRC: " + Sum(kBody) + "\n" + kBody), EACCES);
        std::filesystem::permissions(names.back().first, std::filesystem::perms::none);
    }
    for (const auto& [name, error] : names) {
        tesutest::MessageCapture capture;
        for (const bool initial : {true, false}) {
            bool verdict = initial;
            EXPECT_EQ(1u, Utilities::ValidateFileChecksum(Text(name), verdict)) << name;
            EXPECT_FALSE(verdict) << name;
        }
        const std::string message = "ERROR:tesutil - Could not open " + name + "\n";
        EXPECT_EQ(message + message, capture.text());
        Tesu::ChecksumScan scan;
        scan.marked = true;
        EXPECT_EQ(1u, Utilities::ScanChecksummedFile(Text(name), scan)) << name;
        EXPECT_FALSE(scan.marked) << name;
        EXPECT_TRUE(error == 0 ? !scan.reason.IsEmpty() : scan.reason.str() == std::strerror(error))
            << name << ": " << scan.reason.str();
    }
#ifndef _WIN32  // a file whose reading fails (here at once) was not read whole: no verdict
    tesutest::MessageCapture capture;
    bool verdict = true;
    EXPECT_TRUE(Utilities::ValidateFileChecksum(Text("/proc/self/mem"), verdict) == 1 && !verdict);
    EXPECT_EQ("ERROR:tesutil - Could not read /proc/self/mem\n", capture.text());
#endif
}

}  // namespace
