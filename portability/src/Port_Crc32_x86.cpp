// CRC-32 by carry-less multiplication on x86 (Port_Crc32.h): the data is folded into 128-bit
// lanes, each lane carried forward over a distance D by multiplying its two halves by
// x^(D+32) and x^(D-32) modulo the polynomial, then the last lane is reduced to 32 bits
// (a fold to 64 bits, one to 32, and a Barrett reduction), as Intel's white paper on CRC
// computation with PCLMULQDQ describes. Each function is built for its own
// instruction set through target attributes and is called only where the processor has it.
#include "Port_Crc32.h"

#if defined(PORT_CRC32_FOLDS)

#include <immintrin.h>

#define PORT_TARGET_PCLMUL __attribute__((target("pclmul,sse4.1")))
#define PORT_TARGET_VPCLMUL256 __attribute__((target("avx2,vpclmulqdq,pclmul,sse4.1")))
#define PORT_TARGET_VPCLMUL512 __attribute__((target("avx512f,avx2,vpclmulqdq,pclmul,sse4.1")))

namespace Port {
namespace crc32 {

namespace {

// x^n modulo the polynomial 0x104C11DB7, bit-reflected and shifted left by one: the factor
// that carries a reflected 64-bit half over n - 32 or n + 32 bits.
constexpr std::int64_t FoldFactor(unsigned n) {
    std::uint32_t remainder = 1;
    for (unsigned i = 0; i < n; ++i) {
        const bool carry = (remainder & 0x80000000u) != 0;
        remainder <<= 1;
        if (carry) {
            remainder ^= 0x04C11DB7u;
        }
    }
    std::uint64_t reflected = 0;
    for (unsigned bit = 0; bit < 32; ++bit) {
        if ((remainder >> bit & 1u) != 0) {
            reflected |= std::uint64_t{1} << (31 - bit);
        }
    }
    return static_cast<std::int64_t>(reflected << 1);
}

// The two factors of a fold over `bits`, low half first.
struct Fold {
    std::int64_t low;
    std::int64_t high;
};
constexpr Fold FoldOver(unsigned bits) {
    return {FoldFactor(bits + 32), FoldFactor(bits - 32)};
}
constexpr Fold kFold128 = FoldOver(128);
constexpr Fold kFold256 = FoldOver(256);
constexpr Fold kFold384 = FoldOver(384);
constexpr Fold kFold512 = FoldOver(512);
constexpr Fold kFold768 = FoldOver(768);
constexpr Fold kFold1024 = FoldOver(1024);
constexpr Fold kFold1536 = FoldOver(1536);
constexpr Fold kFold2048 = FoldOver(2048);
static_assert(kFold128.low == 0x1751997d0 && kFold128.high == 0x0ccaa009e,
              "the fold factors of the CRC-32 polynomial");
// x^64 for the fold from 64 to 32 bits; the reflected polynomial and its Barrett quotient.
constexpr std::int64_t kFold64To32 = FoldFactor(64);
constexpr std::int64_t kPolynomial = 0x1DB710641;
constexpr std::int64_t kQuotient = 0x1F7011641;

PORT_TARGET_PCLMUL inline __m128i Load16(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

PORT_TARGET_PCLMUL inline __m128i Factors(Fold fold) {
    return _mm_set_epi64x(fold.high, fold.low);
}

// `lane` carried over the distance of `factors`, added to `data`.
PORT_TARGET_PCLMUL inline __m128i FoldInto(__m128i lane, __m128i factors, __m128i data) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, factors, 0x00),
                                       _mm_clmulepi64_si128(lane, factors, 0x11)),
                         data);
}

// The remaining 16-byte blocks folded into `lane`, then the lane reduced to the CRC's value;
// the last bytes (fewer than 16) continue it through the library.
PORT_TARGET_PCLMUL std::uint32_t Finish(__m128i lane, const unsigned char* p, std::size_t n) {
    const __m128i fold128 = Factors(kFold128);
    for (; n >= 16; p += 16, n -= 16) {
        lane = FoldInto(lane, fold128, Load16(p));
    }
    // 128 bits to 64 (with 32 zero bits appended), then to 32.
    lane = _mm_xor_si128(_mm_clmulepi64_si128(lane, fold128, 0x10), _mm_srli_si128(lane, 8));
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    lane = _mm_xor_si128(
        _mm_clmulepi64_si128(_mm_and_si128(lane, low32), _mm_set_epi64x(0, kFold64To32), 0x00),
        _mm_srli_si128(lane, 4));
    // Barrett reduction: the remainder is the second 32-bit word.
    const __m128i barrett = _mm_set_epi64x(kQuotient, kPolynomial);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(lane, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    const auto state = static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(lane, t), 1));
    return Library(~state, p, n);
}

}  // namespace

