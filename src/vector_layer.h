// The few vector operations the row kernels and the reader are built from, on
// words of 64 bytes: load or copy, find the '0' bytes or the whitespace bytes,
// combine such masks, turn one into 64 bits (bit i for byte i), and add one
// to a byte counter for every byte a mask holds, or for every byte it does
// not, in memory or in registers.
//
// Which instruction set a unit gets is chosen by the macros it is compiled
// with: KERNELS_AVX512, KERNELS_AVX2 or KERNELS_PORTABLE for the kernel sets
// of those names; otherwise the architecture's baseline, SSE2 on x86-64 and
// NEON on aarch64, and plain 64-bit words anywhere else.
//
// Everything here is in an unnamed namespace: each unit that includes it is
// compiled for its own instruction set, and the linker must never pick one
// unit's copy of an inline function for another. Nothing here comes from the
// C++ library, for the same reason.
#pragma once

#include <cstdint>

#include "whitespace.h"

#if KERNELS_AVX512
#define VECTOR_LAYER_AVX512 1
#include <immintrin.h>
#elif KERNELS_AVX2
#define VECTOR_LAYER_AVX2 1
#include <immintrin.h>
#elif KERNELS_PORTABLE
#define VECTOR_LAYER_WORDS 1
#elif SOLVER_ARCH_X86_64
#define VECTOR_LAYER_SSE2 1
#include <emmintrin.h>
#elif SOLVER_ARCH_AARCH64
#define VECTOR_LAYER_NEON 1
#include <arm_neon.h>
#else
#define VECTOR_LAYER_WORDS 1
#endif
#if defined(__BMI__) && !VECTOR_LAYER_AVX512 && !VECTOR_LAYER_AVX2
#include <immintrin.h>  // tzcnt (trailing_zeros), in any other set built with BMI
#endif

namespace {
namespace vec {

// Every operation here is a few instructions, and the kernels' loops are
// built of them: one left out of line costs a call per 64 bytes. Past a
// certain size of a unit the compiler stops inlining on its own (the
// whitespace test became a call in every narrow loop when the kernels grew
// by one path: 14% more instructions on rows of one cell, AVX2), so none is
// left to its choice.
#define VEC_INLINE inline __attribute__((always_inline))

#if VECTOR_LAYER_AVX512
// One 512-bit register; masks are mask registers.
using Bytes = __m512i;
using Mask = __mmask64;

VEC_INLINE Bytes load(const char *p) {
  return _mm512_loadu_si512(p);
}
VEC_INLINE void copy_word(char *to, const char *from) {
  _mm512_storeu_si512(to, load(from));
}
VEC_INLINE Mask zeros_of(Bytes v) {
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('0'));
}
VEC_INLINE Mask spaces_of(Bytes v) {
  const __m512i control = _mm512_sub_epi8(v, _mm512_set1_epi8(whitespace::kFirstControl));
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(whitespace::kBlank)) |
         _mm512_cmplt_epu8_mask(control, _mm512_set1_epi8(whitespace::kControls));
}
// See the portable form below.
using Low = __m512i;
VEC_INLINE Low no_low() {
  return _mm512_set1_epi8(-1);
}
VEC_INLINE Low low_of(Low low, Bytes v) {
  return _mm512_min_epu8(low, v);
}
VEC_INLINE bool may_be_spaces(Low low) {
  return _mm512_cmple_epu8_mask(low, _mm512_set1_epi8(static_cast<char>(whitespace::kLargest))) !=
         0;
}
VEC_INLINE bool may_hold_spaces(const char *p, int words) {
  Low low = no_low();
  for (int w = 0; w < words; ++w) low = low_of(low, load(p + 64 * w));
  return may_be_spaces(low);
}
VEC_INLINE Mask either(Mask a, Mask b) {
  return a | b;
}
VEC_INLINE std::uint64_t bits_of(Mask m) {
  return m;
}
// counter must be 64-byte aligned.
VEC_INLINE void count(std::uint8_t *counter, Mask m) {
  const __m512i c = _mm512_load_si512(counter);
  _mm512_store_si512(counter, _mm512_mask_add_epi8(c, m, c, _mm512_set1_epi8(1)));
}
// The same for every byte the mask does not hold.
VEC_INLINE void count_unset(std::uint8_t *counter, Mask m) {
  count(counter, static_cast<Mask>(~m));
}
// Byte counters in registers, for a loop that visits the same counters many
// times: tally adds one for every byte a mask holds, and add_unset adds to
// the counters in memory, for masks_seen masks tallied, one for every byte
// of them that did not hold. A tally covers kTallyBytes bytes, as few as one
// register holds, so that a loop can keep a tally for each of several masks
// in registers; tally_zeros and tally_either are zeros_of and either for
// those bytes.
using Tally = __m512i;
VEC_INLINE Tally no_tally() {
  return _mm512_setzero_si512();
}
VEC_INLINE Tally tally(Tally t, Mask m) {
  return _mm512_mask_add_epi8(t, m, t, _mm512_set1_epi8(1));
}
VEC_INLINE void add_unset(std::uint8_t *counter, Tally t, int masks_seen) {
  const __m512i c = _mm512_load_si512(counter);
  _mm512_store_si512(
      counter,
      _mm512_sub_epi8(_mm512_add_epi8(c, _mm512_set1_epi8(static_cast<char>(masks_seen))), t));
}

