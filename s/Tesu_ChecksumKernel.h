// Internal to libTesu_Utilities (not installed): the inner loop of the checksummed-file
// scanner, shared by the variants built for different instruction sets (SSE2, AVX2, AVX-512 in
// their own source files, each compiled with its own flags, and a plain one).
//
// Only what the variants share is here, and none of it has external linkage apart from the
// plain data of KernelState and the three functions the loop calls back: code compiled for
// AVX2 must never be merged by the linker with code that runs where AVX2 may be missing.
//
// The loop takes a block of the file 64 bytes at a time. A variant's Specials() gives a bit for
// each "\n" and "#" of 64 bytes; between them the bytes of lines that hold no "#" are moved
// together into the `out` buffer (64 bytes copied at a time, the pointer advanced by the number
// that count), a line found to hold "#" is taken back out, and the "\r" of a "\r\n" end is
// dropped. The CRC then runs over `out` in long stretches. A line that is still open when
// `out` fills goes to a side CRC continued from the main one, adopted if the line ends without
// "#", so memory does not depend on line length.
//
// A variant that gives a Window type (the AVX2 and AVX-512 loops with VPCLMULQDQ) runs the CRC
// in the same pass instead: each chunk's kept bytes are folded straight into a 64-byte window
// by carry-less multiplication, over the distance of their number. Chunks that continue a data
// line with no "#" and at most one line break each take the short way, a tight loop of the
// variant's own: the bytes before the break are moved one or two places in registers, nothing
// is stored. The chunks of a line that holds "#" take shorter ways too. Any other chunk goes
// through `out` as above, one chunk at a time, and is folded from there. A line found to hold
// "#" is taken back out by going back to the window as it stood where the line began.
#ifndef TESU_CHECKSUMKERNEL_H
#define TESU_CHECKSUMKERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Tesu {
namespace checksumscan {

// Bytes taken at a time.
constexpr std::size_t kChunk = 64;
// The CRC is run over `out` once it holds this much.
constexpr std::size_t kFlushAt = 32 * 1024;
// Room for a chunk's bytes past kFlushAt, the 64 bytes a copy may write beyond what counts,
// and a margin.
constexpr std::size_t kOutCapacity = kFlushAt + 4 * kChunk;

// The state the loop works on, kept between blocks. Plain data, shared by every variant.
struct KernelState {
    char* out = nullptr;               // kOutCapacity bytes: data-line bytes waiting for the CRC
    std::size_t lineStart = 0;         // where the open line's bytes begin in `out`
    std::size_t dst = 0;               // end of the bytes in `out`
    bool inData = true;                // the open line holds no "#" so far
    std::uint32_t crc = 0;             // CRC of the data-line bytes before out[0]
    std::uint32_t side = 0;            // with sideActive: `crc` continued over the open line's
    bool sideActive = false;           // bytes that left `out` before it ended
    bool searching = true;             // the marker is still to be looked for at each "#"
    const char* blockBegin = nullptr;  // the block being scanned
    const char* blockEnd = nullptr;
    char lastBefore = '\0';  // the byte before the block ('\0' at the start of the file)
    void* owner = nullptr;   // the scanner this state belongs to
    // The loops that fold as they scan (see above): the data-line bytes so far as a window whose
    // CRC-32 from state 0 is the CRC's state (StartWindow), the window where the open line
    // began, and a "\r" that ended a chunk in a data line, held back until the next byte tells
    // whether it is part of the line end.
    unsigned char window[64] = {};
    unsigned char lineWindow[64] = {};
    bool carriageReturnHeld = false;
};

// The four bytes that, last in a window otherwise zero, make its CRC-32 from state 0 the state
// a CRC-32 starts in (0xFFFFFFFF): the window before any byte.
constexpr unsigned char kStartBytes[4] = {0x62, 0xF5, 0x26, 0x92};
constexpr std::uint32_t StateFromZero(const unsigned char* bytes, std::size_t size) {
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            state = (state & 1u) != 0 ? (state >> 1) ^ 0xEDB88320u : state >> 1;
        }
    }
    return state;
}
static_assert(StateFromZero(kStartBytes, 4) == 0xFFFFFFFFu, "the CRC-32's starting window");
inline void StartWindow(unsigned char* window) {
    std::memset(window, 0, 64);
    std::memcpy(window + 60, kStartBytes, 4);
}

