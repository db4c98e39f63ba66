// The checksummed-file scanner's loop for processors with AVX2 and VPCLMULQDQ, which folds the
// CRC-32 as it scans (Tesu_ChecksumKernel_avx2clmul.h); built with those instruction sets and
// called only where the processor has them.
#include "Tesu_ChecksumKernel_avx2clmul.h"

namespace Tesu {
namespace checksumscan {

void ScanBlockAvx2Clmul(KernelState& state, const char* block, std::size_t size) {
    ScanBlockWith<Avx2Clmul>(state, block, size);
}

void FinishAvx2Clmul(KernelState& state) {
    if (state.carriageReturnHeld) {
        state.carriageReturnHeld = false;
        char last[kChunk] = {};
        last[kChunk - 1] = '\r';
        Avx2Clmul::Store(state.window,
                         Avx2Clmul::FoldBytes(Avx2Clmul::Load(state.window), last + kChunk - 1, 1));
    }
}

}  // namespace checksumscan
}  // namespace Tesu