PORT_TARGET_PCLMUL std::uint32_t Pclmul(std::uint32_t crc, const unsigned char* p, std::size_t n) {
    if (n < 64) {
        return Library(crc, p, n);
    }
    // The running value is the CRC's state inverted: it enters as the first four bytes' XOR.
    __m128i x0 = _mm_xor_si128(Load16(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
    __m128i x1 = Load16(p + 16);
    __m128i x2 = Load16(p + 32);
    __m128i x3 = Load16(p + 48);
    p += 64;
    n -= 64;
    const __m128i fold512 = Factors(kFold512);
    for (; n >= 64; p += 64, n -= 64) {
        x0 = FoldInto(x0, fold512, Load16(p));
        x1 = FoldInto(x1, fold512, Load16(p + 16));
        x2 = FoldInto(x2, fold512, Load16(p + 32));
        x3 = FoldInto(x3, fold512, Load16(p + 48));
    }
    const __m128i fold128 = Factors(kFold128);
    __m128i lane = FoldInto(x0, fold128, x1);
    lane = FoldInto(lane, fold128, x2);
    lane = FoldInto(lane, fold128, x3);
    return Finish(lane, p, n);
}

namespace {

PORT_TARGET_VPCLMUL256 inline __m256i Load32(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

PORT_TARGET_VPCLMUL256 inline __m256i Factors2(Fold fold) {
    return _mm256_set_epi64x(fold.high, fold.low, fold.high, fold.low);
}

// Both lanes of `lanes` carried over the distance of `factors`, added to `data`.
PORT_TARGET_VPCLMUL256 inline __m256i FoldInto2(__m256i lanes, __m256i factors, __m256i data) {
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(lanes, factors, 0x00),
                                             _mm256_clmulepi64_epi128(lanes, factors, 0x11)),
                            data);
}

}  // namespace

PORT_TARGET_VPCLMUL256 std::uint32_t Vpclmul256(std::uint32_t crc, const unsigned char* p,
                                                std::size_t n) {
    if (n < 256) {
        return Pclmul(crc, p, n);
    }
    __m256i y0 =
        _mm256_xor_si256(Load32(p), _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, static_cast<int>(~crc)));
    __m256i y1 = Load32(p + 32);
    __m256i y2 = Load32(p + 64);
    __m256i y3 = Load32(p + 96);
    p += 128;
    n -= 128;
    const __m256i fold1024 = Factors2(kFold1024);
    for (; n >= 128; p += 128, n -= 128) {
        y0 = FoldInto2(y0, fold1024, Load32(p));
        y1 = FoldInto2(y1, fold1024, Load32(p + 32));
        y2 = FoldInto2(y2, fold1024, Load32(p + 64));
        y3 = FoldInto2(y3, fold1024, Load32(p + 96));
    }
    // Each register's lanes carried to the last register's, then its first lane to its second.
    __m256i y = FoldInto2(y0, Factors2(kFold768), y3);
    y = FoldInto2(y1, Factors2(kFold512), y);
    y = FoldInto2(y2, Factors2(kFold256), y);
    const __m128i lane =
        FoldInto(_mm256_castsi256_si128(y), Factors(kFold128), _mm256_extracti128_si256(y, 1));
    return Finish(lane, p, n);
}

namespace {

PORT_TARGET_VPCLMUL512 inline __m512i Factors4(Fold fold) {
    return _mm512_set_epi64(fold.high, fold.low, fold.high, fold.low, fold.high, fold.low,
                            fold.high, fold.low);
}

// The four lanes of `lanes` carried over the distance of `factors`, added to `data`.
PORT_TARGET_VPCLMUL512 inline __m512i FoldInto4(__m512i lanes, __m512i factors, __m512i data) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(lanes, factors, 0x00),
                                     _mm512_clmulepi64_epi128(lanes, factors, 0x11), data, 0x96);
}

}  // namespace

PORT_TARGET_VPCLMUL512 std::uint32_t Vpclmul512(std::uint32_t crc, const unsigned char* p,
                                                std::size_t n) {
    if (n < 512) {
        return Vpclmul256(crc, p, n);
    }
    __m512i z0 = _mm512_xor_si512(
        _mm512_loadu_si512(p),
        _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(~crc)));
    __m512i z1 = _mm512_loadu_si512(p + 64);
    __m512i z2 = _mm512_loadu_si512(p + 128);
    __m512i z3 = _mm512_loadu_si512(p + 192);
    p += 256;
    n -= 256;
    const __m512i fold2048 = Factors4(kFold2048);
    for (; n >= 256; p += 256, n -= 256) {
        z0 = FoldInto4(z0, fold2048, _mm512_loadu_si512(p));
        z1 = FoldInto4(z1, fold2048, _mm512_loadu_si512(p + 64));
        z2 = FoldInto4(z2, fold2048, _mm512_loadu_si512(p + 128));
        z3 = FoldInto4(z3, fold2048, _mm512_loadu_si512(p + 192));
    }
    // Each register's lanes carried to the last register's, then its lanes to its last one.
    __m512i z = FoldInto4(z0, Factors4(kFold1536), z3);
    z = FoldInto4(z1, Factors4(kFold1024), z);
    z = FoldInto4(z2, Factors4(kFold512), z);
    // (The zero-masked extracts: GCC 12 warns of the unmasked ones' undefined source.)
    __m128i lane = FoldInto(_mm512_maskz_extracti32x4_epi32(0xf, z, 0), Factors(kFold384),
                            _mm512_maskz_extracti32x4_epi32(0xf, z, 3));
    lane = FoldInto(_mm512_maskz_extracti32x4_epi32(0xf, z, 1), Factors(kFold256), lane);
    lane = FoldInto(_mm512_maskz_extracti32x4_epi32(0xf, z, 2), Factors(kFold128), lane);
    return Finish(lane, p, n);
}

}  // namespace crc32
}  // namespace Port

#endif