#elif VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
#if VECTOR_LAYER_AVX2
using Lane = __m256i;
constexpr int kLaneBytes = 32;
VEC_INLINE Lane load_lane(const char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const Lane *>(p));
}
VEC_INLINE void store_lane(char *p, Lane v) {
  _mm256_storeu_si256(reinterpret_cast<Lane *>(p), v);
}
VEC_INLINE Lane splat(unsigned char b) {
  return _mm256_set1_epi8(static_cast<char>(b));
}
VEC_INLINE Lane equal(Lane a, Lane b) {
  return _mm256_cmpeq_epi8(a, b);
}
VEC_INLINE Lane lane_min(Lane a, Lane b) {  // unsigned
  return _mm256_min_epu8(a, b);
}
VEC_INLINE Lane at_most(Lane a, Lane limit) {  // unsigned
  return _mm256_cmpeq_epi8(lane_min(a, limit), a);
}
VEC_INLINE Lane lane_or(Lane a, Lane b) {
  return _mm256_or_si256(a, b);
}
VEC_INLINE Lane lane_sub(Lane a, Lane b) {
  return _mm256_sub_epi8(a, b);
}
VEC_INLINE Lane lane_add(Lane a, Lane b) {
  return _mm256_add_epi8(a, b);
}
VEC_INLINE std::uint64_t lane_bits(Lane v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
VEC_INLINE Lane load_aligned(const std::uint8_t *p) {
  return _mm256_load_si256(reinterpret_cast<const Lane *>(p));
}
VEC_INLINE void store_aligned(std::uint8_t *p, Lane v) {
  _mm256_store_si256(reinterpret_cast<Lane *>(p), v);
}
#else
using Lane = __m128i;
constexpr int kLaneBytes = 16;
VEC_INLINE Lane load_lane(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const Lane *>(p));
}
VEC_INLINE void store_lane(char *p, Lane v) {
  _mm_storeu_si128(reinterpret_cast<Lane *>(p), v);
}
VEC_INLINE Lane splat(unsigned char b) {
  return _mm_set1_epi8(static_cast<char>(b));
}
VEC_INLINE Lane equal(Lane a, Lane b) {
  return _mm_cmpeq_epi8(a, b);
}
VEC_INLINE Lane lane_min(Lane a, Lane b) {  // unsigned
  return _mm_min_epu8(a, b);
}
VEC_INLINE Lane at_most(Lane a, Lane limit) {  // unsigned
  return _mm_cmpeq_epi8(lane_min(a, limit), a);
}
VEC_INLINE Lane lane_or(Lane a, Lane b) {
  return _mm_or_si128(a, b);
}
VEC_INLINE Lane lane_sub(Lane a, Lane b) {
  return _mm_sub_epi8(a, b);
}
VEC_INLINE Lane lane_add(Lane a, Lane b) {
  return _mm_add_epi8(a, b);
}
VEC_INLINE std::uint64_t lane_bits(Lane v) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}
VEC_INLINE Lane load_aligned(const std::uint8_t *p) {
  return _mm_load_si128(reinterpret_cast<const Lane *>(p));
}
VEC_INLINE void store_aligned(std::uint8_t *p, Lane v) {
  _mm_store_si128(reinterpret_cast<Lane *>(p), v);
}
#endif

