// Internal to libTesu_Utilities (not installed): the AVX2 operations of the checksummed-file
// scanner's loop (Tesu_ChecksumKernel.h), for the files built with AVX2 that use them; each
// includes it in its own anonymous namespace, compiled with its own flags.
#ifndef TESU_CHECKSUMKERNEL_AVX2_H
#define TESU_CHECKSUMKERNEL_AVX2_H

#include <immintrin.h>

#include <cstdint>

namespace Tesu {
namespace checksumscan {
namespace {

struct Avx2 {
    static constexpr bool kCompress = false;
    static constexpr bool kMasks = true;
    static std::uint64_t Specials(const char* p) {
        const __m256i lineBreak = _mm256_set1_epi8('\n');
        const __m256i hash = _mm256_set1_epi8('#');
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(low, lineBreak), _mm256_cmpeq_epi8(low, hash))));
        const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(high, lineBreak), _mm256_cmpeq_epi8(high, hash))));
        return lowBits | (std::uint64_t{highBits} << 32);
    }
    static void Masks(const char* p, std::uint64_t& lineBreaks, std::uint64_t& hashes,
                      std::uint64_t& carriageReturns) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        lineBreaks = Bits(low, high, '\n');
        hashes = Bits(low, high, '#');
        carriageReturns = Bits(low, high, '\r');
    }
    // The bits of the 64 bytes `low` and `high` that equal `byte`.
    static std::uint64_t Bits(__m256i low, __m256i high, char byte) {
        const __m256i wanted = _mm256_set1_epi8(byte);
        const auto lowBits =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
        const auto highBits =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
        return lowBits | (std::uint64_t{highBits} << 32);
    }
    static void Copy64(char* to, const char* from) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), high);
    }
};

}  // namespace
}  // namespace checksumscan
}  // namespace Tesu

#endif
