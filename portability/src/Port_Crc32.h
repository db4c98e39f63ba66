// Internal to libPortability: the ways of computing StringBase<char>::CRC32, chosen once per
// process for the processor (Port_String.cpp).
//
// Each function continues a CRC-32 as StringBase<char>::CRC32 does (the value without its final
// inversion in and out, 0 to start) over any number of bytes, and all give the same results.
#ifndef PORT_CRC32_H
#define PORT_CRC32_H

#include <cstddef>
#include <cstdint>

namespace Port {
namespace crc32 {

using Function = std::uint32_t (*)(std::uint32_t crc, const unsigned char* data,
                                   std::size_t length);

// The library CMake chose (ISA-L, libdeflate or zlib): any processor.
std::uint32_t Library(std::uint32_t crc, const unsigned char* data, std::size_t length);

// Carry-less multiplication folding 64 bytes a step in four 128-bit registers (PCLMULQDQ and
// SSE4.1), 128 bytes in four 256-bit registers (AVX2 and VPCLMULQDQ), 256 bytes in four
// 512-bit registers (AVX-512F and VPCLMULQDQ). Pieces too
// short for a fold, and the last bytes of each piece, go to the next lesser way. Built where
// the compiler can build them (x86 with GCC or Clang), which PORT_CRC32_FOLDS says.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define PORT_CRC32_FOLDS 1
std::uint32_t Pclmul(std::uint32_t crc, const unsigned char* data, std::size_t length);
std::uint32_t Vpclmul256(std::uint32_t crc, const unsigned char* data, std::size_t length);
std::uint32_t Vpclmul512(std::uint32_t crc, const unsigned char* data, std::size_t length);
#endif

}  // namespace crc32
}  // namespace Port

#endif