// 64 bytes as consecutive lanes; a mask lane is 0xFF where it holds.
constexpr int kLanes = 64 / kLaneBytes;
struct Bytes {
  Lane lane[kLanes];
};
using Mask = Bytes;

VEC_INLINE Bytes load(const char *p) {
  Bytes b;
  for (int i = 0; i < kLanes; ++i) b.lane[i] = load_lane(p + kLaneBytes * i);
  return b;
}
// Lane by lane: a plain copy of 64 bytes is made 16 bytes at a time.
VEC_INLINE void copy_word(char *to, const char *from) {
  for (int i = 0; i < kLanes; ++i)
    store_lane(to + kLaneBytes * i, load_lane(from + kLaneBytes * i));
}
VEC_INLINE Mask zeros_of(Bytes v) {
  for (Lane &l : v.lane) l = equal(l, splat('0'));
  return v;
}
VEC_INLINE Mask spaces_of(Bytes v) {
#if VECTOR_LAYER_AVX2
  // Each byte against the whitespace byte of its low nibble: a shuffle and a
  // compare, where the ranges take five operations.
  const Lane by_nibble = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(whitespace::kByLowNibble.byte)));
  for (Lane &l : v.lane) l = equal(_mm256_shuffle_epi8(by_nibble, l), l);
#else
  // The control bytes as (b - kFirstControl) < kControls, unsigned: with
  // both sides' top bits flipped, a signed compare, so an add and a compare
  // where a minimum and an equality take three.
  const Lane biased_first = splat(static_cast<unsigned char>(0x80 - whitespace::kFirstControl));
  const Lane biased_limit = splat(static_cast<unsigned char>(0x80 + whitespace::kControls));
  for (Lane &l : v.lane) {
    l = lane_or(equal(l, splat(whitespace::kBlank)),
                _mm_cmplt_epi8(lane_add(l, biased_first), biased_limit));
  }
