// Internal to libTesu_Utilities (not installed): the checksummed-file scanner's loop that folds
// the CRC-32 as it scans (Tesu_ChecksumKernel.h), with AVX2 and VPCLMULQDQ, for the files built
// with those instruction sets (or more) that use it; each includes it in its own anonymous
// namespace, compiled with its own flags.
//
// The window is four 128-bit lanes in two 256-bit registers. Appending n bytes carries each lane
// n bytes further by multiplying its two halves by x^(8n+32) and x^(8n-32) modulo the CRC's
// polynomial (bit-reflected, as the portability layer's folds do) and adds the bytes, placed at
// the window's end. For n under 4 the second power is negative: x has an inverse modulo the
// polynomial, whose constant term is 1.
#ifndef TESU_CHECKSUMKERNEL_AVX2CLMUL_H
#define TESU_CHECKSUMKERNEL_AVX2CLMUL_H

#include <array>

#include "Tesu_ChecksumKernel.h"
#include "Tesu_ChecksumKernel_avx2.h"

namespace Tesu {
namespace checksumscan {
namespace {

// x^e modulo 0x104C11DB7, for any e, bit-reflected and shifted left by one.
constexpr std::int64_t FoldFactor(int e) {
    std::uint32_t remainder = 1;
    for (; e > 0; --e) {
        remainder =
            (remainder & 0x80000000u) != 0 ? (remainder << 1) ^ 0x04C11DB7u : remainder << 1;
    }
    for (; e < 0; ++e) {
        // Divided by x: the polynomial added first when the constant term is 1.
        remainder =
            (remainder & 1u) != 0 ? ((remainder ^ 0x04C11DB7u) >> 1) | 0x80000000u : remainder >> 1;
    }
    std::uint64_t reflected = 0;
    for (unsigned bit = 0; bit < 32; ++bit) {
        if ((remainder >> bit & 1u) != 0) {
            reflected |= std::uint64_t{1} << (31 - bit);
        }
    }
    return static_cast<std::int64_t>(reflected << 1);
}

// For each number of bytes appended (0 to 64), the factors for both lanes of a register.
struct Factors {
    alignas(32) std::int64_t lanes[65][4];
};
constexpr Factors MakeFactors() {
    Factors factors{};
    for (int n = 0; n <= 64; ++n) {
        const std::int64_t low = FoldFactor(8 * n + 32);
        const std::int64_t high = FoldFactor(8 * n - 32);
        factors.lanes[n][0] = low;
        factors.lanes[n][1] = high;
        factors.lanes[n][2] = low;
        factors.lanes[n][3] = high;
    }
    return factors;
}
constexpr Factors kFactors = MakeFactors();
static_assert(kFactors.lanes[16][0] == 0x1751997d0 && kFactors.lanes[16][1] == 0x0ccaa009e,
              "the fold factors of the CRC-32 polynomial");

// 64 zero bytes, then 64 of all ones: the 32 bytes at kFrom + 64 - t + 32 * half are the mask of
// the bytes t and after, of the register `half` of 64 bytes.
alignas(64) constexpr std::array<signed char, 128> kFrom = [] {
    std::array<signed char, 128> bytes{};
    for (std::size_t i = 64; i < 128; ++i) {
        bytes[i] = -1;
    }
    return bytes;
}();

struct Avx2Clmul : Avx2 {
    struct Window {
        __m256i low;
        __m256i high;
    };
    static Window Load(const unsigned char* from) {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32))};
    }
    static void Store(unsigned char* to, Window window) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), window.low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), window.high);
    }
    static bool PlainChunk(const char* p, std::uint64_t& lineBreaks) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i hash = _mm256_set1_epi8('#');
        const __m256i hashes =
            _mm256_or_si256(_mm256_cmpeq_epi8(low, hash), _mm256_cmpeq_epi8(high, hash));
        if (_mm256_testz_si256(hashes, hashes) == 0) {
            return false;
        }
        lineBreaks = Bits(low, high, '\n');
        return true;
    }
    static void BreaksAndHashes(const char* p, std::uint64_t& lineBreaks, std::uint64_t& hashes) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        lineBreaks = Bits(low, high, '\n');
        hashes = Bits(low, high, '#');
    }
    // The mask of the bytes `from` and after, in the register `half`.
    static __m256i From(unsigned from, unsigned half) {
        return _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(kFrom.data() + 64 - from + 32 * half));
    }
    // The window carried over n bytes, with `low` and `high` (n bytes at the end) added.
    static Window Fold(Window window, std::size_t n, __m256i low, __m256i high) {
        const __m256i factors =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(kFactors.lanes[n]));
        return {
            _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(window.low, factors, 0x00),
                                              _mm256_clmulepi64_epi128(window.low, factors, 0x11)),
                             low),
            _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(window.high, factors, 0x00),
                                              _mm256_clmulepi64_epi128(window.high, factors, 0x11)),
                             high)};
    }
    static Window FoldWhole(Window window, const char* p) {
        return Fold(window, kChunk, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
    }
    static Window FoldBreak(Window window, const char* p, unsigned drop, unsigned at) {
        // The bytes before the dropped ones move `drop` places on (read from `drop` bytes
        // before p, their first places cleared); the bytes after stay.
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i movedLow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - drop));
        const __m256i movedHigh =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - drop + 32));
        return Fold(
            window, kChunk - drop,
            _mm256_blendv_epi8(_mm256_and_si256(movedLow, From(drop, 0)), low, From(at + 1, 0)),
            _mm256_blendv_epi8(movedHigh, high, From(at + 1, 1)));
    }
    // The chunks from c to `last` that continue a data line: no "#", at most one line break and
    // no "\r" last. Returns the first chunk that is not one (or one past `last`). Where a line
    // began in the run, the window before its chunk goes to `lineWindow` on the way out.
    static const char* DataRun(Window& window, unsigned char* lineWindow, const char*& lineChunk,
                               unsigned& lineKept, const char* c, const char* last) {
        const __m256i hash = _mm256_set1_epi8('#');
        const __m256i lineBreak = _mm256_set1_epi8('\n');
        // The window before the chunk where the run's last line began, kept in registers.
        Window lastLineStart{};
        bool lineStarted = false;
        for (; c <= last; c += kChunk) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 32));
            const __m256i hashes =
                _mm256_or_si256(_mm256_cmpeq_epi8(low, hash), _mm256_cmpeq_epi8(high, hash));
            if (_mm256_testz_si256(hashes, hashes) == 0 || c[kChunk - 1] == '\r') {
                break;
            }
            const std::uint64_t breaks =
                static_cast<std::uint32_t>(
                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lineBreak))) |
                std::uint64_t{static_cast<std::uint32_t>(
                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lineBreak)))}
                    << 32;
            if (breaks == 0) {
                window = Fold(window, kChunk, low, high);
                continue;
            }
            if ((breaks & (breaks - 1)) != 0) {
                break;
            }
            const unsigned at = LowestBit(breaks);
            lastLineStart = window;
            lineStarted = true;
            lineChunk = c;
            if (at > 0 && c[at - 1] == '\r') {
                lineKept = at - 1;
                window = FoldBreak(window, c, 2, at);
            } else {
                lineKept = at;
                window = FoldBreak(window, c, 1, at);
            }
        }
        if (lineStarted) {
            Store(lineWindow, lastLineStart);
        }
        return c;
    }
    static Window FoldBytes(Window window, const char* p, std::size_t n) {
        for (; n > kChunk; p += kChunk, n -= kChunk) {
            window = FoldWhole(window, p);
        }
        if (n == 0) {
            return window;
        }
        // The 64 bytes that end with the n, the others cleared.
        const char* const from = p + n - kChunk;
        const auto skipped = static_cast<unsigned>(kChunk - n);
        return Fold(
            window, n,
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)),
                             From(skipped, 0)),
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)),
                             From(skipped, 1)));
    }
};

}  // namespace
}  // namespace checksumscan
}  // namespace Tesu

#endif
