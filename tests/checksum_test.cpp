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

constexpr std::size_t kBlock = 256 * 1024;  // what the layer reads at a time
constexpr std::size_t kBuffer = 32 * 1024;  // the scanner's buffer of data-line bytes
const std::string kBody = "module top;\n  wire a;\n\n  assign a = 1'b0;\nendmodule\n";

std::string Sum(const std::string& text) {
    Text checksum("stale text");
    EXPECT_EQ(0u, Utilities::CalculateChecksum(Text(text), checksum));
    return checksum.str();
}

// The result, the verdict and the messages of a validation.
using Outcome = std::tuple<unsigned int, bool, std::string>;

// Validates `path` with the verdict starting true and again false, so that a verdict left
// unwritten shows; the silent scan must give the same result.
Outcome Validate(const std::string& path) {
    Outcome runs[2];
    for (const bool initial : {true, false}) {
        tesutest::MessageCapture capture;
        bool verdict = initial;
        const unsigned int result = Utilities::ValidateFileChecksum(Text(path), verdict);
        runs[initial] = Outcome{result, verdict, capture.text()};
    }
    EXPECT_EQ(std::get<1>(runs[0]), std::get<1>(runs[1])) << path;
    Tesu::ChecksumScan scan;
    EXPECT_EQ(std::get<0>(runs[1]), Utilities::ScanChecksummedFile(Text(path), scan)) << path;
    return runs[1];
}

// What a scan must find in `bytes`, worked out from the file's lines one at a time.
Tesu::ChecksumScan Model(const std::string& bytes) {
    Tesu::ChecksumScan model;
    std::string content;  // the lines, each followed by "\n"
    std::string joined;   // the lines without "#"
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string line = bytes.substr(at, end - at);
        const bool crlf = end < bytes.size() && !line.empty() && line.back() == '\r';
        line.resize(line.size() - (crlf ? 1 : 0));
        if (end < bytes.size() && model.firstLineBreak.IsEmpty()) {
            model.firstLineBreak = crlf ? "\r\n" : "\n";
        }
        content += line + '\n';
        joined += line.find('#') == std::string::npos ? line : std::string();
        at = end + 1;
    }
    model.crc = Text(joined).CRC32();
    model.checksum.Format("%8x", static_cast<unsigned int>(model.crc));
    const std::size_t marker = content.find("# CRC:");
    model.marked = marker != std::string::npos;
    if (model.marked) {
        model.markerOffset = bytes.find("# CRC:");
        const std::size_t field = marker + 6;
        model.markerField =
            content.substr(field, std::min<std::size_t>(9, content.find('\n', field) - field));
        model.stored = marker + 7 <= content.size() ? content.substr(marker + 7, 8) : "";
        model.valid = model.stored == model.checksum;
    }
    return model;
}

std::string Fields(const Tesu::ChecksumScan& s) {
    return std::to_string(s.crc) + "|" + s.checksum.str() + "|" + std::to_string(s.marked) + "|" +
           std::to_string(s.markerOffset) + "|" + s.markerField.str() + "|" + s.stored.str() + "|" +
           std::to_string(s.valid) + "|" + s.firstLineBreak.str() + "|" + s.reason.str();
}

// Scans `bytes` as a file and as an open stream (left open) and validates them: every field
// and the verdict must be the model's. Returns the file's scan.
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
    bool verdict = !model.valid;
    EXPECT_EQ(0u, Utilities::ValidateFileChecksum(Text(path), verdict)) << what;
    EXPECT_EQ(model.valid, verdict) << what;
    return scan;
}

TEST(CalculateChecksum, BlankPaddedHexOfTheLinesWithoutHashJoined) {
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"123456789", "cbf43926"}, {"", "       0"}, {"line 2060", "   72fb8"},
        {std::string("a\0b", 3), "15e87871"}, {"alpha\nbeta", "281dec23"},
        {"\nalpha\n\n\nbeta\n\n", "281dec23"}, {"# head\nalpha\nbe#ta\nbeta\n#", "281dec23"},
        {"alpha\n# CRC: 00000000\nbeta", "281dec23"}, {"alpha\rbeta", "e61c25ab"}};
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, Sum(c.first)) << c.first;
    }
}