#endif
  return v;
}
// See the portable form below.
using Low = Lane;
VEC_INLINE Low no_low() {
  return splat(0xFF);
}
VEC_INLINE Low low_of(Low low, const Bytes &v) {
  for (int i = 0; i < kLanes; ++i) low = lane_min(low, v.lane[i]);
  return low;
}
VEC_INLINE bool may_be_spaces(Low low) {
  return lane_bits(at_most(low, splat(whitespace::kLargest))) != 0;
}
VEC_INLINE bool may_hold_spaces(const char *p, int words) {
  Low low = no_low();
  for (int w = 0; w < words; ++w) low = low_of(low, load(p + 64 * w));
  return may_be_spaces(low);
}
VEC_INLINE Mask either(Mask a, const Mask &b) {
  for (int i = 0; i < kLanes; ++i) a.lane[i] = lane_or(a.lane[i], b.lane[i]);
  return a;
}
VEC_INLINE std::uint64_t bits_of(const Mask &m) {
  std::uint64_t bits = 0;
  for (int i = 0; i < kLanes; ++i) bits |= lane_bits(m.lane[i]) << (kLaneBytes * i);
  return bits;
}
// counter must be 64-byte aligned. A mask lane is -1 where it holds.
VEC_INLINE void count(std::uint8_t *counter, const Mask &m) {
  for (int i = 0; i < kLanes; ++i) {
    std::uint8_t *at = counter + kLaneBytes * i;
    store_aligned(at, lane_sub(load_aligned(at), m.lane[i]));
  }
}
// The same for every byte the mask does not hold: lane + 1 is 1 there, 0
// where it holds. An addition, which takes the counter's load as its
// operand, where a subtraction from it cannot.
VEC_INLINE void count_unset(std::uint8_t *counter, const Mask &m) {
  for (int i = 0; i < kLanes; ++i) {
    std::uint8_t *at = counter + kLaneBytes * i;
    store_aligned(at, lane_add(load_aligned(at), lane_add(m.lane[i], splat(1))));
  }
}
// Byte counters in registers: see the AVX-512 form. A tally is one lane:
// tallies of whole 64-byte words would take four registers each with SSE2,
// and the four tallies of four windows every register there is (the loop
// spilled each tally to the stack on every word).
constexpr int kTallyBytes = kLaneBytes;
using TallyMask = Lane;
VEC_INLINE TallyMask tally_zeros(const char *p) {
  return equal(load_lane(p), splat('0'));
}
VEC_INLINE TallyMask tally_either(TallyMask a, TallyMask b) {
  return lane_or(a, b);
}
using Tally = Lane;
VEC_INLINE Tally no_tally() {
  return splat(0);
}
VEC_INLINE Tally tally(Tally t, TallyMask m) {
  return lane_sub(t, m);
}
VEC_INLINE void add_unset(std::uint8_t *counter, Tally t, int masks_seen) {
  store_aligned(
      counter,
      lane_sub(lane_add(load_aligned(counter), splat(static_cast<unsigned char>(masks_seen))), t));
}

#elif VECTOR_LAYER_NEON
// 64 bytes de-interleaved by vld4q: byte 4 j + k of the word is lane j of
// val[k]. Masks keep that order, the byte counters are loaded and stored the
// same way, and bits_of puts bit 4 j + k back in place with shifts that
// insert one register's bits under another's and one narrowing shift.
using Bytes = uint8x16x4_t;
using Mask = uint8x16x4_t;

