// The checksummed-file scanner's loop for processors with AVX-512BW and VPCLMULQDQ, which folds
// the CRC-32 as it scans: the AVX2 one (Tesu_ChecksumKernel_avx2clmul.h) with its runs of
// data-line chunks taken 64 bytes to a 512-bit register, the window in one register and folded
// by two multiplications instead of four. Built with those instruction sets and called only
// where the processor has them; the window it leaves is the AVX2 one's, so that loop's Finish
// ends it.
#include "Tesu_ChecksumKernel_avx2clmul.h"

// GCC 12 builds a wider register from an undefined one in its own conversions (castsi256,
// inserti64x4, broadcast) and then warns that it may be used uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace Tesu {
namespace checksumscan {
namespace {

struct Avx512Clmul : Avx2Clmul {
    // The window in one register and back. No local memory in this file: the sanitizers' fake
    // stack frames are not aligned for 512-bit moves.
    static __m512i Join(Window window) {
        return _mm512_inserti64x4(_mm512_castsi256_si512(window.low), window.high, 1);
    }
    static Window Split(__m512i window) {
        return {_mm512_castsi512_si256(window), _mm512_extracti64x4_epi64(window, 1)};
    }
    // The factors that carry a lane n bytes, for all four lanes.
    static __m512i Factors(std::size_t n) {
        return _mm512_broadcast_i64x4(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(kFactors.lanes[n])));
    }
    static __m512i Fold(__m512i window, __m512i factors, __m512i bytes) {
        return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(window, factors, 0x00),
                                         _mm512_clmulepi64_epi128(window, factors, 0x11), bytes,
                                         0x96);
    }
    // As Avx2Clmul::DataRun.
    static const char* DataRun(Window& window, unsigned char* lineWindow, const char*& lineChunk,
                               unsigned& lineKept, const char* c, const char* last) {
        const __m512i hash = _mm512_set1_epi8('#');
        const __m512i lineBreak = _mm512_set1_epi8('\n');
        const __m512i whole = Factors(kChunk);
        const __m512i lessOne = Factors(kChunk - 1);
        const __m512i lessTwo = Factors(kChunk - 2);
        __m512i folded = Join(window);
        // The window before the chunk where the run's last line began, kept in a register.
        __m512i lastLineStart = folded;
        bool lineStarted = false;
        for (; c <= last; c += kChunk) {
            const __m512i bytes = _mm512_loadu_si512(c);
            if (_mm512_cmpeq_epi8_mask(bytes, hash) != 0 || c[kChunk - 1] == '\r') {
                break;
            }
            const std::uint64_t breaks = _mm512_cmpeq_epi8_mask(bytes, lineBreak);
            if (breaks == 0) {
                folded = Fold(folded, whole, bytes);
                continue;
            }
            if ((breaks & (breaks - 1)) != 0) {
                break;
            }
            const unsigned at = LowestBit(breaks);
            lastLineStart = folded;
            lineStarted = true;
            lineChunk = c;
            // The bytes after the break stay; those before it move `drop` places on, read from
            // `drop` bytes before c (a masked load: the bytes before c are not read).
            const std::uint64_t after = ~std::uint64_t{0} << at << 1;
            if (at > 0 && c[at - 1] == '\r') {
                lineKept = at - 1;
                const __m512i moved = _mm512_maskz_loadu_epi8(~std::uint64_t{3}, c - 2);
                folded = Fold(folded, lessTwo, _mm512_mask_blend_epi8(after, moved, bytes));
            } else {
                lineKept = at;
                const __m512i moved = _mm512_maskz_loadu_epi8(~std::uint64_t{1}, c - 1);
                folded = Fold(folded, lessOne, _mm512_mask_blend_epi8(after, moved, bytes));
            }
        }
        window = Split(folded);
        if (lineStarted) {
            _mm512_storeu_si512(lineWindow, lastLineStart);
        }
        return c;
    }
};

}  // namespace

void ScanBlockAvx512Clmul(KernelState& state, const char* block, std::size_t size) {
    ScanBlockWith<Avx512Clmul>(state, block, size);
}

}  // namespace checksumscan
}  // namespace Tesu