TEST(ValidateFileChecksum, VerdictFollowsTheStoredTextAndTheDataLines) {
    const std::string sum = Sum(kBody);
    const std::string stamp = "# CRC: " + sum + "\n";
    const std::string odd("\0\x01\x7f\x80\xff\r\x1a\v", 8), odder("\0\x01\x7f\x00\xff\r\x1a\v", 8);
    // clang-format off
    const std::vector<std::string> valid = {
        stamp + kBody, "# gen\n" + kBody + "  # note\n" + stamp,
        kBody + stamp.substr(0, stamp.size() - 1), "# Hand # CRC: " + sum + " and more\n" + kBody,
        "# CRC: 281DEC23\nalpha\nbeta\n", "# CRC:    72fb8\nline 2060\n",
        "# crc: ffffffff\n" + kBody, kBody + "# CRC:\n" + sum + "#\n",
        "# CRC: 281dec23\r\nalpha\r\nbeta\r\n",
        "# CRC: e61c25ab\nalpha\rbeta\n", "# CRC: " + Sum(odd) + "\n" + odd, "",
        "# CRC:        0\n", "# CRC:        0"};
    // Edits of the data, and stored texts that do not match (the first digit skipped without
    // the blank, a text cut short or broken over lines, zero padding, an earlier marker).
    const std::vector<std::string> invalid = {
        stamp + "module top;\n  wire b;\n\n  assign a = 1'b0;\nendmodule\n",
        stamp + "module top;\n  wire a; #\n\n  assign a = 1'b0;\nendmodule\n",
        "# CRC: 00072fb8\nline 2060\n", "# CRC:" + sum + "\n" + kBody,
        "# notes: # CRC: is written below\n" + stamp + kBody,
        kBody + "# CRC: " + sum.substr(0, 4) + "\n" + sum.substr(4) + "#\n",
        kBody + "# CRC: " + sum.substr(0, 7), kBody + "# CRC:", "# CRC: 281dec23\nalpha\rbeta\n",
        "# CRC: " + Sum(odd) + "\n" + odder, "# CRC: 00000000\n"};
    // clang-format on
    tesutest::TempDir dir;
    for (const bool verdict : {true, false}) {
        for (const std::string& content : verdict ? valid : invalid) {
            EXPECT_EQ(Outcome(0, verdict, ""), Validate(dir.write("file.txt", content)))
                << content.substr(0, 60);
        }
    }
}

// A CR-LF line whose "\r" falls on every byte around the point where the buffer of data-line
// bytes fills and goes to the CRC while the line is still open; the same line made a comment
// by a "#" only after that; and one ending "\r\r\n" whose line break is where the buffer fills.
TEST(ValidateFileChecksum, LinesAcrossTheScannersBuffer) {
    tesutest::TempDir dir;
    for (std::size_t length = kBuffer - 70; length <= kBuffer + 70; ++length) {
        const std::string line(length, 'x');
        const std::pair<std::string, std::string> cases[] = {
            {line + "\r\ntail\r\n", line + "\ntail\n"},
            {line + "#\r\ntail\r\n", "tail"},
            {"a\r\n" + line + "\r\r\ntail\r\n", "a\n" + line + "\r\ntail"}};
        for (const auto& c : cases) {
            EXPECT_EQ(Outcome(0, true, ""),
                      Validate(dir.write("f", c.first + "# CRC: " + Sum(c.second) + "\r\n")))
                << c.first.substr(0, 4) << length;
        }
    }
}

// Where the checksum line stands and how the lines end, for a writer that is to set it; the
// same with the first marker after a line longer than a block, or at the end of a long comment.
TEST(ScanChecksummedFile, TellsWhereTheChecksumLineStandsAndHowLinesEnd) {
    tesutest::TempDir dir;
    Tesu::ChecksumScan scan = ExpectModel(dir, "a\r\nb # CRC: 1234abcd tail\r\n", "CR-LF");
    EXPECT_EQ(std::make_tuple(true, std::uint64_t{5}, " 1234abcd", "1234abcd", "\r\n"),
              std::make_tuple(scan.marked, scan.markerOffset, scan.markerField.str(),
                              scan.stored.str(), scan.firstLineBreak.str()));
    EXPECT_EQ("b\ncd\n", ExpectModel(dir, "x\n# CRC:ab\r\ncd\n", "short").stored.str());
    const std::string longLine(300 * 1024, 'x');
    for (const std::string& content :
         std::vector<std::string>{"", "no break", "# CRC:", longLine + "\n# CRC: 1\n# CRC: 2\n",
                                  "#" + longLine + "# CRC:\r"}) {
        ExpectModel(dir, content, content.substr(0, 20));
    }
}