VEC_INLINE Bytes load(const char *p) {
  return vld4q_u8(reinterpret_cast<const std::uint8_t *>(p));
}
VEC_INLINE Mask zeros_of(Bytes v) {
  for (uint8x16_t &l : v.val) l = vceqq_u8(l, vdupq_n_u8('0'));
  return v;
}
VEC_INLINE Mask spaces_of(Bytes v) {
  for (uint8x16_t &l : v.val) {
    l = vorrq_u8(vceqq_u8(l, vdupq_n_u8(whitespace::kBlank)),
                 vcltq_u8(vsubq_u8(l, vdupq_n_u8(whitespace::kFirstControl)),
                          vdupq_n_u8(whitespace::kControls)));
  }
  return v;
}
// See the portable form below. Whole words are taken with plain loads: the
// order of their bytes is no matter to a minimum.
using Low = uint8x16_t;
VEC_INLINE Low no_low() {
  return vdupq_n_u8(0xFF);
}
VEC_INLINE Low low_of(Low low, const Bytes &v) {
  for (const uint8x16_t &l : v.val) low = vminq_u8(low, l);
  return low;
}
VEC_INLINE bool may_be_spaces(Low low) {
  return vminvq_u8(low) <= whitespace::kLargest;
}
VEC_INLINE bool may_hold_spaces(const char *p, int words) {
  Low low = no_low();
  for (int w = 0; w < 4 * words; ++w) {
    low = vminq_u8(low, vld1q_u8(reinterpret_cast<const std::uint8_t *>(p) + 16 * w));
  }
  return may_be_spaces(low);
}
VEC_INLINE Mask either(Mask a, const Mask &b) {
  for (int k = 0; k < 4; ++k) a.val[k] = vorrq_u8(a.val[k], b.val[k]);
  return a;
}
VEC_INLINE std::uint64_t bits_of(const Mask &m) {
  // Byte j of t3 holds bit k = val[k] lane j in both nibbles; the narrowing
  // shift takes the high nibble of byte 2 i and the low one of byte 2 i + 1.
  const uint8x16_t t0 = vsriq_n_u8(m.val[1], m.val[0], 1);
  const uint8x16_t t1 = vsriq_n_u8(m.val[3], m.val[2], 1);
  const uint8x16_t t2 = vsriq_n_u8(t1, t0, 2);
  const uint8x16_t t3 = vsriq_n_u8(t2, t2, 4);
  const uint8x8_t t4 = vshrn_n_u16(vreinterpretq_u16_u8(t3), 4);
  return vget_lane_u64(vreinterpret_u64_u8(t4), 0);
}
// A mask lane is 0xFF, that is -1, where it holds.
VEC_INLINE void count(std::uint8_t *counter, const Mask &m) {
  uint8x16x4_t c = vld4q_u8(counter);
  for (int k = 0; k < 4; ++k) c.val[k] = vsubq_u8(c.val[k], m.val[k]);
  vst4q_u8(counter, c);
}
// The same for every byte the mask does not hold.
VEC_INLINE void count_unset(std::uint8_t *counter, const Mask &m) {
  uint8x16x4_t c = vld4q_u8(counter);
  for (int k = 0; k < 4; ++k) c.val[k] = vaddq_u8(c.val[k], vaddq_u8(m.val[k], vdupq_n_u8(1)));
  vst4q_u8(counter, c);
}
// Byte counters in registers, in the order of the counters' vld4q: see the
// AVX-512 form. A tally covers a whole word, in that order.
using Tally = uint8x16x4_t;
VEC_INLINE Tally no_tally() {
  Tally t;
  for (uint8x16_t &l : t.val) l = vdupq_n_u8(0);
  return t;
}
VEC_INLINE Tally tally(Tally t, const Mask &m) {
  for (int k = 0; k < 4; ++k) t.val[k] = vsubq_u8(t.val[k], m.val[k]);
  return t;
}
VEC_INLINE void add_unset(std::uint8_t *counter, const Tally &t, int masks_seen) {
  uint8x16x4_t c = vld4q_u8(counter);
  const uint8x16_t seen = vdupq_n_u8(static_cast<std::uint8_t>(masks_seen));
  for (int k = 0; k < 4; ++k) c.val[k] = vsubq_u8(vaddq_u8(c.val[k], seen), t.val[k]);
  vst4q_u8(counter, c);
}

#else  // VECTOR_LAYER_WORDS
// Eight 64-bit words of eight bytes each; a mask byte is 0x80 where it holds.
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHigh = 0x8080808080808080u;
struct Bytes {
  std::uint64_t word[8];
};
using Mask = Bytes;

VEC_INLINE std::uint64_t load_word(const void *p) {
  std::uint64_t w;
  __builtin_memcpy(&w, p, 8);
  return w;  // little-endian: byte i is bits 8 i ... 8 i + 7
}
// 0x80 in each byte of w that is zero, and nothing else: no carry crosses a
// byte, since the high bits are set aside first.
VEC_INLINE std::uint64_t zero_bytes(std::uint64_t w) {
  return ~(((w & ~kHigh) + ~kHigh) | w | ~kHigh);
}
// 0x80 in each byte of w that is at least b (b < 0x80) and below 0x80.
VEC_INLINE std::uint64_t at_least(std::uint64_t w, unsigned char b) {
  return ((w | kHigh) - b * kOnes) & ~w & kHigh;
}

