// Prints which scanning loop and which CRC-32 way this process runs, for the environment it is
// given (TESU_CHECKSUM_KERNEL, TESU_CRC32_KERNEL), as tesutil would: bench/file_speed.sh names
// what its timed runs ran.
#include <cstdio>

#include "Port_String.h"
#include "Tesu_ChecksumScanner.h"

int main() {
    std::printf("scanning loop %s, CRC-32 %s (library %s)\n",
                Tesu::checksumscan::Scanner::KernelName(), Port::StringBase<char>::CRC32Path(),
                Port::StringBase<char>::CRC32Implementation());
    return 0;
}