// Called back by the loop: runs the CRC over what `out` holds (the open line's bytes to the side
// CRC) and empties it.
void KernelFlush(KernelState& state);
// A "#" followed by "# CRC:"'s other five characters, at `at` in the block.
void KernelMarker(KernelState& state, const char* at);
// A "#" less than six bytes before the end of the block: the marker may go on in the next one.
void KernelMarkerAtBlockEnd(KernelState& state, const char* at);

// The variants, each defined in the file built for its instruction set. A block may have any
// size; its bytes are only read.
void ScanBlockPlain(KernelState& state, const char* block, std::size_t size);
void ScanBlockSse2(KernelState& state, const char* block, std::size_t size);
void ScanBlockAvx2(KernelState& state, const char* block, std::size_t size);
void ScanBlockAvx512(KernelState& state, const char* block, std::size_t size);
void ScanBlockAvx2Clmul(KernelState& state, const char* block, std::size_t size);
void ScanBlockAvx512Clmul(KernelState& state, const char* block, std::size_t size);
// After the last block of a loop that folds as it scans: the held "\r" belongs to the last line.
void FinishAvx2Clmul(KernelState& state);

// The loop's body is used twice and must be inlined both times, so that its variables stay in
// registers.
#if defined(__GNUC__)
#define TESU_KERNEL_INLINE __attribute__((always_inline))
#else
#define TESU_KERNEL_INLINE
#endif

namespace {

constexpr char kMarkerText[] = "# CRC:";
constexpr std::size_t kMarkerLength = sizeof kMarkerText - 1;

inline unsigned LowestBit(std::uint64_t mask) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(mask));
#else
    unsigned bit = 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++bit;
    }
    return bit;
#endif
}

inline unsigned CountBits(std::uint64_t mask) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_popcountll(mask));
#else
    unsigned count = 0;
    for (; mask != 0; mask &= mask - 1) {
        ++count;
    }
    return count;
#endif
}

// The bits up to and including the highest one of a mask that is not 0.
inline std::uint64_t UpToHighestBit(std::uint64_t mask) {
#if defined(__GNUC__)
    return ~std::uint64_t{0} >> __builtin_clzll(mask);
#else
    for (unsigned shift = 1; shift < 64; shift *= 2) {
        mask |= mask >> shift;
    }
    return mask;
#endif
}

// Whether V folds as it scans (it names a Window type), and that type.
template <class V, class = void>
struct Folding {
    static constexpr bool kFolds = false;
    struct Window {};
};
template <class V>
struct Folding<V, std::void_t<typename V::Window>> {
    static constexpr bool kFolds = true;
    using Window = typename V::Window;
};