VEC_INLINE Bytes load(const char *p) {
  Bytes b;
  for (int i = 0; i < 8; ++i) b.word[i] = load_word(p + 8 * i);
  return b;
}
VEC_INLINE Mask zeros_of(Bytes v) {
  for (std::uint64_t &w : v.word) w = zero_bytes(w ^ ('0' * kOnes));
  return v;
}
VEC_INLINE Mask spaces_of(Bytes v) {
  constexpr unsigned char kPastControls = whitespace::kFirstControl + whitespace::kControls;
  for (std::uint64_t &w : v.word) {
    w = zero_bytes(w ^ (whitespace::kBlank * kOnes)) |
        (at_least(w, whitespace::kFirstControl) & ~at_least(w, kPastControls));
  }
  return v;
}
// Whether p[0 .. 64 words) holds a byte no larger than the largest
// whitespace byte. False means that it holds no whitespace, at a fraction of
// the cost of finding it: one unsigned minimum per vector (SSE2, rows of 1000
// cells: the whitespace test of every word took 14% of the instructions).
//
// Low gathers, for may_be_spaces, the bytes seen so far: here 0x80 in a byte
// below 0x80 that is not above kLargest, for a scan that has the words
// loaded anyway.
using Low = std::uint64_t;
VEC_INLINE Low no_low() {
  return 0;
}
VEC_INLINE Low low_of(Low low, const Bytes &v) {
  static_assert(whitespace::kLargest < 0x7F, "at_least takes bytes below 0x80");
  for (const std::uint64_t w : v.word) low |= ~w & kHigh & ~at_least(w, whitespace::kLargest + 1);
  return low;
}
VEC_INLINE bool may_be_spaces(Low low) {
  return low != 0;
}
VEC_INLINE bool may_hold_spaces(const char *p, int words) {
  Low low = no_low();
  for (int w = 0; w < words; ++w) low = low_of(low, load(p + 64 * w));
  return may_be_spaces(low);
}
VEC_INLINE Mask either(Mask a, const Mask &b) {
  for (int i = 0; i < 8; ++i) a.word[i] |= b.word[i];
  return a;
}
VEC_INLINE std::uint64_t bits_of(const Mask &m) {
  // The multiplier moves the bit of byte i to bit 56 + i, and no two of its
  // products land on the same bit, so nothing carries.
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= ((m.word[i] >> 7) * 0x0102040810204080u >> 56) << (8 * i);
  return bits;
}
// A counter never passes 255 between flushes, so no carry crosses a byte.
VEC_INLINE void count(std::uint8_t *counter, const Mask &m) {
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t c = load_word(counter + 8 * i) + (m.word[i] >> 7);
    __builtin_memcpy(counter + 8 * i, &c, 8);
  }
}
// The same for every byte the mask does not hold.
VEC_INLINE void count_unset(std::uint8_t *counter, const Mask &m) {
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t c = load_word(counter + 8 * i) + ((~m.word[i] & kHigh) >> 7);
    __builtin_memcpy(counter + 8 * i, &c, 8);
  }
}
// Byte counters in registers: see the AVX-512 form. No byte of a tally
// passes masks_seen, so neither sum carries or borrows across bytes.
using Tally = Bytes;
VEC_INLINE Tally no_tally() {
  return Tally{};
}
VEC_INLINE Tally tally(Tally t, const Mask &m) {
  for (int i = 0; i < 8; ++i) t.word[i] += m.word[i] >> 7;
  return t;
}
VEC_INLINE void add_unset(std::uint8_t *counter, const Tally &t, int masks_seen) {
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t c =
        load_word(counter + 8 * i) + (static_cast<std::uint64_t>(masks_seen) * kOnes - t.word[i]);
    __builtin_memcpy(counter + 8 * i, &c, 8);
  }
}
#endif

#if !VECTOR_LAYER_AVX2 && !VECTOR_LAYER_SSE2
// Where a register holds a whole word, or the word is taken as one, so
// does a tally.
constexpr int kTallyBytes = 64;
using TallyMask = Mask;
VEC_INLINE TallyMask tally_zeros(const char *p) {
  return zeros_of(load(p));
}
VEC_INLINE TallyMask tally_either(const TallyMask &a, const TallyMask &b) {
  return either(a, b);
}
#endif

#if VECTOR_LAYER_NEON || VECTOR_LAYER_WORDS
// 64 bytes from one place to another, as the compiler copies them.
VEC_INLINE void copy_word(char *to, const char *from) {
  __builtin_memcpy(to, from, 64);
}
#endif

