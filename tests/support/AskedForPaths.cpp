// Linked into the test programs that CTest runs once per checksum loop and CRC-32 way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Port_String.h"
#include "Tesu_ChecksumScanner.h"

namespace {

// A run meant for one checksum loop or CRC-32 way (TESU_CHECKSUM_KERNEL, TESU_CRC32_KERNEL) is
// skipped, saying so, where the library does not run it here and keeps its own choice.
class AskedForPaths : public ::testing::Environment {
    void SetUp() override {
        const char* loop = std::getenv("TESU_CHECKSUM_KERNEL");
        const char* way = std::getenv("TESU_CRC32_KERNEL");
        if (loop != nullptr && std::strcmp(loop, Tesu::checksumscan::Scanner::KernelName()) != 0)
            GTEST_SKIP() << "the " << loop
                         << " loop is not run here: not built, or this processor lacks it";
        if (way != nullptr && std::strcmp(way, Port::StringBase<char>::CRC32Path()) != 0)
            GTEST_SKIP() << "the " << way
                         << " way is not run here: not built, or this processor lacks it";
    }
};
const auto* const kAskedForPaths = ::testing::AddGlobalTestEnvironment(new AskedForPaths);

}  // namespace
