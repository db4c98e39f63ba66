// The checksummed-file scanner's loop for processors with AVX2; built with -mavx2 and called
// only where the processor has it.
#include "Tesu_ChecksumKernel_avx2.h"
#include "Tesu_ChecksumKernel.h"

namespace Tesu {
namespace checksumscan {

void ScanBlockAvx2(KernelState& state, const char* block, std::size_t size) {
    ScanBlockWith<Avx2>(state, block, size);
}

}  // namespace checksumscan
}  // namespace Tesu