// Bit i is set when p[i] is a whitespace byte, for i < 64.
VEC_INLINE std::uint64_t space_bits(const char *p) {
  return bits_of(spaces_of(load(p)));
}

// Bit i is set when p[i] is '0', for i < 64.
VEC_INLINE std::uint64_t zero_bits(const char *p) {
  return bits_of(zeros_of(load(p)));
}

// Whether popcount below is one instruction.
#if defined(__POPCNT__) || defined(__aarch64__)
constexpr bool kPopcountInstruction = true;
#else
constexpr bool kPopcountInstruction = false;
#endif

// The set bits of v. Without a popcount instruction the builtin is a call
// into libgcc, which took 6% of the SSE2 set's instructions on narrow rows
// (callgrind, m = 100, density 0.5); this bit-sliced sum is inline.
VEC_INLINE int popcount(std::uint64_t v) {
  if constexpr (kPopcountInstruction) return __builtin_popcountll(v);
  v -= (v >> 1) & 0x5555555555555555u;
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((v * 0x0101010101010101u) >> 56);
}

// Set bits counted two words at a time, where there is no popcount
// instruction but there are vectors: a tally holds, for each of its two
// halves, the set bits of every byte of the words added there, and
// bit_totals sums its bytes. A loop that wants only the totals of many
// popcounts pays a popcount's last steps (a multiply and a shift) once per
// kBitTallyWords words, and takes two words per vector step: 8 bits a byte
// for each word, so kBitTallyWords words fit in a byte.
constexpr int kBitTallyWords = 255 / 8;
#if VECTOR_LAYER_SSE2
constexpr bool kBitTallies = !kPopcountInstruction;
using BitTally = __m128i;
VEC_INLINE BitTally no_bit_tally() {
  return _mm_setzero_si128();
}
VEC_INLINE BitTally tally_bits(BitTally t, std::uint64_t low, std::uint64_t high) {
  __m128i v = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  v = _mm_sub_epi8(v, _mm_and_si128(_mm_srli_epi64(v, 1), _mm_set1_epi8(0x55)));
  v = _mm_add_epi8(_mm_and_si128(v, _mm_set1_epi8(0x33)),
                   _mm_and_si128(_mm_srli_epi64(v, 2), _mm_set1_epi8(0x33)));
  v = _mm_and_si128(_mm_add_epi8(v, _mm_srli_epi64(v, 4)), _mm_set1_epi8(0x0F));
  return _mm_add_epi8(t, v);
}
VEC_INLINE void bit_totals(BitTally t, std::uint64_t *low, std::uint64_t *high) {
  const __m128i sums = _mm_sad_epu8(t, _mm_setzero_si128());
  *low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums));
  *high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
#else
// Elsewhere a popcount is one instruction, or there are no vectors: a tally
// is the two totals themselves.
constexpr bool kBitTallies = false;
struct BitTally {
  std::uint64_t low, high;
};
VEC_INLINE BitTally no_bit_tally() {
  return {0, 0};
}
VEC_INLINE BitTally tally_bits(BitTally t, std::uint64_t low, std::uint64_t high) {
  return {t.low + static_cast<std::uint64_t>(popcount(low)),
          t.high + static_cast<std::uint64_t>(popcount(high))};
}
VEC_INLINE void bit_totals(BitTally t, std::uint64_t *low, std::uint64_t *high) {
  *low = t.low;
  *high = t.high;
}
#endif

// The zero bits below v's lowest set bit; for v = 0 any number up to 64.
// BMI's instruction defines 64; elsewhere the top bit stands in for a set
// bit, at the cost of an OR.
VEC_INLINE int trailing_zeros(std::uint64_t v) {
#if defined(__BMI__)
  return static_cast<int>(_tzcnt_u64(v));
#else
  return __builtin_ctzll(v | std::uint64_t{1} << 63);
#endif
}

#undef VEC_INLINE

}  // namespace vec
}  // namespace
