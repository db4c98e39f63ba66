// Shared by the libFuzzer harnesses: a property check, a private temporary directory, and the
// layer's line reader written out plainly as the reference; messages are captured with the unit
// tests' tesutest::MessageCapture.
#ifndef TESU_FUZZ_SUPPORT_H
#define TESU_FUZZ_SUPPORT_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"

// Stops the run when a property does not hold; libFuzzer then keeps the input and the trace.
#define FUZZ_CHECK(c) \
    ((c) ? (void)0 : (std::fprintf(stderr, "property failed: %s\n", #c), __builtin_trap()))

namespace fuzzsupport {

// A directory of this process under the system's temporary directory, removed at exit.
inline const std::string& TempDirectory() {
    static const tesutest::TempDir directory;
    return directory.path();
}

inline void WriteFile(const std::string& path, const std::string& content) {
    FUZZ_CHECK((std::ofstream(path, std::ios::binary) << content).flush());
}

// The reader's lines: split at "\n", a "\r" before it dropped, none after a final line break.
inline std::vector<std::string> ReaderLines(const std::string& content) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < content.size(); at = end + 1) {
        end = std::min(content.find('\n', at), content.size());
        lines.push_back(content.substr(
            at, end - at - (end < content.size() && end > at && content[end - 1] == '\r')));
    }
    return lines;
}

}  // namespace fuzzsupport

#endif