// The loop over one block with the variant V, which gives
//   static std::uint64_t Specials(const char* p): bit i set when p[i] is "\n" or "#", i < 64;
//   static void Copy64(char* to, const char* from): 64 bytes, `to` before or apart from `from`;
//   kMasks: true when it also gives
//     static void Masks(const char* p, std::uint64_t& lineBreaks, std::uint64_t& hashes,
//                       std::uint64_t& carriageReturns): the bits of "\n", "#" and "\r";
//   kCompress (asked for only when kMasks is true): true when it also gives
//     static void StoreKept(char* to, const char* from, std::uint64_t keep): the bytes of the
//       64 at `from` whose bits are set in `keep`, in order, stored from `to` (64 bytes written).
// A chunk that holds no "#" and continues a data line takes a shorter way: with kCompress it is
// moved in one step; with kMasks alone each of its line breaks is dropped without looking at the
// bytes again.
// A variant that folds as it scans (kMasks too) also gives
//   Window: the 64-byte window, in registers; Load and Store move it from and to memory;
//   static bool PlainChunk(const char* p, std::uint64_t& lineBreaks): false when the 64 bytes
//     hold a "#"; otherwise true, with the bits of their line breaks;
//   static const char* DataRun(Window& window, unsigned char* lineWindow,
//                              const char*& lineChunk, unsigned& lineKept, const char* c,
//                              const char* last): the chunks from c to `last` that continue a
//     data line (no "#", at most one line break, no "\r" last) folded into `window`; where a
//     line began in them, the window before its chunk is stored to `lineWindow`, lineChunk is
//     set to the chunk and lineKept to the number of its bytes kept before the line. Returns the
//     first chunk that is not one, or one past `last`. The 64 bytes before c must be readable;
//   static Window FoldBytes(Window, const char* p, std::size_t n): the n bytes at p appended;
//     the 64 bytes before p + n must be readable.
template <class V>
inline void ScanBlockWith(KernelState& s, const char* block, std::size_t size) {
    constexpr bool kFolds = Folding<V>::kFolds;
    using Window = typename Folding<V>::Window;
    // Folding, `out` holds one chunk's kept bytes at a time, with room before them for the
    // 64-byte loads that fold them.
    char* const out = kFolds ? s.out + kChunk : s.out;
    std::size_t dst = s.dst;
    std::size_t lineStart = s.lineStart;
    bool inData = s.inData;
    s.blockBegin = block;
    s.blockEnd = block + size;

    // Folding: the window, and where the open line began: the window then, or, when the line
    // began in a chunk that took the short way, the window before that chunk with the chunk and
    // the number of its bytes that came before the line (lineChunk set; made whole before the
    // block ends).
    Window window{};
    const char* lineChunk = nullptr;
    unsigned lineKept = 0;
    bool held = false;
    if constexpr (kFolds) {
        window = V::Load(s.window);
        held = s.carriageReturnHeld;
    }
    auto windowAtLineStart = [&]() TESU_KERNEL_INLINE {
        if constexpr (kFolds) {
            if (lineChunk != nullptr) {
                V::Store(s.lineWindow, V::FoldBytes(V::Load(s.lineWindow), lineChunk, lineKept));
                lineChunk = nullptr;
            }
            return V::Load(s.lineWindow);
        } else {
            return Window{};
        }
    };

    // Whether a line began in the chunk being taken, and whether the line open when it began
    // turned out to hold "#" (the loops that fold go back to where that line began).
    bool lineBegan = false;
    bool lineDropped = false;

    auto flushIfFull = [&]() TESU_KERNEL_INLINE {
        if (!kFolds && dst >= kFlushAt) {
            s.dst = dst;
            s.lineStart = lineStart;
            s.inData = inData;
            KernelFlush(s);
            dst = s.dst;
            lineStart = s.lineStart;
        }
    };

    // One chunk at `c`, of which `valid` bytes count; `real` is where its bytes stand in the
    // block. Copy64 reads 64 bytes from any point of the chunk, so the chunk must have 64 more
    // readable bytes behind it.
    auto compact = [&](const char* c, std::size_t valid, const char* real) TESU_KERNEL_INLINE {
        const std::uint64_t validBits =
            valid == kChunk ? ~std::uint64_t{0} : (std::uint64_t{1} << valid) - 1;
        std::uint64_t mask;
        if constexpr (V::kMasks) {
            std::uint64_t lineBreaks;
            std::uint64_t hashes;
            std::uint64_t returns;
            V::Masks(c, lineBreaks, hashes, returns);
            lineBreaks &= validBits;
            hashes &= validBits;
            if constexpr (V::kCompress) {
                if (inData && hashes == 0) {
                    if ((lineBreaks & 1) != 0) {
                        // A "\r" that ended the chunk before is part of this line end.
                        const char before = real > s.blockBegin ? real[-1] : s.lastBefore;
                        dst -= before == '\r' ? 1 : 0;
                    }
                    const std::uint64_t keep =
                        ~(lineBreaks | (returns & (lineBreaks >> 1))) & validBits;
                    V::StoreKept(out + dst, c, keep);
                    if (lineBreaks != 0) {
                        lineStart = dst + CountBits(keep & UpToHighestBit(lineBreaks));
                        lineBegan = true;
                        if (s.sideActive) {
                            s.crc = s.side;
                            s.sideActive = false;
                        }
                    }
                    dst += CountBits(keep);
                    flushIfFull();
                    return;
                }
            } else {
                if (inData && hashes == 0) {
                    V::Copy64(out + dst, c);
                    const char* pos = c;  // the first byte not yet counted into `out`
                    for (std::uint64_t breaks = lineBreaks; breaks != 0; breaks &= breaks - 1) {
                        const unsigned k = LowestBit(breaks);
                        // The "\r" of a "\r\n" end: in this chunk, or the last byte of the one
                        // before.
                        const bool carriageReturn =
                            k > 0 ? ((returns >> (k - 1)) & 1) != 0
                                  : (real > s.blockBegin ? real[-1] : s.lastBefore) == '\r';
                        dst += static_cast<std::size_t>(c + k - pos);
                        dst -= carriageReturn ? 1 : 0;
                        if (s.sideActive) {
                            s.crc = s.side;
                            s.sideActive = false;
                        }
                        lineStart = dst;
                        lineBegan = true;
                        pos = c + k + 1;
                        V::Copy64(out + dst, pos);
                    }
                    dst += static_cast<std::size_t>(c + valid - pos);
                    flushIfFull();
                    return;
                }
            }
            mask = lineBreaks | hashes;
        } else {
            mask = V::Specials(c) & validBits;
        }
        if (inData) {
            V::Copy64(out + dst, c);
        }
        const char* pos = c;  // the first byte not yet counted into `out`
        while (mask != 0) {
            const unsigned k = LowestBit(mask);
            mask &= mask - 1;
            const char* at = c + k;
            if (*at == '\n') {
                if (inData) {
                    // The byte before the line break is read where it stands in the file, not
                    // from `out`, whose store may not have completed.
                    const char* here = real + k;
                    const char before = here > s.blockBegin ? here[-1] : s.lastBefore;
                    dst += static_cast<std::size_t>(at - pos);
                    dst -= before == '\r' ? 1 : 0;
                    if (s.sideActive) {
                        s.crc = s.side;
                        s.sideActive = false;
                    }
                    lineStart = dst;
                } else {
                    inData = true;
                }
                lineBegan = true;
                pos = at + 1;
                V::Copy64(out + dst, pos);
            } else {
                if (inData) {
                    inData = false;
                    dst = lineStart;
                    s.sideActive = false;
                    lineDropped = lineDropped || !lineBegan;
                }
                if (s.searching) {
                    const char* marker = real + k;
                    if (static_cast<std::size_t>(s.blockEnd - marker) >= kMarkerLength) {
                        if (std::memcmp(marker, kMarkerText, kMarkerLength) == 0) {
                            KernelMarker(s, marker);
                        }
                    } else {
                        KernelMarkerAtBlockEnd(s, marker);
                    }
                }
            }
        }
        if (inData) {
            dst += static_cast<std::size_t>(c + valid - pos);
        }
        flushIfFull();
    };

    auto chunk = [&](const char* c, std::size_t valid, const char* real) TESU_KERNEL_INLINE {
        if constexpr (!kFolds) {
            compact(c, valid, real);
        } else {
            // The short ways, for a whole chunk in the block, not its first (the bytes before
            // the line, folded later from where they stand, are read as 64 bytes that end
            // there), that does not end in a "\r" that may join the next.
            std::uint64_t breaks;
            if (!held && c == real && c - s.blockBegin >= std::ptrdiff_t{kChunk} &&
                c[kChunk - 1] != '\r') {
                if (V::PlainChunk(c, breaks)) {
                    // No "#". In a data line with at most one line break DataRun takes it;
                    // here the rest of a line that holds "#", after whose end a data line
                    // begins.
                    if (!inData && (breaks & (breaks - 1)) == 0) {
                        if (breaks != 0) {
                            const unsigned at = LowestBit(breaks);
                            inData = true;
                            V::Store(s.lineWindow, window);
                            lineChunk = nullptr;
                            window = V::FoldBytes(window, c + at + 1, kChunk - 1 - at);
                        }
                        return;
                    }
                } else if (inData && !s.searching) {
                    // A "#" in a data line, once the marker is found (so that a "#" needs no
                    // look): the line open when the chunk began goes on to the chunk's end, or
                    // it ends at the chunk's one line break and every "#" comes after.
                    std::uint64_t hashes;
                    V::BreaksAndHashes(c, breaks, hashes);
                    if (breaks == 0) {
                        window = windowAtLineStart();
                        inData = false;
                        return;
                    }
                    if ((breaks & (breaks - 1)) == 0 && LowestBit(hashes) > LowestBit(breaks)) {
                        const unsigned at = LowestBit(breaks);
                        window = V::FoldBytes(window, c, at > 0 && c[at - 1] == '\r' ? at - 1 : at);
                        inData = false;
                        return;
                    }
                }
            }
            // Any other chunk: its kept bytes into `out`, after a held "\r" (which the loop
            // drops when a line break follows, as it drops one in the chunk before).
            dst = 0;
            lineStart = 0;
            if (held) {
                out[0] = '\r';
                dst = 1;
                held = false;
            }
            lineBegan = false;
            lineDropped = false;
            compact(c, valid, real);
            const Window base = lineDropped ? windowAtLineStart() : window;
            if (inData && real[valid - 1] == '\r') {
                held = true;
                --dst;
            }
            if (inData && lineBegan) {
                const Window lineWindow = V::FoldBytes(base, out, lineStart);
                V::Store(s.lineWindow, lineWindow);
                lineChunk = nullptr;
                window = V::FoldBytes(lineWindow, out + lineStart, dst - lineStart);
            } else {
                window = V::FoldBytes(base, out, dst);
            }
            dst = 0;
            lineStart = 0;
        }
    };

    const char* c = block;
    if (size >= 2 * kChunk) {
        const char* const last = block + size - 2 * kChunk;
        for (; c <= last; c += kChunk) {
            if constexpr (kFolds) {
                if (inData && !held && c != block) {
                    c = V::DataRun(window, s.lineWindow, lineChunk, lineKept, c, last);
                    if (c > last) {
                        break;
                    }
                }
            }
            chunk(c, kChunk, c);
        }
    }
    // The last bytes (fewer than 128) from a copy with room behind it.
    const std::size_t rest = static_cast<std::size_t>(block + size - c);
    if (rest > 0) {
        alignas(64) char pad[4 * kChunk];
        std::memcpy(pad, c, rest);
        std::memset(pad + rest, 0, sizeof pad - rest);
        for (std::size_t at = 0; at < rest; at += kChunk) {
            chunk(pad + at, rest - at < kChunk ? rest - at : kChunk, c + at);
        }
    }
    s.dst = dst;
    s.lineStart = lineStart;
    s.inData = inData;
    if constexpr (kFolds) {
        windowAtLineStart();
        V::Store(s.window, window);
        s.carriageReturnHeld = held;
    }
}

}  // namespace
}  // namespace checksumscan
}  // namespace Tesu

#endif
