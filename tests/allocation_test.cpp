// The reading operations with each of their allocations failing in turn: std::bad_alloc passes
// to the caller or the call ends as it does with memory to spare, and nothing is left open.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "FailingNew.h"
#include "Port_File.h"
#include "TestSupport.h"
#include "Tesu_IPUpdateInfo.h"
#include "Tesu_Utilities.h"

namespace {

using Tesu::Utilities;
using Text = Port::StringBase<char>;
namespace fs = std::filesystem;

#ifndef TESU_TEST_REPLACES_NEW
TEST(AllocationFailure, ReadingOperationsPassItOnAndLeaveNothingOpen) {
    GTEST_SKIP() << "operator new cannot be replaced for the library here";
}
#else
// Open descriptors and entries of `dir`: what a call must leave as it found them.
std::string Left(const tesutest::TempDir& dir) {
    const auto count = [](const std::string& path) {
        return std::to_string(std::distance(fs::directory_iterator(path), {}));
    };
    return count("/proc/self/fd") + " descriptors, " + count(dir.path()) + " entries";
}

std::string Result(unsigned int code, const Text& text = Text()) {
    return std::to_string(code) + text.str();
}

// A temporary file made and removed again: 1 when both went well.
unsigned int MadeAndRemoved(const Text& beside) {
    Text name;
    Port::Stream* made = Port::File::createTemporary(beside, name);
    tesutest::failAt = -1;  // the test's own clearing up
    return Port::File::close(made) && Port::File::remove(name);
}

TEST(AllocationFailure, ReadingOperationsPassItOnAndLeaveNothingOpen) {
    tesutest::TempDir dir;
    const Text file(dir.write("f.cfg", "x\n# CRC: 00000000\n").c_str());
    std::string members = "gone.v\n";  // and more than the count at which a directory is listed
    for (const std::string name : {"m/0", "m/1", "m/2", "m/3", "m/4", "m/5", "m/6", "m/7", "m/8"})
        members += dir.write(name, "").substr(dir.path().size() + 1) + "\n";
    const Port::FileName list(Text(dir.write("l", members).c_str()));
    for (const char* name : {"tessel/ip/quarnel/a/x", "tessel/ip/quarnel/b/y", "IPupdate.log"})
        dir.write(name, "a\ncores_level=7\n");
    tesutest::RootsGuard guard(Port::PathList(Text(dir.path().c_str()), ':'));
    bool verdict = false;
    Tesu::ChecksumScan scan;
    Text text;
    const std::function<std::string()> calls[] = {
        [&] { return Result(Utilities::ValidateFileChecksum(file, verdict)); },
        [&] { return Result(Utilities::ScanChecksummedFile(file, scan), scan.stored); },
        [&] { return std::to_string(Utilities::GetFileListFileNames(list).size()); },
        [&] { return Result(Tesu::IPUpdateInfo::GetCoresLevel(text), text); },
        [&] { return Result(Utilities::GetFullQuarnelPathWithContainer("y", text), text); },
        [&] { return Result(MadeAndRemoved(file)); }};
    for (const auto& call : calls) {
        const std::string expected = call(), left = Left(dir);
        for (long failing = 0, reached = 1; reached; ++failing) {
            tesutest::failAt = failing;
            tesutest::allocations = 0;
            verdict = false;
            text = Text();
            std::string result;
            try {
                result = call();
            } catch (const std::bad_alloc&) {  // the verdict is set to true before anything
                result = verdict ? "out of memory, verdict true" : "out of memory";
            }
            tesutest::failAt = -1;
            reached = tesutest::allocations > failing;
            const char* failed = &call == calls ? "out of memory, verdict true" : "out of memory";
            EXPECT_EQ(Left(dir) + ": " + result, left + ": " + (reached ? failed : expected))
                << failing;
        }
    }
}
#endif

}  // namespace