// Around the end of the layer's first block, after lines of either end, one data line or one
// comment: the tail (a stamped checksum line in several forms) starts at every byte before the
// edge, down to a last block of one byte.
TEST(ScanChecksummedFile, AgreesWithTheModelAcrossTheBlockEdge) {
    // Lines ending in `end` (or one line, for none), then a last one of at least one byte.
    auto filler = [](std::size_t n, const std::string& end) {
        std::string bytes;
        while (bytes.size() + 62 + end.size() <= n) {
            bytes += std::string(60, static_cast<char>('a' + bytes.size() % 26)) + end;
        }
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
                std::string bytes = filler(kBlock - shift, kind) + tail;
                const std::size_t at = bytes.find("~~~~~~~~");
                if (at != std::string::npos) {
                    bytes.replace(at, 8, Model(bytes).checksum.str());
                }
                const std::string what =
                    tail + " after " + kind + " shift " + std::to_string(shift);
                EXPECT_EQ(at != std::string::npos, ExpectModel(dir, bytes, what).valid) << what;
            }
        }
    }
}

// Random files, small ones and ones that straddle the end of the first block, of line breaks
// of both kinds, lone "\r", "#", markers whole and cut, stamps and runs longer than the buffer.
TEST(ScanChecksummedFile, AgreesWithTheModelOnRandomFiles) {
    const std::string pieces[] = {"a",          "data",   "\r",      "\n",      "\r\n", "#",
                                  " ",          "# CRC:", "# CRC: ", "# CR",    "C:",   "\n\n",
                                  "0123abcd\n", "\r\r\n", "ab#cd",   "\n# CRC:"};
    std::mt19937 random(20261207);
    tesutest::TempDir dir;
    for (int round = 0; round < 160; ++round) {
        std::string bytes;
        const int kind = round % 4;
        const std::size_t edge = kind >= 2 ? kBlock - random() % 80 : random() % 2000;
        while (bytes.size() < edge) {
            bytes += std::string(std::min<std::size_t>(random() % 100, edge - bytes.size()), 'l');
            bytes += random() % 2 == 0 ? "\n" : "\r\n";
        }
        for (int i = 0, count = 1 + static_cast<int>(random() % 40); i < count; ++i) {
            if (random() % 16 == 0) {
                std::string run(20 * 1024 + random() % (80 * 1024), 'r');
                if (random() % 2 == 0) {
                    run[random() % run.size()] = '#';
                }
                bytes += run;
            } else {
                bytes += pieces[random() % (sizeof pieces / sizeof pieces[0])];
            }
        }
        const Tesu::ChecksumScan plain = Model(bytes);
        if (kind % 2 == 1 && !plain.marked) {
            bytes.insert(random() % (bytes.size() + 1), "\n# CRC: " + plain.checksum.str() + "\n");
        }
        ExpectModel(dir, bytes, "round " + std::to_string(round));
    }
}

TEST(ValidateFileChecksum, NamesThatDoNotOpenAreReportedAsPassed) {
    tesutest::TempDir dir;
    const std::string real = dir.write("real.v", "");
    const std::string missing = dir.path() + "//sub/../missing%s%n.txt";
    const std::string names[][2] = {{missing, missing},
                                    {dir.mkdir("a directory"), dir.join("a directory")},
                                    {dir.path() + "/", dir.path() + "/"},
                                    {"", ""},
                                    {real + std::string(1, '\0') + "junk", real}};
    for (const auto& name : names) {
        EXPECT_EQ(Outcome(1, false, "ERROR:tesutil - Could not open " + name[1] + "\n"),
                  Validate(name[0]));
    }
    Tesu::ChecksumScan scan;
    scan.marked = true;
    EXPECT_EQ(1u, Utilities::ScanChecksummedFile(Text(dir.join("missing")), scan));
    EXPECT_EQ(std::strerror(ENOENT), scan.reason.str());
    EXPECT_FALSE(scan.marked);
    EXPECT_EQ(1u, Utilities::ScanChecksummedFile(Text(dir.join("a directory")), scan));
    EXPECT_EQ(std::strerror(EISDIR), scan.reason.str());
}

TEST(ValidateFileChecksum, UnreadableFileDoesNotOpen) {
    if (const char* reason = tesutest::WhyPermissionsDoNotLockOut()) {
        GTEST_SKIP() << reason;
    }
    tesutest::TempDir dir;
    const std::string path = dir.write("locked.txt", "# CRC: " + Sum(kBody) + "\n" + kBody);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EQ(Outcome(1, false, "ERROR:tesutil - Could not open " + path + "\n"), Validate(path));
    Tesu::ChecksumScan scan;
    EXPECT_EQ(1u, Utilities::ScanChecksummedFile(Text(path), scan));
    EXPECT_EQ(std::strerror(EACCES), scan.reason.str());
}

}  // namespace
