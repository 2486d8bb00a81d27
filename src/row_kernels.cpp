// The table's inner loops, compiled once per kernel set (see row_kernels.h
// and kernel_sets.def): KERNELS_NS names the set, and the macros that
// vector_layer.h reads pick its instructions. Nothing here comes from the
// C++ library, so that no inline function compiled for one set can be
// picked by the linker to stand in for another's.
#include "row_kernels.h"

#include "narrow_state.h"
#include "table_state.h"
#include "vector_layer.h"

namespace KERNELS_NS {
namespace {

using table::kStartBits;
using table::logged_from;
using table::ones;
using table::stride;

// Returns the '0' bytes of p[0 .. 64) as bits and, for k < K, counts in
// zero_windows[k][offset ...] which windows of cells p[j ... j + k] hold a
// zero. The body of every row loop's scan, so always inlined: with a row
// loop for each unrolling of the positions, GCC called it out of line in
// the SSE2 set (1.14 times the instructions of wide rows of density 0.5).
template <int K>
__attribute__((always_inline)) inline std::uint64_t scan_word(const char *p, int offset) {
  vec::Mask window = vec::zeros_of(vec::load(p));
  const std::uint64_t zeros = vec::bits_of(window);
  for (int k = 0; k < K; ++k) {
    if (k > 0) window = vec::either(window, vec::zeros_of(vec::load(p + k)));
    vec::count(table::zero_windows[k] + offset, window);
  }
  return zeros;
}

// The bits of a row's last 64-bit word that hold its cells.
constexpr std::uint64_t last_word_cells(int m) {
  return m % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (m % 64)) - 1;
}

// Sets ones[] for the row; with K > 0, also counts in zero_windows which of
// the windows of 1 ... K cells starting at each column hold a zero. Every
// row loop starts with it, so it is always inlined.
template <int K>
__attribute__((always_inline)) inline void scan_cells(const char *cells, int m,
                                                      std::uint64_t *out = ones) {
  const int words = (m + 63) / 64;
  for (int w = 0; w < words; ++w) out[w] = ~scan_word<K>(cells + 64 * w, 64 * w);
  out[words - 1] &= last_word_cells(m);
  out[words] = 0;
}

// Whether the row loops count the direct widths in the bit-sliced planes of
// table::window_planes rather than in byte counters. A byte counter adds
// one row to 16 or 32 windows an operation, after a compare and an or for
// each width; a plane word takes 64 windows, and a group of rows is summed
// in registers first, so that the planes are loaded and stored once a
// group. On wide rows of density 0.5 with four direct widths (AVX2, 5004
// columns, 20 MB) the byte counters were about 38% of the instructions;
// the planes are 15%, their flushes and totals (run_table.cpp) 7%, of 0.9
// times as many. A row taken alone (record) keeps the byte counters: as a
// group of one it paid for the planes' loads and stores itself, and took
// 1.02 to 1.04 of the time on rows whose words are longer than m. AVX-512
// and NEON keep the byte counters: they have not been measured with the
// planes.
#if VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
constexpr bool kSlicedWindows = true;
#else
constexpr bool kSlicedWindows = false;
#endif

// The rows whose windows are summed at once: a count of up to 4 takes three
// bit-sliced words a width, which leaves the registers for the rows' words.
constexpr int kGroupRows = 4;
static_assert(kGroupRows <= 4, "a group's count fits in three bits");
// The bits of a group's rows, as scan_cells sets ones[], and their windows
// of K + 1 cells, as mark_ends takes them (windows_of); unused by the sets
// without the planes.
[[maybe_unused]] alignas(64) std::uint64_t group_ones[kGroupRows][table::kWords + 1];
[[maybe_unused]] alignas(64) std::uint64_t group_windows[kGroupRows][table::kWords + 1];

// Adds to table::window_planes, for k < K, the windows of k + 1 cells that
// are all ones in group_ones[0 ... R). Bit j of a row's window of k + 1
// cells is the and of its bits j ... j + k, each from a shift of the word
// and the one after it, as in mark_ends; windows past the row's cells are
// zero. Sets group_windows[r] for r < R to the rows' windows of K + 1
// cells, which mark_ends would otherwise take again. Each word is one loop
// pass with no dependence on the others, so the compiler vectorises the
// loop.
template <int K, int R>
inline void count_sliced_windows(int words) {
  static_assert(R <= kGroupRows, "the rows are those of one group");
  // The shift of the next word's bits into a window of K + 1 cells. K > 0,
  // but static analysers take this body for K = 0 too, where the shift
  // would be 64.
  constexpr int kFromNext = K > 0 ? 64 - K : 1;
  for (int w = 0; w < words; ++w) {
    std::uint64_t ones1[K] = {};
    std::uint64_t twos[K] = {};
    std::uint64_t fours[K] = {};
    for (int r = 0; r < R; ++r) {
      const std::uint64_t o = group_ones[r][w];
      const std::uint64_t next = group_ones[r][w + 1];
      std::uint64_t window = o;
      for (int k = 0; k < K; ++k) {
        if (k > 0) window &= (o >> k) | (next << (64 - k));
        const std::uint64_t carry = ones1[k] & window;
        ones1[k] ^= window;
        fours[k] |= twos[k] & carry;
        twos[k] ^= carry;
      }
      group_windows[r][w + 1] = window & ((o >> K) | (next << kFromNext));
    }
    // The group's count, (fours, twos, ones1), added into the planes;
    // flushes come before the top plane could carry.
    for (int k = 0; k < K; ++k) {
      std::uint64_t(&planes)[table::kWindowPlanes][table::kWords + 1] = table::window_planes[k];
      std::uint64_t plane = planes[0][w];
      std::uint64_t carry = plane & ones1[k];
      planes[0][w] = plane ^ ones1[k];
      const std::uint64_t added[2] = {twos[k], fours[k]};
      for (int b = 1; b <= 2; ++b) {
        plane = planes[b][w];
        const std::uint64_t sum = added[b - 1] ^ carry;
        carry = (added[b - 1] & carry) | (plane & sum);
        planes[b][w] = plane ^ sum;
      }
      for (int b = 3; b < table::kWindowPlanes; ++b) {
        plane = planes[b][w];
        planes[b][w] = plane ^ carry;
        carry &= plane;
      }
    }
  }
}

// The counter of the run [first, first + d]; d = -1 is an empty run, which
// falls on the spare diagonal before the table. With kLogs, runs on diagonals
// from logged_from on (of more than logged_from cells) are written to the log
// instead, and their increments go to the spare diagonal too: masks, not
// branches, since which runs those are is as random as the input.
template <bool kLogs>
inline int run_counter(int first, int d) {
  if constexpr (kLogs) {
    table::run_log[table::logged] =
        static_cast<std::uint32_t>(d) << kStartBits | static_cast<std::uint32_t>(first);
    table::logged += d >= logged_from ? 1 : 0;
    const int counted = -static_cast<int>(d < logged_from);
    return first + (((d + 1) * stride) & counted);
  } else {
    return (d + 1) * stride + first;
  }
}

template <bool kLogs>
inline void count_run(int first, int d) {
  ++cou[run_counter<kLogs>(first, d)];
}

// Positions along a row, with room for the overrun of flatten.
constexpr int kPositions = kMaxColumns + 2 + 64;
// The bytes of a batch of narrow rows (see strided_batch).
constexpr int kBatchBytes = 1 << 15;
// The most 64-bit words of cells looked at in one pass: a wide row, or a
// batch of narrow rows.
constexpr int kMostWords = table::kWords > kBatchBytes / 64 ? table::kWords : kBatchBytes / 64;

#if KERNELS_AVX512
// The offsets 0 ... 63, from which the positions of a word's set bits are
// compressed.
alignas(64) constexpr std::uint8_t kOffsets[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

// Writes base + the position of each set bit of bits to out, in order, and
// returns how many there are; up to 16 entries past the count are
// overwritten. The offsets are compressed out of a vector of 0 ... 63 and
// widened 16 at a time.
template <int U>
inline int flatten(std::uint64_t bits, int base, std::int32_t *out) {
  alignas(64) std::uint8_t packed[64];
  const int count = __builtin_popcountll(bits);
  _mm512_store_si512(packed, _mm512_maskz_compress_epi8(bits, _mm512_load_si512(kOffsets)));
  const __m512i first = _mm512_set1_epi32(base);
  for (int i = 0; i == 0 || i < count; i += 16) {  // once at least: most words have few
    const __m128i part = _mm_load_si128(reinterpret_cast<const __m128i *>(packed + i));
    _mm512_storeu_si512(out + i, _mm512_add_epi32(first, _mm512_maskz_cvtepu8_epi32(0xFFFF, part)));
  }
  return count;
}
#else
// Writes base + the position of each set bit of bits to out, in order, and
// returns how many there are. The first U are written without branches, so
// that a word costs no mispredicted branch unless it has more than U; up to
// U entries past the count are overwritten. Always inlined: with the inline
// popcount of sets without the instruction, the compiler would otherwise
// call it, once per word (1.5% more instructions, SSE2, narrow rows by zeros).
template <int U>
__attribute__((always_inline)) inline int flatten_bits(std::uint64_t bits, int base,
                                                       std::int32_t *out) {
  const int count = vec::popcount(bits);
  for (int i = 0; i < U; ++i) {
    out[i] = base + vec::trailing_zeros(bits);
    bits &= bits - 1;
  }
  if (count > U) {
    for (int i = U; bits != 0; ++i) {
      out[i] = base + __builtin_ctzll(bits);
      bits &= bits - 1;
    }
  }
  return count;
}

#if VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
// The positions of each byte's set bits, packed from the first byte, and
// how many there are.
struct BytePositions {
  std::uint8_t at[256][8];
  std::uint8_t count[256];
};
constexpr BytePositions byte_positions() {
  BytePositions t{};
  for (int b = 0; b < 256; ++b) {
    int c = 0;
    for (int j = 0; j < 8; ++j) {
      if ((b >> j & 1) != 0) t.at[b][c++] = static_cast<std::uint8_t>(j);
    }
    t.count[b] = static_cast<std::uint8_t>(c);
  }
  return t;
}
alignas(64) constexpr BytePositions kBytePositions = byte_positions();

// flatten_bits, but where 16 are taken without a branch, the positions of
// each byte of the word come from the table instead: 8 entries a byte are
// written whatever its count, so a word costs the same, about 60
// instructions, and no branch whatever it holds, where 16 positions a bit
// at a time cost about 64 in a chain of 16 dependent steps. Up to 8
// entries past the count are overwritten. (bench/interleave 11, against 16
// a bit at a time: SSE2, which has no popcount or BMI instructions, 0.90
// at 64 columns and density 0.8, 0.94 at 1000 columns, 0.97 to 1.02 on
// other dense grids; AVX2 0.99 to 1.02, so there it only spares the branch
// of words with more than 16.)
template <int U>
__attribute__((always_inline)) inline int flatten(std::uint64_t bits, int base, std::int32_t *out) {
  if constexpr (U < 16) {
    return flatten_bits<U>(bits, base, out);
  } else {
#if VECTOR_LAYER_AVX2
    // The end of the positions so far as a pointer, not a count: an int
    // count cost each byte a sign extension and an add more (callgrind,
    // AVX2: 0.944 of the instructions at 5004 columns and density 0.85,
    // 0.948 at 128 and 0.85, 0.967 at 100 and 0.9; timed 0.97 to 1.0).
    // SSE2 took 0.985 to 1.006 of the instructions that way, and 1.0 to
    // 1.02 of the time, and keeps the count.
    std::int32_t *next = out;
    __m256i at = _mm256_set1_epi32(base);
    for (int k = 0; k < 8; ++k) {
      const unsigned b = static_cast<unsigned>(bits >> (8 * k)) & 0xFF;
      const __m256i p = _mm256_cvtepu8_epi32(
          _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kBytePositions.at[b])));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(next), _mm256_add_epi32(p, at));
      next += kBytePositions.count[b];
      at = _mm256_add_epi32(at, _mm256_set1_epi32(8));
    }
    return static_cast<int>(next - out);
#else
    int count = 0;
    __m128i at = _mm_set1_epi32(base);
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) {
      const unsigned b = static_cast<unsigned>(bits >> (8 * k)) & 0xFF;
      const __m128i words = _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kBytePositions.at[b])), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + count),
                       _mm_add_epi32(_mm_unpacklo_epi16(words, zero), at));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + count + 4),
                       _mm_add_epi32(_mm_unpackhi_epi16(words, zero), at));
      count += kBytePositions.count[b];
      at = _mm_add_epi32(at, _mm_set1_epi32(8));
    }
    return count;
#endif
  }
}
#else
template <int U>
__attribute__((always_inline)) inline int flatten(std::uint64_t bits, int base, std::int32_t *out) {
  return flatten_bits<U>(bits, base, out);
}
#endif
#endif

// Marks, for collect_ends_of, the starts and the stops of the runs of more
// than K cells of bits[0 ... words) into marks (bits[] holds one word past
// them); returns whether a stop falls just past the last word. Each run has
// a start, a one after a zero, and a stop, the zero (or the end) after its
// last one; along the bits starts and stops alternate, so the run [a, b] is
// marked at a and b + 1. With K > 0 only the runs longer than K are: bit j
// of windows is set when cells j ... j + K are all ones, so a run that
// starts there is longer than K, and so is one that ends K cells later.
// Every word needs only its neighbours, so each step is a loop over all the
// words that the compiler vectorises (callgrind, rows of 100 cells at
// density 0.5: 34 scalar instructions a word before).
std::uint64_t windows_of[kMostWords + 3];  // windows_of[w + 1] for word w; [0] = 0
std::uint64_t stops_of[kMostWords + 3];    // stops_of[w + 1] for word w; [0] = 0

// given, where not null, holds the windows already, laid out as windows_of.
template <int K>
inline bool mark_ends(const std::uint64_t *__restrict bits, int words,
                      std::uint64_t *__restrict marks, const std::uint64_t *given = nullptr) {
  const std::uint64_t *__restrict windows_at = given != nullptr ? given : windows_of;
  // The shift of the word before's windows into a stop's place; only used
  // with K > 0, and in range for K = 0 too, which static analysers take
  // the discarded branches for.
  constexpr int kFromBefore = K > 0 ? 64 - K : 1;
  stops_of[0] = 0;
  if constexpr (K > 0) {
    if (given == nullptr) {
      windows_of[0] = 0;
      for (int w = 0; w < words; ++w) {
        const std::uint64_t o = bits[w];
        const std::uint64_t next = bits[w + 1];
        std::uint64_t windows = o;
        for (int k = 1; k <= K; ++k) windows &= (o >> k) | (next << (64 - k));
        windows_of[w + 1] = windows;
      }
    }
  }
  for (int w = 0; w < words; ++w) {
    const std::uint64_t o = bits[w];
    std::uint64_t stops = o & ~((o >> 1) | (bits[w + 1] << 63));
    if constexpr (K > 0) stops &= (windows_at[w + 1] << K) | (windows_at[w] >> kFromBefore);
    stops_of[w + 1] = stops;
  }
  // Word 0 has no word before it.
  std::uint64_t starts = bits[0] & ~(bits[0] << 1);
  if constexpr (K > 0) starts &= windows_at[1];
  marks[0] = starts | (stops_of[1] << 1);
  for (int w = 1; w < words; ++w) {
    const std::uint64_t o = bits[w];
    std::uint64_t runs_from = o & ~((o << 1) | (bits[w - 1] >> 63));
    if constexpr (K > 0) runs_from &= windows_at[w + 1];
    marks[w] = runs_from | (stops_of[w + 1] << 1) | (stops_of[w] >> 63);
  }
  return (stops_of[words] >> 63) != 0;
}

// Collects the runs of more than K cells of the m bits from bits[0] on (a
// row, or a whole batch of rows) into bounds and returns how many positions
// it wrote: the run [a, b] is the pair (a, b + 1), found from the marks of
// mark_ends. The first kUnrolled marks of a word are written without a
// branch, as many as the plan found likely (ends_unrolled).
std::uint64_t marks_of[kMostWords + 1];

template <int K, int kUnrolled>
inline int collect_ends_of(const std::uint64_t *bits, int m, std::int32_t *bounds,
                           const std::uint64_t *windows = nullptr) {
  const int words = (m + 63) / 64;
  const bool stop_past = mark_ends<K>(bits, words, marks_of, windows);
  int count = 0;
  for (int w = 0; w < words; ++w) {
    count += flatten<kUnrolled>(marks_of[w], 64 * w, bounds + count);
  }
  bounds[count] = 64 * words;  // the stop of a run that ends the last word
  return count + static_cast<int>(stop_past);
}

// The same for the row in ones[].
template <int K, int kUnrolled>
inline int collect_ends(int m, std::int32_t *bounds) {
  return collect_ends_of<K, kUnrolled>(ones, m, bounds);
}

template <bool kLogs>
inline void apply_ends(const std::int32_t *bounds, int count) {
  for (int i = 0; i < count; i += 2) count_run<kLogs>(bounds[i], bounds[i + 1] - bounds[i] - 1);
}

// Whether p[0 .. m) holds no whitespace byte, that is, whether a word of at
// least m cells starts at p. Cells are seldom bytes as low as whitespace, so
// the whole 64-byte words are looked at for such bytes first. A test of
// every row in the bulk loops, so always inlined.
__attribute__((always_inline)) inline bool whole_word(const char *p, int m) {
  const int words = (m + 63) / 64;
  std::uint64_t found = 0;
  if (vec::may_hold_spaces(p, words - 1)) {
    for (int w = 0; w + 1 < words; ++w) found |= vec::space_bits(p + 64 * w);
  }
  found |= vec::space_bits(p + 64 * (words - 1)) & last_word_cells(m);
  return found == 0;
}

inline bool all_spaces(const char *p, int count) {
  bool spaces = true;
  for (int i = 0; i < count; ++i) spaces = spaces && is_space(p[i]);
  return spaces;
}

// Collects the row's zeros into zeros[0 ...], with a zero before the row at
// zeros[-1] and one after it, and returns how many it wrote: the runs are
// the stretches between consecutive zeros. For rows with few zeros this is
// half the work of finding both ends of every run. The first U zeros of a
// word are taken without a branch. Straight from the cells, as scan_cells
// would set ones[]: with no direct widths a row by zeros has no other use
// for its bits, and each word goes from the compare to its positions with
// no store and load of ones[], only the last one masked to the row. Sets
// whole to whether the row's m cells hold no whitespace, as whole_word
// tells, from the words as they are loaded: a second pass over them was 5%
// of the instructions of wide rows of density 0.9 (AVX2, 5004 columns).
template <int U>
__attribute__((always_inline)) inline int collect_zeros(const char *cells, int m,
                                                        std::int32_t *zeros, bool &whole) {
  const int full = m / 64;
  zeros[-1] = -1;
  int count = 0;
  vec::Low low = vec::no_low();
  for (int w = 0; w < full; ++w) {
    const vec::Bytes bytes = vec::load(cells + 64 * w);
    low = vec::low_of(low, bytes);
    count += flatten<U>(vec::bits_of(vec::zeros_of(bytes)), 64 * w, zeros + count);
  }
  std::uint64_t spaces = 0;
  if (m % 64 != 0) {
    const std::uint64_t inside = last_word_cells(m);
    const vec::Bytes bytes = vec::load(cells + 64 * full);
    spaces = vec::bits_of(vec::spaces_of(bytes)) & inside;
    count += flatten<U>(vec::bits_of(vec::zeros_of(bytes)) & inside, 64 * full, zeros + count);
  }
  zeros[count++] = m;
  // The whole words' lowest byte only says whether they may hold whitespace.
  whole = spaces == 0 && (!vec::may_be_spaces(low) || whole_word(cells, m));
  return count;
}

template <bool kLogs>
inline void apply_zeros(const std::int32_t *zeros, int count) {
  for (int i = 0; i < count; ++i) {
    const int first = zeros[i - 1] + 1;
    count_run<kLogs>(first, zeros[i] - first - 1);
  }
}

// Positions of two rows: a row's runs are applied while the next row is
// scanned, so that the loads of its positions never wait on the stores that
// wrote them.
std::int32_t positions[2][kPositions + 1];

// U is how many positions of a word, its zeros or its runs' marks, are taken
// without a branch: the plan's zeros_unrolled or ends_unrolled. Always
// inlined into its row loops: with one loop for each unrolling, GCC called
// it once a row (SSE2, 256 to 1000 columns at density 0.5, and AVX2 at
// 500: 1.02 to 1.03 times the instructions).
// By zeros, also sets whole as collect_zeros does; otherwise leaves it, and
// the row must have been found whole first: the direct widths' counts of
// its scan cannot be taken back.
template <int K, bool kLogs, bool kZeros, int U>
__attribute__((always_inline)) inline int collect(const char *cells, int m, std::int32_t *at,
                                                  bool &whole) {
  static_assert(!kZeros || K == 0, "rows by zeros have no direct widths");
  if constexpr (kZeros) {
    return collect_zeros<U>(cells, m, at, whole);
  } else {
    scan_cells<K>(cells, m);
    return collect_ends<K, U>(m, at);
  }
}

// Counts the runs of bounds, as apply_ends does, and may overwrite them;
// defined below with the index vectors.
template <bool kLogs>
void count_ends(std::int32_t *bounds, int count);

template <bool kLogs, bool kZeros>
inline void apply(std::int32_t *at, int count) {
  if constexpr (kZeros) {
    apply_zeros<kLogs>(at, count);
  } else {
    count_ends<kLogs>(at, count);
  }
}

template <int K, bool kLogs, bool kZeros, int U>
inline void record_one(const char *cells, int m) {
  bool whole = true;  // as the reader found it
  const int count = collect<K, kLogs, kZeros, U>(cells, m, positions[0] + 1, whole);
  apply<kLogs, kZeros>(positions[0] + 1, count);
}

// Whether positions of set bits come a vector at a time (see row_kernels.h).
#if KERNELS_AVX512
constexpr bool kVectorPositions = true;
#else
constexpr bool kVectorPositions = false;
#endif

// A plan's unrolling of positions (unrolled_positions.h) as a type, for the
// templates that take it.
template <int U>
struct Unrolled {
  static constexpr int kValue = U;
};

// Returns f(Unrolled<unrolled>{}) for unrolled 2, 4 or 8, and 16 where
// kMost allows (a batch's marks and a wide row's words take so many: every
// other caller would compile cases it never runs); always 8 where positions
// come a vector at a time, which takes no branch whatever their number.
template <int kMost = 8, typename F>
inline auto with_unrolled(int unrolled, F f) {
  if constexpr (kVectorPositions) {
    return f(Unrolled<8>{});
  } else {
    switch (unrolled) {
      case 2:
        return f(Unrolled<2>{});
      case 4:
        return f(Unrolled<4>{});
      default:
        if constexpr (kMost >= 16) {
          if (unrolled == 16) return f(Unrolled<16>{});
        }
        return f(Unrolled<8>{});
    }
  }
}

// The plan's direct widths as a type, for the templates that take them.
template <int K>
struct DirectWidths {
  static constexpr int kValue = K;
};

// Returns f(DirectWidths<table::direct>{}).
template <typename F>
inline auto with_direct_widths(F f) {
  static_assert(table::kMaxDirect == 4, "with_direct_widths has a case for every count");
  switch (table::direct) {
    case 0:
      return f(DirectWidths<0>{});
    case 1:
      return f(DirectWidths<1>{});
    case 2:
      return f(DirectWidths<2>{});
    case 3:
      return f(DirectWidths<3>{});
    default:
      return f(DirectWidths<4>{});
  }
}

template <int K>
inline void record_with(const char *cells, int m) {
  // No run of a row is as long as m, so with logged_from == m nothing is logged.
  if constexpr (K == 0) {
    if (table::by_zeros) {
      with_unrolled<16>(table::zeros_unrolled, [&](auto u) {
        constexpr int U = decltype(u)::kValue;
        logged_from < m ? record_one<K, true, true, U>(cells, m)
                        : record_one<K, false, true, U>(cells, m);
      });
      return;
    }
  }
  with_unrolled<16>(table::ends_unrolled, [&](auto u) {
    constexpr int U = decltype(u)::kValue;
    logged_from < m ? record_one<K, true, false, U>(cells, m)
                    : record_one<K, false, false, U>(cells, m);
  });
}

#if KERNELS_AVX512
// Sixteen counter indexes to a vector, for the runs between zeros
// (zero_indexes) and those found from both ends (count_ends,
// count_batch_long_runs): the operations of the AVX2 and SSE2 forms below.
// The masked forms of the shifts and multiplies, all lanes set, stand for
// the plain ones, whose undefined source GCC 12 reports as maybe
// uninitialized.
using Index = __m512i;
constexpr int kIndexLanes = 16;
inline Index load_indexes(const std::int32_t *p) {
  return _mm512_loadu_si512(p);
}
inline void store_indexes(std::int32_t *p, Index v) {
  _mm512_storeu_si512(p, v);
}
inline Index splat_index(int v) {
  return _mm512_set1_epi32(v);
}
inline Index add_indexes(Index a, Index b) {
  return _mm512_add_epi32(a, b);
}
inline Index sub_indexes(Index a, Index b) {
  return _mm512_sub_epi32(a, b);
}
inline Index small_product(Index a, Index b) {
  return _mm512_maskz_madd_epi16(0xFFFF, a, b);
}
inline Index shift_to_length(Index d) {
  return _mm512_maskz_slli_epi32(0xFFFF, d, kStartBits);
}
inline int greater_lanes(Index a, Index b) {
  return _mm512_cmpgt_epi32_mask(a, b);
}
inline Index quotients(Index x, Index inverse) {
  const __m512i even = _mm512_maskz_srli_epi64(0xFF, _mm512_maskz_mul_epu32(0xFF, x, inverse), 32);
  const __m512i odd = _mm512_maskz_mul_epu32(0xFF, _mm512_maskz_srli_epi64(0xFF, x, 32), inverse);
  return _mm512_mask_blend_epi32(0xAAAA, even, odd);
}
// Compressed in a register and stored whole, over as many as 15 entries past
// the chosen ones (table::kLogSlack): the compress straight to memory is
// slow on AMD's Zen 4 (an EPYC of family 25 here). With it, the zero
// indexes of wide rows of density 0.9, about two vectors in five of which
// log a long run, took 0.93 to 1.05 of the time of the code before them;
// with this form, 0.83 to 0.94.
inline int store_lanes(std::uint32_t *out, Index v, int bits) {
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(static_cast<__mmask16>(bits), v));
  return __builtin_popcount(static_cast<unsigned>(bits));
}
inline Index blend_lanes(Index v, Index w, int bits) {
  return _mm512_mask_blend_epi32(static_cast<__mmask16>(bits), v, w);
}
struct Pairs {
  Index first;
  Index second;
};
inline Pairs split_pairs(const std::int32_t *p) {
  const __m512i low = load_indexes(p);
  const __m512i high = load_indexes(p + kIndexLanes);
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  return {_mm512_permutex2var_epi32(low, even, high),
          _mm512_permutex2var_epi32(low, _mm512_add_epi32(even, _mm512_set1_epi32(1)), high)};
}

#elif VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
#if VECTOR_LAYER_AVX2
using Index = __m256i;
constexpr int kIndexLanes = 8;
inline Index load_indexes(const std::int32_t *p) {
  return _mm256_loadu_si256(reinterpret_cast<const Index *>(p));
}
inline void store_indexes(std::int32_t *p, Index v) {
  _mm256_storeu_si256(reinterpret_cast<Index *>(p), v);
}
inline Index splat_index(int v) {
  return _mm256_set1_epi32(v);
}
inline Index add_indexes(Index a, Index b) {
  return _mm256_add_epi32(a, b);
}
inline Index sub_indexes(Index a, Index b) {
  return _mm256_sub_epi32(a, b);
}
// a * b for a and b in [0, 2^15): the high halves are zero, so the 16-bit
// multiply-add is the exact product.
inline Index small_product(Index a, Index b) {
  return _mm256_madd_epi16(a, b);
}
inline Index shift_to_length(Index d) {
  return _mm256_slli_epi32(d, kStartBits);
}
inline int greater_lanes(Index a, Index b) {
  return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(a, b)));
}
// v, with 0 in the lanes where a equals b.
inline Index zero_where_equal(Index a, Index b, Index v) {
  return _mm256_andnot_si256(_mm256_cmpeq_epi32(a, b), v);
}
// The pairs p[0 ... 2 * kIndexLanes) as the vector of their first values
// and that of their second ones, in order.
struct Pairs {
  Index first;
  Index second;
};
inline Pairs split_pairs(const std::int32_t *p) {
  const __m256 low = _mm256_castsi256_ps(load_indexes(p));
  const __m256 high = _mm256_castsi256_ps(load_indexes(p + kIndexLanes));
  // Within each half the pairs of low, then those of high; the halves'
  // middle quarters then change places.
  return {_mm256_permute4x64_epi64(
              _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))),
              _MM_SHUFFLE(3, 1, 2, 0)),
          _mm256_permute4x64_epi64(
              _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))),
              _MM_SHUFFLE(3, 1, 2, 0))};
}
// x / s in each lane, as (x * inverse) >> 32 for inverse = inverse_of(s):
// the products of the even lanes and of the odd ones, each lane's quotient
// the high half of its own.
inline Index quotients(Index x, Index inverse) {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, inverse), 32);
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), inverse);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

// kPackedLanes[bits]: the lanes set in bits, in order, as 4-bit lane numbers
// from the low nibble on.
constexpr std::uint32_t packed_lanes(unsigned bits) {
  std::uint32_t packed = 0;
  int at = 0;
  for (unsigned lane = 0; lane < 8; ++lane) {
    if ((bits >> lane & 1u) != 0) packed |= lane << (4 * at++);
  }
  return packed;
}
struct PackedLanes {
  std::uint32_t of[256];
};
constexpr PackedLanes make_packed_lanes() {
  PackedLanes t{};
  for (unsigned bits = 0; bits < 256; ++bits) t.of[bits] = packed_lanes(bits);
  return t;
}
constexpr PackedLanes kPackedLanes = make_packed_lanes();

// Writes the lanes of v set in bits to out, in order, and returns how many;
// all eight lanes of out are written.
inline int store_lanes(std::uint32_t *out, Index v, int bits) {
  const __m256i lanes =
      _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(kPackedLanes.of[bits])),
                                         _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)),
                       _mm256_set1_epi32(7));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_permutevar8x32_epi32(v, lanes));
  return __builtin_popcount(static_cast<unsigned>(bits));
}
// v with the lanes set in bits taken from w.
inline Index blend_lanes(Index v, Index w, int bits) {
  const __m256i lanes = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const __m256i chosen =
      _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(bits), lanes), lanes);
  return _mm256_blendv_epi8(v, w, chosen);
}
#else
using Index = __m128i;
constexpr int kIndexLanes = 4;
inline Index load_indexes(const std::int32_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const Index *>(p));
}
inline void store_indexes(std::int32_t *p, Index v) {
  _mm_storeu_si128(reinterpret_cast<Index *>(p), v);
}
inline Index splat_index(int v) {
  return _mm_set1_epi32(v);
}
inline Index add_indexes(Index a, Index b) {
  return _mm_add_epi32(a, b);
}
inline Index sub_indexes(Index a, Index b) {
  return _mm_sub_epi32(a, b);
}
inline Index small_product(Index a, Index b) {
  return _mm_madd_epi16(a, b);
}
inline Index shift_to_length(Index d) {
  return _mm_slli_epi32(d, kStartBits);
}
inline int greater_lanes(Index a, Index b) {
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(a, b)));
}
inline Index zero_where_equal(Index a, Index b, Index v) {
  return _mm_andnot_si128(_mm_cmpeq_epi32(a, b), v);
}
struct Pairs {
  Index first;
  Index second;
};
inline Pairs split_pairs(const std::int32_t *p) {
  const __m128 low = _mm_castsi128_ps(load_indexes(p));
  const __m128 high = _mm_castsi128_ps(load_indexes(p + kIndexLanes));
  return {_mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))),
          _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)))};
}
inline Index quotients(Index x, Index inverse) {
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(x, inverse), 32);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(x, 32), inverse);
  return _mm_or_si128(even, _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
}
// SSE2 has no variable shuffle: the lanes go out one by one, which is rare
// enough, since few runs are logged; too slow to take every vector (wide rows
// of density 0.9: 1.07 to 1.12 of the time).
inline int store_lanes(std::uint32_t *out, Index v, int bits) {
  alignas(16) std::uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i *>(lanes), v);
  int count = 0;
  for (int lane = 0; lane < 4; ++lane) {
    out[count] = lanes[lane];
    count += bits >> lane & 1;
  }
  return count;
}
inline Index blend_lanes(Index v, Index w, int bits) {
  const __m128i lanes = _mm_setr_epi32(1, 2, 4, 8);
  const __m128i chosen = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), lanes), lanes);
  return _mm_or_si128(_mm_and_si128(chosen, w), _mm_andnot_si128(chosen, v));
}
#endif
#endif

// The lanes of a vector of counter indexes that logs its long runs with one
// shuffle, as store_lanes does with AVX-512 and AVX2 (see row_kernels.h).
#if KERNELS_AVX512 || VECTOR_LAYER_AVX2
constexpr int kShuffledLogLanes = kIndexLanes;
#else
constexpr int kShuffledLogLanes = 0;
#endif

#if KERNELS_AVX512 || VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
// The counter indexes of a vector of runs, each of `length` (d + 1) cells
// from `first`, of which the first `lanes` are real. With kLogs, the real
// runs on diagonals from logged_from on are logged, and their increments
// pointed at the spare diagonal; the other lanes hold junk, which is never
// logged. strides and shorter are stride and logged_from - 1 in every lane.
template <bool kLogs>
inline Index run_indexes(Index first, Index length, int lanes, Index strides, Index shorter) {
  Index index = add_indexes(small_product(length, strides), first);
  if constexpr (kLogs) {
    const Index d = sub_indexes(length, splat_index(1));
    const int valid = lanes >= kIndexLanes ? (1 << kIndexLanes) - 1 : (1 << lanes) - 1;
    const int long_runs = greater_lanes(d, shorter) & valid;
    // Where the plan found many vectors with a long run, whether this one
    // has any is as random as the input: the log takes every vector, most
    // of the lanes it stores past its end.
    if ((kShuffledLogLanes > 0 && table::log_untested) || long_runs != 0) {
      // (d << kStartBits) | first: the logged d are positive, and first < 2^kStartBits.
      const Index entries = add_indexes(shift_to_length(d), first);
      table::logged += store_lanes(table::run_log + table::logged, entries, long_runs);
      index = blend_lanes(index, first, long_runs);
    }
  }
  return index;
}
static_assert(kIndexLanes <= table::kLogSlack, "a vector's store of its long runs fits");

// Whether the row's zeros that zero_indexes takes are followed by a vector
// of copies of the last one, the row's end (pad_zeros): every lane past the
// row's runs then holds a run of -1 cells, which is never logged, and no
// vector needs the mask of its real lanes. The mask was 6% of the
// instructions of wide rows of density 0.85 (callgrind, AVX2, 5004
// columns). AVX-512 keeps the mask: it has not been measured without it.
#if KERNELS_AVX512
constexpr bool kPaddedZeros = false;
#else
constexpr bool kPaddedZeros = true;
#endif

[[maybe_unused]] inline void pad_zeros(std::int32_t *past, int end) {
  store_indexes(past, splat_index(end));
}

// The runs between the count consecutive zeros from zeros[0] on (and the
// one at zeros[-1]), as collect_zeros leaves them, as counter indexes, a
// vector at a time. Each run starts after the zero before it, and its
// counter is (d + 1) * stride + first; a long run is logged and its index
// pointed at the spare diagonal (run_indexes). The lanes past the row's
// zeros hold junk, which the count leaves out, and are never logged: with
// kPaddedZeros, zeros[count ...] must be padded. With
// AVX-512 the indexes were once taken straight from the positions
// compressed into registers, the run before each a lane rotation away;
// through the positions, as here, takes 0.83 to 0.94 of the time on wide
// rows of density 0.9 to 0.99 (with the compress of store_lanes).
template <bool kLogs>
inline void zero_indexes(const std::int32_t *zeros, int count, std::int32_t *out) {
  const Index one = splat_index(1);
  const Index strides = splat_index(stride);
  const Index shorter = splat_index(logged_from - 1);
  for (int i = 0; i < count; i += kIndexLanes) {
    const Index at = load_indexes(zeros + i);
    const Index first = add_indexes(load_indexes(zeros + i - 1), one);
    const Index length = sub_indexes(at, first);  // d + 1; 0 for an empty run
    const int lanes = kPaddedZeros ? kIndexLanes : count - i;
    store_indexes(out + i, run_indexes<kLogs>(first, length, lanes, strides, shorter));
  }
}
#else
constexpr bool kPaddedZeros = false;
[[maybe_unused]] inline void pad_zeros(std::int32_t * /*past*/, int /*end*/) {}

// The runs between consecutive zeros as counter indexes, from the zeros'
// positions (see the vector form above). The first 16 are computed without
// a loop branch; past the row's zeros they are junk, which the count leaves
// out.
template <bool kLogs>
inline void zero_indexes(const std::int32_t *zeros, int count, std::int32_t *out) {
  // Logging has side effects, so only the row's own runs may be looked at.
  const int unrolled = kLogs ? 0 : 16;
  for (int i = 0; i < unrolled; ++i) {
    out[i] = run_counter<kLogs>(zeros[i - 1] + 1, zeros[i] - zeros[i - 1] - 2);
  }
  for (int i = unrolled; i < count; ++i) {
    out[i] = run_counter<kLogs>(zeros[i - 1] + 1, zeros[i] - zeros[i - 1] - 2);
  }
}
#endif

// Counter indexes of many rows, applied in one loop: a loop per row would
// mispredict its exit on every row, which on rows of a few hundred cells
// costs more than the increments themselves. Which rows are batched is the
// plan's choice (table::batched, see run_table.cpp).
constexpr int kBatch = 1 << 13;
std::int32_t batch[kBatch + kPositions];

// Adds one to counters at each of the count indexes from at on; four to a
// loop pass, which spares a compare and a branch on three increments in four.
template <typename Counter>
inline void count_indexes(Counter *counters, const std::int32_t *at, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    ++counters[at[i]];
    ++counters[at[i + 1]];
    ++counters[at[i + 2]];
    ++counters[at[i + 3]];
  }
  for (; i < count; ++i) ++counters[at[i]];
}

#if KERNELS_AVX512 || VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
// The runs' counter indexes a vector at a time, as zero_indexes
// takes them, written over the first half of bounds, then the increments:
// one by one, with the log's test of every run, they were a third of the
// instructions of wide rows of varying density (AVX2). A vector's writes
// stay behind its reads. Lanes past the runs hold junk, which the count
// leaves out, and are never logged.
template <bool kLogs>
void count_ends(std::int32_t *bounds, int count) {
  const int runs = count / 2;
  // A vector's set-up costs more than a few runs one by one (rows of one
  // long run: 1.03 of the instructions).
  if (runs < kIndexLanes) {
    apply_ends<kLogs>(bounds, count);
    return;
  }
  const Index strides = splat_index(stride);
  const Index shorter = splat_index(logged_from - 1);
  for (int i = 0; i < runs; i += kIndexLanes) {
    const Pairs run = split_pairs(bounds + 2 * i);
    // The zero, or the row's end, after the run, less its first cell.
    const Index length = sub_indexes(run.second, run.first);
    store_indexes(bounds + i, run_indexes<kLogs>(run.first, length, runs - i, strides, shorter));
  }
  count_indexes(cou, bounds, runs);
}
#else
template <bool kLogs>
void count_ends(std::int32_t *bounds, int count) {
  apply_ends<kLogs>(bounds, count);
}
#endif

template <int K, bool kLogs, int U>
inline std::int64_t batched_rows_loop(const char *p, const char *end, int m, int gap,
                                      std::int64_t max_rows) {
  const long step = m + gap;
  std::int64_t rows = 0;
  int batched = 0;
  std::int32_t *zeros = positions[0] + 1;
  while (rows < max_rows && end - p >= step && all_spaces(p + m, gap)) {
    // Rows that log nothing never fill the log. Its test, a call on its
    // path, cost such rows their vector constants, set up again on every
    // row: 6% of the instructions at 128 columns (callgrind, AVX2).
    if (kLogs && table::logged > table::kLogCapacity - (m + 2)) table::empty_log();
    if (batched > kBatch - (m + 2)) {
      count_indexes(cou, batch, batched);
      batched = 0;
    }
    bool whole = false;
    const int count = collect_zeros<U>(p, m, zeros, whole);
    if (!whole) break;
    if constexpr (kPaddedZeros) pad_zeros(zeros + count, m);
    zero_indexes<kLogs>(zeros, count, batch + batched);
    batched += count;
    p += step;
    ++rows;
  }
  count_indexes(cou, batch, batched);
  return rows;
}

// rows_loop for rows with direct widths in bit-sliced planes: the rows a
// group at a time, their windows counted together, then each row's longer
// runs. A row's word is `word` bytes, its first m its cells.
template <int K, bool kLogs, int U>
inline std::int64_t grouped_rows_loop(const char *p, const char *end, int m, int word, int gap,
                                      std::int64_t max_rows) {
  const long step = word + gap;
  const int words = (m + 63) / 64;
  std::int32_t *const at = positions[0] + 1;
  std::int64_t rows = 0;
  while (rows < max_rows) {
    int group = 0;
    for (; group < kGroupRows && rows + group < max_rows && end - p >= step &&
           whole_word(p, word) && all_spaces(p + word, gap);
         ++group, p += step) {
      scan_cells<0>(p, m, group_ones[group]);
    }
    if (group == 0) break;
    // A group cut short by the end of the call: its missing rows have no windows.
    for (int r = group; r < kGroupRows; ++r) {
      for (int w = 0; w <= words; ++w) group_ones[r][w] = 0;
    }
    count_sliced_windows<K, kGroupRows>(words);
    for (int r = 0; r < group; ++r) {
      if (kLogs && table::logged > table::kLogCapacity - (m + 2)) table::empty_log();
      apply<kLogs, false>(at, collect_ends_of<K, U>(group_ones[r], m, at, group_windows[r]));
    }
    rows += group;
    if (group < kGroupRows) break;
  }
  return rows;
}

template <int K, bool kLogs, bool kZeros, int U>
inline std::int64_t rows_loop(const char *p, const char *end, int m, int gap,
                              std::int64_t max_rows) {
  if constexpr (kZeros) {
    if (table::batched) return batched_rows_loop<K, kLogs, U>(p, end, m, gap, max_rows);
  }
  if constexpr (kSlicedWindows && K > 0) {
    return grouped_rows_loop<K, kLogs, U>(p, end, m, m, gap, max_rows);
  }
  const long step = m + gap;
  std::int64_t rows = 0;
  int pending = -1;  // positions of the last row, not yet applied
  // Rows by zeros are found whole by their scan.
  while (rows < max_rows && end - p >= step && (kZeros || whole_word(p, m)) &&
         all_spaces(p + m, gap)) {
    // Two rows' runs may be in flight before the log is looked at again.
    if (kLogs && table::logged > table::kLogCapacity - 2 * (m + 2)) table::empty_log();
    std::int32_t *at = positions[rows & 1] + 1;
    bool whole = true;
    const int count = collect<K, kLogs, kZeros, U>(p, m, at, whole);
    if (!whole) break;
    if (pending >= 0) apply<kLogs, kZeros>(positions[(rows - 1) & 1] + 1, pending);
    pending = count;
    p += step;
    ++rows;
  }
  if (pending >= 0) apply<kLogs, kZeros>(positions[(rows - 1) & 1] + 1, pending);
  return rows;
}

template <int K>
inline std::int64_t record_rows_with(const char *p, const char *end, int m, int gap,
                                     std::int64_t max_rows) {
  if constexpr (K == 0) {
    if (table::by_zeros) {
      return with_unrolled<16>(table::zeros_unrolled, [&](auto u) {
        constexpr int U = decltype(u)::kValue;
        return logged_from < m ? rows_loop<K, true, true, U>(p, end, m, gap, max_rows)
                               : rows_loop<K, false, true, U>(p, end, m, gap, max_rows);
      });
    }
  }
  return with_unrolled<16>(table::ends_unrolled, [&](auto u) {
    constexpr int U = decltype(u)::kValue;
    return logged_from < m ? rows_loop<K, true, false, U>(p, end, m, gap, max_rows)
                           : rows_loop<K, false, false, U>(p, end, m, gap, max_rows);
  });
}

// Narrow rows at a fixed stride (narrow_state.h). A call takes the rows in
// batches of up to kBatchBytes (defined with the positions above), each
// checked whole before any of it counts.

// ceil(2^32 / s): for x < 2^32 / s, (x * inverse_of(s)) >> 32 is x / s.
inline std::uint64_t inverse_of(int s) {
  return ((std::uint64_t{1} << 32) + static_cast<unsigned>(s) - 1) / static_cast<unsigned>(s);
}

static_assert(std::uint64_t{kBatchBytes} * narrow::kMaxStride < (std::uint64_t{1} << 32),
              "a batch's positions divide exactly by a multiply");
// x / s for 0 <= x <= kBatchBytes, with inverse = inverse_of(s): a layout
// that holds for a few rows only (separators that change every few rows)
// divided by its stride four times a batch, about 2% of the samples of such
// rows of 100 cells (perf, AVX2).
inline int rows_in(long x, std::uint64_t inverse) {
  return static_cast<int>((static_cast<std::uint64_t>(x) * inverse) >> 32);
}

// The '0' bytes of the batch, bit i of word t for byte 64 t + i, and the
// whitespace that a batch of the current layout holds within a period.
std::uint64_t batch_zeros[kBatchBytes / 64 + 2];
std::uint64_t batch_ones[kBatchBytes / 64 + 2];  // cells that are ones
// For runs by zeros: the zero cells and the byte past each row's cells.
std::uint64_t batch_marks[kBatchBytes / 64 + 2];
// The whitespace and the cells of a period in one layout. Separators that
// change every few rows switch between a few layouts, so the last ones are
// kept. Zero, as static storage starts, is a free slot (word 0). No member
// has an initializer: with them the compiler wrote the slots' first words
// at startup, in every kernel set, and took 16 page faults a run (about 2.5
// us each on the Zen 3 machine, for a 12 KiB slot's first page).
struct PeriodMasks {
  int word;  // 0 while the slot is free
  int gap;
  int m;
  std::uint64_t inverse;  // inverse_of(word + gap)
  std::uint64_t spaces[narrow::kMaxPeriod / 64];
  std::uint64_t cells[narrow::kMaxPeriod / 64];
  std::uint64_t ends[narrow::kMaxPeriod / 64];  // the byte just past each row's m cells
};
constexpr int kLayoutsKept = 4;
PeriodMasks layouts[kLayoutsKept];
int next_layout = 0;  // the slot a new layout takes

// Bits [from, from + count) of bits set.
inline void set_bits(std::uint64_t *bits, int from, int count) {
  for (int at = from; at < from + count;) {
    const int in_word = 64 - at % 64 < from + count - at ? 64 - at % 64 : from + count - at;
    const std::uint64_t run = in_word == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << in_word) - 1;
    bits[at / 64] |= run << (at % 64);
    at += in_word;
  }
}

// The masks of a layout that none of the kept ones is, in the slot taken
// longest ago. Rare, so out of line: the lookup below is on every batch.
__attribute__((noinline)) const PeriodMasks &new_period_masks(int w, int gap, int m, int s,
                                                              int period) {
  PeriodMasks &fresh = layouts[next_layout];
  next_layout = (next_layout + 1) % kLayoutsKept;
  const auto words = static_cast<std::size_t>(period / 64);
  __builtin_memset(fresh.spaces, 0, sizeof(std::uint64_t) * words);
  __builtin_memset(fresh.cells, 0, sizeof(std::uint64_t) * words);
  __builtin_memset(fresh.ends, 0, sizeof(std::uint64_t) * words);
  for (int row = 0; row < period; row += s) {
    set_bits(fresh.spaces, row + w, gap);
    set_bits(fresh.cells, row, m);
    set_bits(fresh.ends, row + m, 1);
  }
  fresh.word = w;
  fresh.gap = gap;
  fresh.m = m;
  fresh.inverse = inverse_of(s);
  return fresh;
}

inline const PeriodMasks &period_masks(int w, int gap, int m, int s, int period) {
  for (const PeriodMasks &kept : layouts) {
    if (kept.word == w && kept.gap == gap && kept.m == m) return kept;
  }
  return new_period_masks(w, gap, m, s, period);
}

// 64 bits of bits[] from bit x on.
inline std::uint64_t bits_at(const std::uint64_t *bits, int x) {
  const int word = x >> 6;
  const int shift = x & 63;
  const std::uint64_t low = bits[word] >> shift;
  return shift == 0 ? low : low | bits[word + 1] << (64 - shift);
}

// At least the kFewBits bits of bits[] from bit x on, as the low bits, and
// junk above them: one unaligned load from the byte that holds bit x, where
// bits_at takes two and a select. Rows of at most kFewBits cells, and the
// last words of rows that hold no more, need no more (callgrind, patterns
// of m10-rand0.9-mix: 49 instructions a row became 37). The load stays
// inside the arrays, which hold a word past their bits.
constexpr int kFewBits = 57;
inline std::uint64_t few_bits_at(const std::uint64_t *bits, int x) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::uint64_t v;
  __builtin_memcpy(&v, reinterpret_cast<const unsigned char *>(bits) + (x >> 3), sizeof v);
  return v >> (x & 7);
#else
  return bits_at(bits, x);
#endif
}
static_assert(narrow::kPatternsUpTo <= kFewBits, "a pattern's cells are few bits");

// The tallies of one pass of the tallies' loop: G tallies' bytes of a word
// (see vector_layer.h) for each of K windows, as many as keep them all in
// registers. At most 12 of the 16 vector registers: whole words' tallies
// spilled to the stack on every word with SSE2 and 4 windows, or AVX2 and
// 8; a bound of 8 cost three windows with SSE2 1.06 of the instructions,
// since a group's loop steps and additions come more often.
template <int K>
constexpr int tally_group() {
  int g = 64 / vec::kTallyBytes;
  while (g > 1 && K * g > 12) g /= 2;
  return g;
}

// Tallies at offsets q ... q + G * vec::kTallyBytes - 1 of the period, for
// the widths 1 ... K, the rows whose cells from there on hold a zero. The
// body of the tallies' loop, so always inlined.
template <int K, int G>
__attribute__((always_inline)) inline void tally_windows(vec::Tally (&tallies)[K][G],
                                                         const char *p) {
  for (int g = 0; g < G; ++g) {
    const char *at = p + g * vec::kTallyBytes;
    vec::TallyMask window = vec::tally_zeros(at);
    for (int k = 0; k < K; ++k) {
      if (k > 0) window = vec::tally_either(window, vec::tally_zeros(at + k));
      tallies[k][g] = vec::tally(tallies[k][g], window);
    }
  }
}

// The batch's 64 bytes from 64 * t on: in place, or, for its last bytes,
// copied into tail and followed by zeros, which hold no window (the windows
// of the rows' cells end inside their rows).
inline const char *batch_word(const char *p, int bytes, int t, char (&tail)[64 + kRowSlack]) {
  if (bytes - 64 * t >= 64) return p + 64 * t;
  const auto rest = static_cast<std::size_t>(bytes - 64 * t);
  __builtin_memcpy(tail, p + 64 * t, rest);
  __builtin_memset(tail + rest, '0', sizeof tail - rest);
  return tail;
}

// The same for the words first ... last - 1 of a batch that lies within one
// period, each at its own offset: counted straight into the counters. Kept
// out of line, so that the tallies' loop keeps its registers (inlined, it
// cost that loop 4% more instructions with SSE2 and 4 windows).
template <int K>
__attribute__((noinline)) void count_short_batch_windows(narrow::WindowCounters &c, const char *p,
                                                         int bytes, int first, int last) {
  alignas(64) char tail[64 + kRowSlack];
  for (int t = first; t < last; ++t) {
    const char *word = batch_word(p, bytes, t, tail);
    vec::Mask window = vec::zeros_of(vec::load(word));
    for (int k = 0; k < K; ++k) {
      if (k > 0) window = vec::either(window, vec::zeros_of(vec::load(word + k)));
      vec::count_unset(c.bytes[k] + 64 * (t - first), window);
    }
  }
}

// Counts the windows of the batch's rows that are all ones. The words at one
// offset of the period are taken one after another, their tallies held in
// registers, and added to the counters once: a counter in memory costs a
// load and a store for every word. A batch within one period meets each
// offset once, and its words are counted straight into the counters:
// separators that change every few rows make most batches that short, and
// the tallies' set-up and addition took three times the instructions of the
// windows themselves (callgrind, 33 columns, density 0.5). Out of line, a
// call for all the rows taken: left to the compiler, some widths were
// inlined in the kernel that takes the rows, and rows of 8 cells took 1.06
// times the instructions with SSE2.
template <int K>
__attribute__((noinline)) void count_batch_windows(narrow::WindowCounters &c, const char *p,
                                                   int bytes, int period, int m) {
  const int words = (bytes + 63) / 64;
  const int per_period = period / 64;
  for (int first = 0; first < words;) {  // first begins a period
    // Each counter takes at most one increment per period begun.
    if (c.periods == narrow::kPeriodsPerFold) narrow::fold_windows(c, m);
    const int room = narrow::kPeriodsPerFold - c.periods;
    const int left = (words - first + per_period - 1) / per_period;
    const int periods = left < room ? left : room;
    const int last = words < first + periods * per_period ? words : first + periods * per_period;
    if (last - first <= per_period) {
      count_short_batch_windows<K>(c, p, bytes, first, last);
    } else {
      // A word's tallies are taken a group at a time (see tally_group),
      // each group over every period. Only the batch's last word may hold
      // fewer than 64 of its bytes; the words before it take no test of
      // their own (it was 6 of a word's 40 instructions, AVX2, 4 windows).
      constexpr int G = tally_group<K>();
      constexpr int kGroupBytes = G * vec::kTallyBytes;
      const int whole = last < bytes / 64 ? last : bytes / 64;
      for (int e = 0; e < per_period && first + e < last; ++e) {
        for (int part = 0; part < 64; part += kGroupBytes) {
          vec::Tally tallies[K][G];
          for (auto &window : tallies) {
            for (vec::Tally &t : window) t = vec::no_tally();
          }
          int t = first + e;
          for (; t < whole; t += per_period) tally_windows<K, G>(tallies, p + 64 * t + part);
          if (t < last) {
            // batch_word's copy, apart from the loop: with the copy's buffer
            // in it the tallies lost registers (callgrind, m = 8, SSE2: 7%
            // more instructions).
            alignas(64) char tail[64 + kRowSlack];
            tally_windows<K, G>(tallies, batch_word(p, bytes, t, tail) + part);
            t += per_period;
          }
          const int seen = (t - (first + e)) / per_period;
          for (int k = 0; k < K; ++k) {
            for (int g = 0; g < G; ++g) {
              vec::add_unset(c.bytes[k] + 64 * e + part + g * vec::kTallyBytes, tallies[k][g],
                             seen);
            }
          }
        }
      }
    }
    const int reached = 64 * (last - first < per_period ? last - first : per_period);
    if (reached > c.touched_bytes) c.touched_bytes = reached;
    c.periods += periods;
    first = last;
  }
}

inline void count_windows_of(narrow::WindowCounters &c, const char *p, int bytes, int period,
                             int m) {
  switch (narrow::windows) {
    case 1:
      return count_batch_windows<1>(c, p, bytes, period, m);
    case 2:
      return count_batch_windows<2>(c, p, bytes, period, m);
    case 3:
      return count_batch_windows<3>(c, p, bytes, period, m);
    case 4:
      return count_batch_windows<4>(c, p, bytes, period, m);
    case 5:
      return count_batch_windows<5>(c, p, bytes, period, m);
    case 6:
      return count_batch_windows<6>(c, p, bytes, period, m);
    case 7:
      return count_batch_windows<7>(c, p, bytes, period, m);
    default:
      return count_batch_windows<8>(c, p, bytes, period, m);
  }
}
static_assert(narrow::kMaxWindows == 8, "count_windows_of has a case for every width");

// The runs of more than K cells of a whole batch at once, from its ones: its
// cells that are ones, with separators and the bytes of a word past its m
// cells as zeros, so that no run crosses from one row into the next. A run's
// row is its start over s, taken by a multiply, exact for starts below
// 2^32 / s.
constexpr int kBatchBounds = kBatchBytes + kPositions;  // a run, then a zero
std::int32_t batch_bounds[kBatchBounds];

// The column of position x of a batch at stride s: x less its row's start,
// the row by a multiply with inverse = inverse_of(s). The AVX2 and SSE2
// sets take columns a vector at a time instead (columns_at).
[[maybe_unused]] inline std::int32_t column_at(std::int32_t x, std::uint64_t inverse, int s) {
  return x - rows_in(x, inverse) * s;
}
#if KERNELS_AVX512 || VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
// The same in every lane; inverses holds inverse_of(s), as 32 bits, and
// strides s.
inline Index columns_at(Index x, Index inverses, Index strides) {
  return sub_indexes(x, small_product(quotients(x, inverses), strides));
}
inline Index splat_inverse(std::uint64_t inverse) {
  return splat_index(static_cast<int>(static_cast<std::uint32_t>(inverse)));
}
#endif

template <int K, int U>
inline void count_batch_long_runs(int bytes, int s, std::uint64_t inverse) {
  const int count = collect_ends_of<K, U>(batch_ones, bytes, batch_bounds);
  std::int32_t *const counts = narrow::run_count;
#if KERNELS_AVX512 || VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
  // Each run's counter a vector at a time, written over the first half of
  // the bounds as in count_ends, then the increments alone: one by one, a
  // run's row, column and counter were 8 instructions (callgrind, 100
  // columns, density 0.5, AVX2).
  const int runs = count / 2;
  const Index inverses = splat_inverse(inverse);
  const Index strides = splat_index(s);
  const Index one = splat_index(1);
  const Index row_length = splat_index(narrow::count_row);
  for (int i = 0; i < runs; i += kIndexLanes) {
    const Pairs run = split_pairs(batch_bounds + 2 * i);
    const Index column = columns_at(run.first, inverses, strides);
    const Index d = sub_indexes(sub_indexes(run.second, run.first), one);
    store_indexes(batch_bounds + i, add_indexes(small_product(d, row_length), column));
  }
  count_indexes(counts, batch_bounds, runs);
#else
  for (int i = 0; i < count; i += 2) {
    const std::int32_t first = batch_bounds[i];
    ++counts[(batch_bounds[i + 1] - first - 1) * narrow::count_row + column_at(first, inverse, s)];
  }
#endif
}

// Counts in gap_count the runs that end at the zero columns columns[0 ...
// count), a row's end taken as a zero at column m: each run starts just past
// the zero before it, or at column 0 after a row's end, as after
// columns[-1], which is m. Overwrites the columns. Always inlined into its
// two callers (as a call: 1 to 3.5% more instructions on narrow rows by
// zeros, AVX2).
__attribute__((always_inline)) inline void count_gaps(std::int32_t *columns, int count, int m) {
  std::uint32_t *const counts = narrow::gap_count;
#if VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
  // Each run's counter, first * count_row + zero, a vector at a time and
  // in place, from the last vector down so that no vector overwrites the
  // columns before it that are still to be read (lanes past count hold
  // junk); then the increments alone.
  const Index ends = splat_index(m);
  const Index one = splat_index(1);
  const Index row_length = splat_index(narrow::count_row);
  for (int i = (count - 1) / kIndexLanes * kIndexLanes; i >= 0; i -= kIndexLanes) {
    const Index before = load_indexes(columns + i - 1);
    const Index first = zero_where_equal(before, ends, add_indexes(before, one));
    store_indexes(columns + i,
                  add_indexes(small_product(first, row_length), load_indexes(columns + i)));
  }
  count_indexes(counts, columns, count);
#else
  std::int32_t first = 0;  // just past the previous zero of the row
  for (int i = 0; i < count; ++i) {
    const std::int32_t zero = columns[i];
    ++counts[first * narrow::count_row + zero];
    first = zero == m ? 0 : zero + 1;
  }
#endif
}

// The same, with no windows, from the zeros of each row of the batch: a run
// is the stretch between two consecutive zeros of a row, with a zero taken
// past its last cell, so a zero costs one position and one increment, in
// gap_count by the run's first column and the zero's. The positions are
// along the row, so a run's column needs no division; m marks the end of a
// row.
// U and UL are the positions taken without a branch in a row's whole words
// and in its last word.
template <int U, int UL>
inline void count_batch_runs_by_zeros(int rows, int m, int s) {
  const int last = (m - 1) / 64;  // the last word
  const std::uint64_t last_cells = last_word_cells(m);
  const bool few_last = m - 64 * last <= kFewBits;
  // The zeros from zeros[0] on, after the end of a row before them.
  std::int32_t *const zeros = batch_bounds + 1;
  zeros[-1] = m;
  int count = 0;
  for (int r = 0; r < rows; ++r) {
    for (int w = 0; w < last; ++w) {
      count += flatten<U>(bits_at(batch_zeros, r * s + 64 * w), 64 * w, zeros + count);
    }
    const int at = r * s + 64 * last;
    const std::uint64_t last_zeros =
        few_last ? few_bits_at(batch_zeros, at) : bits_at(batch_zeros, at);
    count += flatten<UL>(last_zeros & last_cells, 64 * last, zeros + count);
    zeros[count++] = m;
  }
  count_gaps(zeros, count, m);
}

// The same from the batch's marks, the zeros of its rows and the byte just
// past each row's cells, taken a 64-bit word of the batch at a time rather
// than a row at a time, so that short rows, or rows of few zeros, need no
// loop of their own (narrow_state.h). A mark's column is its position less
// its row's start, the row by a multiply; after a row's end mark, at column
// m, the next run starts at column 0. U is the marks of a word taken
// without a branch.
template <int U>
inline void count_batch_runs_by_marks(int bytes, int m, int s, std::uint64_t inverse) {
  std::int32_t *const marks = batch_bounds + 1;
  int count = 0;
  for (int t = 0; 64 * t < bytes; ++t) {
    count += flatten<U>(batch_marks[t], 64 * t, marks + count);
  }
#if VECTOR_LAYER_AVX2 || VECTOR_LAYER_SSE2
  const Index inverses = splat_inverse(inverse);
  const Index strides = splat_index(s);
  for (int i = 0; i < count; i += kIndexLanes) {
    store_indexes(marks + i, columns_at(load_indexes(marks + i), inverses, strides));
  }
#else
  for (int i = 0; i < count; ++i) marks[i] = column_at(marks[i], inverse, s);
#endif
  marks[-1] = m;  // a row ends before the batch
  count_gaps(marks, count, m);
}

// Words of a narrow grid of at most kPatternsUpTo cells, whatever the
// whitespace between them: each row's cells as a pattern, found from the
// words' first bytes. Slower per row than a stride, but it needs none, so it
// takes the rows that separators of changing lengths leave to it.
std::uint64_t batch_spaces[kBatchBytes / 64 + 2];

// Rows at a stride of up to this many cells are counted in the pattern
// lanes (narrow_state.h), four rows a step: over one table, 0.95 of the
// time with AVX2 and 0.96 to 1.0 with SSE2 at 9 and 10 cells, 1.0 and 1.01
// at 12 (bench/interleave 11, Zen 3 EPYC, 20 MB, densities 0.5 and 0.9).
constexpr int kBatchLanesUpTo = 10;
static_assert(kBatchLanesUpTo <= narrow::kLaneBits, "the lanes hold those patterns");
// Rows at a stride are taken as patterns only past the windows' widths,
// where a lane entry counts one row.
static_assert(narrow::rows_a_group(narrow::kWindowsUpTo + 1) == 1, "one row an entry");

// Counts the pattern of each row of the batch from its zeros. Out of line,
// so that its loop keeps the zeros' address in a register: inlined where
// the batch's other counts are, it reloaded it on every row (5% more
// instructions on rows of 10 cells, AVX2).
__attribute__((noinline)) void count_batch_patterns(int rows, int m, int s) {
  const std::uint64_t cells = (std::uint64_t{1} << m) - 1;
  int r = 0;
  if (m <= kBatchLanesUpTo) {
    for (; r + narrow::kPatternLanes <= rows; r += narrow::kPatternLanes) {
      for (int k = 0; k < narrow::kPatternLanes; ++k) {
        ++narrow::pattern_lanes[k][~few_bits_at(batch_zeros, (r + k) * s) & cells];
      }
    }
  }
  for (; r < rows; ++r) {
    ++narrow::pattern_count[~few_bits_at(batch_zeros, r * s) & cells];
  }
}

// The period of stride s: the shortest stretch that is whole 64-byte words
// and whole rows, lcm(64, s).
inline int period_of(int s) {
  const int shared = __builtin_ctz(static_cast<unsigned>(s)) >= 6
                         ? 64
                         : 1 << __builtin_ctz(static_cast<unsigned>(s));
  return 64 / shared * s;
}

// What the check of a batch keeps of its 64-bit words, besides the check.
enum class Keeps { nothing, zeros, one_cells, marks };

// Checks the batch of `rows` rows at stride s from p on against the masks
// of its layout, keeps what kKeeps says of each word, and returns its bytes:
// those of the rows before the first that breaks the layout. A template, so
// that each kind of grid runs a loop of its own (with the choices made in
// the loop, adding the marks cost every narrow grid 6 instructions a word).
template <Keeps kKeeps>
inline int scan_batch(const char *p, int rows, int s, const PeriodMasks &masks, int period) {
  const int words_per_period = period / 64;
  const int bytes = rows * s;
  // Keeps what kKeeps says of the batch's word at offset e of the period and
  // returns its bytes, of those in `inside`, that break the layout. The
  // whole words go first and the last one, which may hold fewer of the
  // batch's bytes, after them: the test of every word's bytes was 5 of the
  // loop's 20 instructions. What is kept of the bytes past the batch
  // strided_batch cuts off.
  const auto check = [&](int word, int e, std::uint64_t inside) __attribute__((always_inline)) {
    if constexpr (kKeeps != Keeps::nothing) batch_zeros[word] = vec::zero_bits(p + 64 * word);
    if constexpr (kKeeps == Keeps::one_cells) {
      batch_ones[word] = ~batch_zeros[word] & masks.cells[e];
    }
    if constexpr (kKeeps == Keeps::marks) {
      batch_marks[word] = (batch_zeros[word] & masks.cells[e]) | masks.ends[e];
    }
    return (vec::space_bits(p + 64 * word) ^ masks.spaces[e]) & inside;
  };
  const int whole = bytes / 64;
  int e = 0;
  for (int t = 0; t < whole; ++t) {
    const std::uint64_t wrong = check(t, e, ~std::uint64_t{0});
    if (wrong != 0) return rows_in(64 * t + __builtin_ctzll(wrong), masks.inverse) * s;
    if (++e == words_per_period) e = 0;
  }
  if (bytes % 64 != 0) {
    const std::uint64_t wrong = check(whole, e, (std::uint64_t{1} << (bytes % 64)) - 1);
    if (wrong != 0) return rows_in(64 * whole + __builtin_ctzll(wrong), masks.inverse) * s;
  }
  return bytes;
}

// A border's lead, the ones that end at it, is the count of the top ones
// of the chunk before it, whose pattern the row has just counted: SSE2,
// which has no LZCNT, takes it from a table of those counts, indexed by the
// pattern's bits moved to the top of kMaxChunkBits: 0.89 to 0.94 of the
// time of BSR and an XOR on rows in chunks (bench/interleave 15, 17 to 64
// columns, Zen 3). Against LZCNT (AVX2) the table took 0.98 to 1.02;
// AVX-512 has not been measured with it, and keeps the count.
#if VECTOR_LAYER_SSE2
constexpr bool kTopOnesFromTable = true;
#else
constexpr bool kTopOnesFromTable = false;
#endif
// of[p]: the ones from bit kMaxChunkBits - 1 of p down, before its first zero.
struct TopOnes {
  std::uint8_t of[1u << narrow::kMaxChunkBits];
};
constexpr TopOnes top_ones() {
  TopOnes t{};
  for (std::uint32_t p = 0; p < (1u << narrow::kMaxChunkBits); ++p) {
    int n = 0;
    while (n < narrow::kMaxChunkBits && (p >> (narrow::kMaxChunkBits - 1 - n) & 1) != 0) ++n;
    t.of[p] = static_cast<std::uint8_t>(n);
  }
  return t;
}
alignas(64) constexpr TopOnes kTopOnes = top_ones();

// The rows of m cells, kPatternsUpTo < m <= kChunksUpTo, in chunks (see
// narrow_state.h), K of them. With kStrided, row r is at bit r * s of
// the batch's bits, a batch whose layout has been checked whole, and all
// `rows` are taken; otherwise its word starts at starts[r], and the rows
// are taken up to the first word shorter than m. Returns how many it took.
// A template of the chunks and their cells C, so that the shifts are
// constants: taken from narrow::chunk_bits, they cost 1.02 to 1.06 of the
// time at 20, 31 and 33 columns (bench/interleave 11, AVX-512, AVX2 and
// SSE2).
template <int K, int C, bool kFew, bool kStrided>
std::int64_t take_chunked_rows(const std::int32_t *starts, int s, int rows, int m) {
  constexpr std::uint64_t chunk = (std::uint64_t{1} << C) - 1;
  // A lead stops within the chunk before its border; t at the row's end,
  // where the bits past the cells, as not ones, stop it but for m = 64.
  constexpr std::uint64_t lead_stop = std::uint64_t{1} << (63 - C);
  const std::uint64_t cells = m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1;
  std::uint64_t t_stop[K];
  for (int j = 1; j < K; ++j) t_stop[j] = std::uint64_t{1} << (m - j * C);
  int taken = 0;
  for (; taken < rows; ++taken) {
    const int x = kStrided ? taken * s : starts[taken];
    if constexpr (!kStrided) {
      const std::uint64_t spaces = kFew ? few_bits_at(batch_spaces, x) : bits_at(batch_spaces, x);
      if ((spaces & cells) != 0) break;
    }
    // Not ones: the zeros, and the bits past the cells.
    const std::uint64_t gaps =
        (kFew ? few_bits_at(batch_zeros, x) : bits_at(batch_zeros, x)) | ~cells;
    std::uint32_t pattern[K];
    for (int i = 0; i < K; ++i) {
      pattern[i] = static_cast<std::uint32_t>((~gaps >> (i * C)) & chunk);
      ++narrow::chunk_count[i][pattern[i]];
    }
    for (int j = 1; j < K; ++j) {
      const int q = j * C;
      const int t = vec::trailing_zeros((gaps >> q) | t_stop[j]);
      int lead;
      if constexpr (kTopOnesFromTable) {
        lead = kTopOnes.of[pattern[j - 1] << (narrow::kMaxChunkBits - C)];
      } else {
        lead = __builtin_clzll((gaps << (64 - q)) | lead_stop);
      }
      ++narrow::border_count[j - 1][t * narrow::kBorderLeads + lead];
    }
  }
  return taken;
}

template <int K, int C, bool kStrided>
std::int64_t take_chunked_of(const std::int32_t *starts, int s, int rows, int m) {
  if constexpr (K * C > kFewBits) {
    if (m > kFewBits) return take_chunked_rows<K, C, false, kStrided>(starts, s, rows, m);
  }
  return take_chunked_rows<K, C, true, kStrided>(starts, s, rows, m);
}

// The chunks of a row of more than 16 cells have 9 to 13 cells each: the
// fewest are those of 17 cells in two.
template <int K, bool kStrided>
std::int64_t take_chunked(const std::int32_t *starts, int s, int rows, int m) {
  static_assert(narrow::kMaxChunkBits == 13 && (narrow::kPatternsUpTo + 2) / 2 == 9,
                "take_chunked has a case for every size of chunk");
  switch (narrow::chunk_bits) {
    case 9:
      return take_chunked_of<K, 9, kStrided>(starts, s, rows, m);
    case 10:
      return take_chunked_of<K, 10, kStrided>(starts, s, rows, m);
    case 11:
      return take_chunked_of<K, 11, kStrided>(starts, s, rows, m);
    case 12:
      return take_chunked_of<K, 12, kStrided>(starts, s, rows, m);
    default:
      return take_chunked_of<K, 13, kStrided>(starts, s, rows, m);
  }
}

template <bool kStrided>
std::int64_t chunked_rows(const std::int32_t *starts, int s, int rows, int m) {
  static_assert(narrow::kMaxChunks == 5, "chunked_rows has a case for every count of chunks");
  switch ((m + narrow::chunk_bits - 1) / narrow::chunk_bits) {
    case 2:
      return take_chunked<2, kStrided>(starts, s, rows, m);
    case 3:
      return take_chunked<3, kStrided>(starts, s, rows, m);
    case 4:
      return take_chunked<4, kStrided>(starts, s, rows, m);
    default:
      return take_chunked<5, kStrided>(starts, s, rows, m);
  }
}

// Takes up to `rows` rows of the layout of masks (stride s) from p on,
// stopping before the first row that breaks it, and returns how many it
// took: all but their windows, which the caller counts (see
// record_strided). The whole batch is checked first, so that no row past a
// break is counted.
inline __attribute__((always_inline)) int strided_batch(const char *p, int rows, int m, int s,
                                                        const PeriodMasks &masks) {
  const int period = period_of(s);
  // Patterns and runs by zeros read the batch's zero bits, runs from both
  // ends its ones, runs from marks their marks; windows count from the bytes
  // themselves.
  const int bytes =
      narrow::mode == narrow::Mode::windows ? scan_batch<Keeps::nothing>(p, rows, s, masks, period)
      : narrow::mode != narrow::Mode::runs  ? scan_batch<Keeps::zeros>(p, rows, s, masks, period)
      : !narrow::by_zeros ? scan_batch<Keeps::one_cells>(p, rows, s, masks, period)
      : narrow::by_marks  ? scan_batch<Keeps::marks>(p, rows, s, masks, period)
                          : scan_batch<Keeps::zeros>(p, rows, s, masks, period);
  rows = rows_in(bytes, masks.inverse);
  if (rows == 0) return 0;
  batch_zeros[(bytes + 63) / 64] = 0;
  batch_zeros[(bytes + 63) / 64 + 1] = 0;
  // The last word, or the one a row break was found in, holds ones and
  // marks past the batch's end.
  if (bytes % 64 != 0) {
    const std::uint64_t before_end = (std::uint64_t{1} << (bytes % 64)) - 1;
    batch_ones[bytes / 64] &= before_end;
    batch_marks[bytes / 64] &= before_end;
  }
  batch_ones[(bytes + 63) / 64] = 0;

  if (narrow::mode == narrow::Mode::patterns) {
    count_batch_patterns(rows, m, s);
  } else if (narrow::mode == narrow::Mode::chunks) {
    chunked_rows<true>(nullptr, s, rows, m);
  } else if (narrow::mode == narrow::Mode::runs) {
    if (narrow::by_zeros && narrow::by_marks) {
      with_unrolled<16>(narrow::zeros_unrolled, [&](auto u) {
        constexpr int U = decltype(u)::kValue;
        count_batch_runs_by_marks<U>(bytes, m, s, masks.inverse);
      });
    } else if (narrow::by_zeros) {
      with_unrolled(narrow::zeros_unrolled, [&](auto u) {
        with_unrolled(narrow::last_zeros_unrolled, [&](auto ul) {
          constexpr int U = decltype(u)::kValue;
          constexpr int UL = decltype(ul)::kValue;
          count_batch_runs_by_zeros<U, UL>(rows, m, s);
        });
      });
    } else {
      with_unrolled<16>(narrow::ends_unrolled, [&](auto u) {
        constexpr int U = decltype(u)::kValue;
        narrow::windows == 0
            ? count_batch_long_runs<0, U>(bytes, s, masks.inverse)
            : count_batch_long_runs<narrow::kRunWindows, U>(bytes, s, masks.inverse);
      });
    }
  }
  return rows;
}

}  // namespace

const bool vector_positions = kVectorPositions;
const int shuffled_log_lanes = kShuffledLogLanes;

// The narrow table's batches of rows at one stride, with byte counters for
// the windows, against the wide table's row loop, from 256 columns on and
// at densities 0.5 to 0.7 (bench/interleave, its time over the wide
// table's): AVX-512 0.74 to 0.95 up to 480 columns; AVX2 0.82 to 0.96 up
// to 384, 1.0 at 480; SSE2 0.90 to 0.95 up to 288, but 1.02 to 1.09 from
// 320 on and on alternating rows or mixed separators at 256. On a Zen 3
// EPYC (bench/interleave 9 and 11, 20 MB), SSE2 took 0.88 to 0.96 of the
// time at 256 to 319 columns on random rows of density 0.3 to 0.7, rows
// of varying density, repeated rows and an all-ones first row, 0.83 on
// 200 MB of 256 at 0.5; 0.98 and 0.99 at density 0.2, 1.0 to 1.02 on rows
// of one long run, on blocks of rows and on mixed separators, but 1.13 to
// 1.16 on alternating rows; 0.98 at 352 and 1.0 to 1.04 at 400 and 447.
// AVX2 there took 0.89 to 0.96 of the time at 448 to 495 columns on random
// rows of density 0.3 to 0.7 (LF and CRLF, an all-ones first row), 1.0 on
// rows of one long run and at 500 and 511, and 1.08 to 1.12 on alternating
// rows. NEON and the portable set were not measured, and keep 256.
#if KERNELS_AVX512
const int windows_narrow_below = narrow::kNarrowBelow;
#elif VECTOR_LAYER_AVX2
const int windows_narrow_below = 496;
#elif VECTOR_LAYER_SSE2
const int windows_narrow_below = 320;
#else
const int windows_narrow_below = narrow::kAllNarrowBelow;
#endif
// Where the sampled rows' separators change, SSE2 keeps 256 and AVX2 448:
// at 288 to 319 columns and a new separator every 1 to 8 rows, the narrow
// table took 1.01 to 1.07 of the time with SSE2, and with AVX2 1.12 at 480
// (Zen 3 EPYC, bench/interleave 11, density 0.5 and 0.7); with AVX2 the
// wide table took 1.04 to 1.22 of the narrow one's at 256 to 319 columns,
// and 0.94 to 1.02 at 352 to 447. AVX-512 (not measured) keeps one bound
// for both.
#if VECTOR_LAYER_SSE2
const int breaking_windows_narrow_below = narrow::kAllNarrowBelow;
#elif VECTOR_LAYER_AVX2
const int breaking_windows_narrow_below = 448;
#else
const int breaking_windows_narrow_below = windows_narrow_below;
#endif

// Rows at one stride in chunks, taken at the stride, over their runs with
// windows, on 20 MB grids of 24 to 64 columns at densities 0.1 to 0.8
// (bench/interleave 7 and 9): SSE2 0.67 to 0.99 at every density; AVX2
// 0.80 to 0.98 with 0.3 runs longer than the windows a chunk or more
// (density 0.6 to 0.8; but 1.02 and 1.08 at 64 columns and 0.6, just past
// the share), about 1.0 (0.92 to 1.07) at density 0.5 with 0.15, and 1.03
// to 1.29 at 0.1 and 0.3, whose runs are nearly all within the windows;
// AVX-512 0.94 to 1.0 with 0.55 to 0.6 a chunk, 1.02 to 1.13 with fewer.
// NEON and the portable set, whose vectors are as narrow as SSE2's or
// narrower, take SSE2's rule, unmeasured.
#if KERNELS_AVX512
const int chunks_long_tenths = 7;
#elif VECTOR_LAYER_AVX2
const int chunks_long_tenths = 3;
#else
const int chunks_long_tenths = 0;
#endif

// Wide random rows by zeros with no direct widths, over the four direct
// widths and the ends of the runs they leave (bench/interleave 11, 20 MB,
// 300 to 5004 columns). Twice the runs longer than the widths are 0.48,
// 0.66, 0.79 and 0.89 of the zeros at densities 0.75, 0.8, 0.83 and 0.85.
// - AVX-512: 0.87 to 0.96 at 0.83 and 0.85 from 1000 columns on, 0.98 to
//   1.03 at 0.8, 1.25 and 1.3 at 0.75; below 1000 columns 0.70 to 0.90 at
//   0.8 to 0.85, 0.97 to 1.12 at 0.75.
// - AVX2: 0.99 and 1.0 at 0.85, 1.02 at 0.83 and 1.04 to 1.09 at 0.8
//   from 1000 columns on (2000 at 0.83: 0.95); 0.93 to 0.96 at 500 and 700
//   and densities 0.8 and 0.83.
// - SSE2: 0.87 to 1.0 at 0.83 and 0.85, 0.93 to 0.98 at 0.8 from 1000
//   columns on; below, 0.78 to 0.91 at 0.8 and 0.83 (but 1.02 at 700 and
//   0.8), 0.92 to 1.15 at 0.75.
// So the zeros pay from 1.4 times the runs' share with AVX-512 and SSE2
// and 1.2 with AVX2, a third more below 768 columns (run_table.cpp).
// NEON and the portable set, unmeasured, take SSE2's rule.
#if KERNELS_AVX512
const int zeros_over_direct_tenths = 14;
#elif VECTOR_LAYER_AVX2
const int zeros_over_direct_tenths = 12;
#else
const int zeros_over_direct_tenths = 14;
#endif

// Rows found word by word from their cells packed by a bit extract (see
// compressed_patterns): with AVX2, a set that asks for BMI2. The AVX-512
// set keeps the word starts: no CPU of it was at hand to measure.
#if VECTOR_LAYER_AVX2
constexpr bool kCompressesWords = true;
#else
constexpr bool kCompressesWords = false;
#endif
const bool compresses_words = kCompressesWords;
const bool slices_windows = kSlicedWindows;

void scan_row(const char *cells, int m) {
  scan_cells<0>(cells, m);
}

std::uint64_t space_bits_of(const char *p) {
  return vec::space_bits(p);
}

namespace {

// The layout of the row word at p, of m bytes at least, looked for within
// reach bytes of p: the end of its word, and of the whitespace after it.
struct WordLayout {
  int word;
  int stride;
};
inline WordLayout layout_at(const char *p, long reach, int m) {
  int w = m;
  while (w < reach && !is_space(p[w])) ++w;
  int s = w;
  while (s < reach && is_space(p[s])) ++s;
  return {w, s};
}

// Takes up to max_rows rows of the layout of the row at p, as record_strided
// does, and returns how many; sets *after past the last word taken and
// *broke when a row of another layout stopped them. The layout is the first
// row's (see row_layout).
inline __attribute__((always_inline)) std::int64_t strided_rows(const char *p, const char *end,
                                                                int m, WordLayout layout,
                                                                std::int64_t max_rows,
                                                                const char **after, bool *broke) {
  *broke = false;
  const int w = layout.word;
  const int gap = layout.stride - layout.word;
  const int s = layout.stride;
  if (gap == 0 || s > narrow::kMaxStride) return 0;
  const PeriodMasks &masks = period_masks(w, gap, m, s, period_of(s));
  const char *const first = p;
  std::int64_t taken = 0;
  while (taken < max_rows) {
    const long span = end - p < kBatchBytes ? end - p : kBatchBytes;
    std::int64_t want = rows_in(span, masks.inverse);
    if (want > max_rows - taken) want = max_rows - taken;
    if (want == 0) break;
    const int got = strided_batch(p, static_cast<int>(want), m, s, masks);
    taken += got;
    p += static_cast<long>(got) * s;
    if (got < want) {
      *broke = true;
      break;
    }
  }
  if (narrow::windows > 0 && taken > 0) {
    // The windows of all the rows taken, in one pass: the byte counters of
    // an offset of the period are tallied in registers over every word of
    // it, and a batch of 32 KiB holds only a few words of each offset for
    // rows of 100 cells (callgrind: the tallies' set-up and addition were
    // half the windows' instructions). Offsets count from a row's start,
    // and the counters hold offsets of one stride.
    count_windows_of(narrow::counters_of_stride(s, m), first, static_cast<int>(p - first),
                     period_of(s), m);
  }
  // Past the last word, so that the reader goes on with the next one.
  if (taken > 0) *after = p - s + w;
  return taken;
}

// The bytes of a 64-byte stretch whose whitespace bits are spaces that
// begin a word: a byte that is not whitespace after one that is. before
// says whether the byte before the stretch is whitespace, and is set for
// the next one.
inline std::uint64_t word_starts(std::uint64_t spaces, std::uint64_t &before) {
  const std::uint64_t starts = ~spaces & ((spaces << 1) | before);
  before = spaces >> 63;
  return starts;
}

// Rows whose separators change every few rows, copied into one batch at the
// stride of m cells and a line feed, and counted there as rows of that
// layout. Where windows are counted, a batch at a layout of its own, a few
// rows long, costs far more than its rows' own work, most of it in counting
// its windows straight into the counters (callgrind, 33 columns, a new
// separator every 1 to 8 rows: about 780 instructions a batch); gathered,
// they are tallied in registers. A row's copy is 64-byte words, the next
// row's copy writing over the overrun. Rows of up to 64 cells were gathered
// first, by instruction counts: 0.66 to 0.85 of them at 24 to 64 columns
// with AVX2, 0.85 to 1.0 with SSE2, but 0.99 and 1.16 at 100 and 200
// columns with AVX2. Timed, wider rows gain too where the vectors are wide
// (bench/interleave 9, rows of density 0.5 with windows, new separators
// every 1 to 8 rows, gathered over not): at 100, 128, 200, 255 and 300
// columns, AVX-512 0.833, 0.841, 0.884, 0.972 and 0.923, then 0.997 at 400;
// AVX2 0.899, 0.881, 0.966, 0.987 (and 0.994 at 300, 1.025 at 400); SSE2
// 0.991 and 0.992 at 100 and 128, 1.078 at 200. Measured again on a Zen 3
// EPYC since (interleave 15 and 21, densities 0.3 to 0.7), SSE2 took 0.92
// to 0.97 of the time at 80 to 128 columns, but 1.12 at 160 and 1.08 at
// 200, so it gathers up to 128; NEON and the portable set, unmeasured, keep
// 64. With AVX2, once a row of 64 cells or more is gathered with a look a
// row (see kGatherJumps), gathered over not took 0.95 to 0.98 at 240 to 320
// columns and densities 0.5 to 0.7, 1.004 at 400 and 1.017 at 350
// (interleave 15), so it gathers up to 320. Rows without windows
// took 0.86 to 1.18 of the instructions gathered at 20 to 150 columns
// (AVX2) and 1.02 to 1.24 (SSE2), but timed at density 0.9, AVX-512, AVX2
// and SSE2: 0.818, 0.833 and 0.887 at 33 columns, 0.889, 0.947 and 0.994
// at 64, 0.953, 1.011 and 1.025 at 100, 1.027, 1.036 and 1.005 at 200; so
// they are gathered up to 64 columns, and with AVX-512 up to 128 (gathered
// over not, interleave 15, density 0.8 to 0.99: 0.93 to 0.99 at 80, 100,
// 120 and 128 columns, 0.94 on 200 MB at 100; 1.0 at 160 and 200). With
// AVX2, once a row of 64 cells or more is gathered with a look a row (see
// kGatherJumps), they are gathered up to 128 too (interleave 15, density
// 0.85 to 0.99: 0.936 to 0.978 at 80, 100 and 128 columns; 1.01 and 0.997
// at 150 and 200); SSE2 took 0.98 to 1.01 there and keeps 64. Rows of any
// narrow width are gathered where their words and separators reach past
// the strides, which would leave them to be taken cell by cell.
#if KERNELS_AVX512
constexpr int kGatheredUpTo = 320;
constexpr int kGatheredRunsUpTo = 128;  // rows whose runs are counted without windows
#elif VECTOR_LAYER_AVX2
constexpr int kGatheredUpTo = 320;
constexpr int kGatheredRunsUpTo = 128;
#elif VECTOR_LAYER_SSE2
constexpr int kGatheredUpTo = 128;
constexpr int kGatheredRunsUpTo = 64;
#else
constexpr int kGatheredUpTo = 64;
constexpr int kGatheredRunsUpTo = 64;
#endif
// Whether rows of kGatherJumpsFrom cells or more are gathered a row at a
// time, from the end of one row's cells to the next word (see
// gathered_rows): with AVX2, 0.96 to 0.99 of the time of the scan of every
// 64 bytes for word starts at 80 to 200 columns and density 0.5
// (bench/interleave 15 and 21, a new separator every 1 to 8 rows), and
// 0.93 of its instructions at 100 (callgrind). Each look waiting on the
// one before took 1.06 to 1.11, for fewer instructions still: hence the
// predicted step. With SSE2 it took 0.98 at 100 columns, but moved the
// set's other loops, and grids it never reached took 1.015 to 1.034
// (interleave 21); the other sets, unmeasured, keep the scan.
#if VECTOR_LAYER_AVX2
constexpr bool kGatherJumps = true;
#else
constexpr bool kGatherJumps = false;
#endif
constexpr int kGatherJumpsFrom = 64;
alignas(64) char gathered[kBatchBytes + kRowSlack];
static_assert(kRowSlack >= 64, "a row's copy reads and writes up to 63 bytes past its cells");

// The words that start in the 64 bytes from p + at, as word_starts finds
// them: only those before limit have their m cells before the end, so the
// bytes from limit on count as whitespace.
inline std::uint64_t gathered_starts(const char *p, long at, long limit, std::uint64_t &before) {
  std::uint64_t spaces = vec::space_bits(p + at);
  if (limit - at < 64) spaces |= ~std::uint64_t{0} << (limit - at);
  return word_starts(spaces, before);
}

// The offset from p of the word of gathered row `row`, found again as
// gathered_rows found it. Only a batch cut short by a word shorter than m
// needs it, so the rows' loop keeps no offsets.
long gathered_word(const char *p, long limit, int row) {
  std::uint64_t before = 1;
  for (long at = 0;; at += 64) {
    std::uint64_t starts = gathered_starts(p, at, limit, before);
    const int count = vec::popcount(starts);
    if (row < count) {
      for (; row > 0; --row) starts &= starts - 1;
      return at + vec::trailing_zeros(starts);
    }
    row -= count;
  }
}

// Takes up to max_rows rows of m < narrow::kNarrowBelow cells from the word
// at p on, whatever whitespace is between them, and at most one gathered batch
// of them; returns how many, as strided_rows does. Sets *full when the
// batch was filled, so that rows may follow; a word shorter than m cells,
// or one that reaches end, stops the rows before it and is left to the
// reader.
__attribute__((noinline)) std::int64_t gathered_rows(const char *p, const char *end, int m,
                                                     std::int64_t max_rows, const char **after,
                                                     bool *full) {
  const int s = m + 1;
  const int most = max_rows < kBatchBytes / s ? static_cast<int>(max_rows) : kBatchBytes / s;
  // Words start at a byte that is not whitespace after one that is, and p
  // is at one; see gathered_starts for limit.
  const long limit = end - p - m + 1;
  std::uint64_t before = 1;
  char *row = gathered;
  long last = 0;  // the offset of the last row's word
  const auto gather = [&](long x) __attribute__((always_inline)) {
    // A word shorter than m copies whitespace into its cells, where the
    // batch's check stops.
    vec::copy_word(row, p + x);
    for (int k = 64; k < m; k += 64) vec::copy_word(row + k, p + x + k);
    row[m] = '\n';
    row += s;
    last = x;
  };
  long at = 0;
  if (kGatherJumps && m >= kGatherJumpsFrom) {
    // From each row's cells straight to the word after their whitespace:
    // the 64 bytes past the cells, one look a row, rather than every 64
    // bytes for their word starts. A word longer than m, or whitespace of
    // 64 bytes or more, ends it, and the scan below goes on past the row's
    // cells; the scan also takes the last rows, whose look would reach past
    // end. A word shorter than m copies whitespace into its cells, where
    // the batch's check stops, whatever rows follow it here.
    const long last_look = end - p - m - 64;
    const char *const filled = gathered + static_cast<long>(most) * s;
    long step = s;  // the last row's word and whitespace
    while (row < filled && at <= last_look) {
      gather(at);
      const std::uint64_t spaces = vec::space_bits(p + at + m);
      if ((spaces & 1) == 0 || spaces == ~std::uint64_t{0}) {
        at += m;
        before = 0;  // the row's last cell
        break;
      }
      const long next = m + vec::trailing_zeros(~spaces);
      if (next == step) {
        // The step as the last row took it, a value the compiler cannot
        // tie to the look: the branch is predicted, and the next row's loads
        // need not wait for this one's.
        long same = step;
        asm("" : "+r"(same));
        at += same;
      } else {
        step = next;
        at += next;
      }
    }
  }
  // 64 bytes start at most 32 words, a byte and a whitespace byte each. So
  // while 32 more rows fit and the 64 bytes lie before limit, no row needs
  // a test of its own: the tests of each row's count and of the bytes'
  // limit were 4 and 3 of the about 34 instructions a gathered row took
  // (callgrind, 33 columns, AVX2).
  const long roomy = static_cast<long>(most - 32) * s;  // bytes of rows
  for (; at + 64 <= limit && row - gathered <= roomy; at += 64) {
    for (std::uint64_t starts = word_starts(vec::space_bits(p + at), before); starts != 0;
         starts &= starts - 1) {
      gather(at + vec::trailing_zeros(starts));
    }
  }
  int rows = static_cast<int>((row - gathered) / s);
  for (; rows < most && at < limit; at += 64) {
    for (std::uint64_t starts = gathered_starts(p, at, limit, before); starts != 0;
         starts &= starts - 1) {
      gather(at + vec::trailing_zeros(starts));
      if (++rows == most) break;
    }
  }
  *full = false;
  if (rows == 0) return 0;
  const int got = strided_batch(gathered, rows, m, s, period_masks(m, 1, m, s, period_of(s)));
  if (narrow::windows > 0 && got > 0) {
    count_windows_of(narrow::counters_of_stride(s, m), gathered, got * s, period_of(s), m);
  }
  if (got > 0) *after = p + (got == rows ? last : gathered_word(p, limit, got - 1)) + m;
  *full = got == kBatchBytes / s;
  return got;
}

}  // namespace

// The layout of the row at p: its word, which may be longer than m, and the
// whitespace after it, within the widest stride.
inline WordLayout row_layout(const char *p, const char *end, int m) {
  return layout_at(p, end - p < narrow::kMaxStride ? end - p : narrow::kMaxStride, m);
}

// Whether the word at p, of that layout, and the whitespace after it reach
// past the widest stride: the next word starts narrow::kMaxStride bytes or
// more after p. Such rows are gathered (see kGatheredUpTo).
inline bool past_the_strides(const char *p, const char *end, WordLayout layout) {
  return end - p >= narrow::kMaxStride && layout.stride == narrow::kMaxStride;
}

std::int64_t record_strided(const char *p, const char *end, int m, std::int64_t max_rows,
                            const char **after) {
  // Separators that change every few rows break a layout every few rows.
  // Rows of more than 16 cells take up the next layout here, after the
  // whitespace that ended the last word, rather than back in the reader:
  // a return to it and its search for the next word cost about 190
  // instructions a break (callgrind, 33 columns, a new separator every 1
  // to 8 rows). Where rows are gathered (see gathered_rows), a break is
  // followed by a gathered batch, and a full one by the next row's layout.
  // Words of up to 16 cells, and rows in chunks, stop at a break, and the
  // rest goes to record_words, which takes them whatever their layout.
  const bool words_go_on = m <= narrow::kPatternsUpTo || narrow::mode == narrow::Mode::chunks;
  const bool gathers = m <= (narrow::windows > 0 ? kGatheredUpTo : kGatheredRunsUpTo);
  std::int64_t taken = 0;
  bool gather = false;
  while (taken < max_rows) {
    bool go_on = false;
    std::int64_t rows = 0;
    if (gather) {
      rows = gathered_rows(p, end, m, max_rows - taken, after, &go_on);
    } else {
      const WordLayout layout = row_layout(p, end, m);
      rows = !words_go_on && past_the_strides(p, end, layout)
                 ? gathered_rows(p, end, m, max_rows - taken, after, &go_on)
                 : strided_rows(p, end, m, layout, max_rows - taken, after, &go_on);
    }
    taken += rows;
    if (rows == 0 || !go_on || words_go_on) break;
    gather = gathers && !gather;
    p = *after;  // in the last word, then the whitespace after it, then the next word
    while (p < end && !is_space(*p)) ++p;
    while (p < end && is_space(*p)) ++p;
    if (p == end) break;
  }
  return taken;
}

// Rows of at most this many cells are taken by record_words a word of bits
// at a time, as m (m + 1) / 2 interval counts, rather than a row at a time:
// about 3 instructions an interval, with a popcount instruction, against
// about 15 a row. Without one, a popcount is about 12, or about 7 where its
// bits are tallied two words a vector (see vec::tally_bits).
constexpr int kWordIntervalsUpTo = vec::kPopcountInstruction ? 5 : vec::kBitTallies ? 4 : 3;
// From this many cells on, a word and its separator take at least 17
// bytes, so 64 bytes hold at most 4 word starts, which flatten takes
// without a branch.
constexpr int kFewStartsFrom = 16;
// From this many cells on, at least 33 bytes, so at most 2 starts: taking
// only those without a branch spares the rows in chunks two positions a
// 64-byte stretch (callgrind, AVX2, 48 columns with changing separators:
// 0.93 of the instructions; bench/interleave 11, AVX2 and SSE2, 33 to 64
// columns: 0.95 to 0.99 of the time).
constexpr int kTwoStartsFrom = 32;
static_assert(kWordIntervalsUpTo <= narrow::kWindowsUpTo, "interval counts are windows");
static_assert(kWordIntervalsUpTo <= 5, "record_words has a case for every width");

// The rows of M cells from the batch's words of bits on, up to max_rows of
// them, a word of bits at a time: a start whose next M - 1 bytes are not
// whitespace is a row, and the rows all ones on an interval are those
// whose cells of it are all ones. The first short word ends them. Returns
// how many it took and sets *last to the last one's start. A template, so
// that the intervals' loops unroll and their counts stay in registers for
// the whole batch.
template <int M>
inline std::int64_t take_word_intervals(int words, std::int64_t max_rows, int *last) {
  std::uint32_t counts[M][M] = {};
  // Without a popcount instruction, the intervals' bits are tallied two
  // intervals a tally, in the order of the loops below, and added into
  // counts before a tally's bytes could wrap.
  constexpr int kTallies = (M * (M + 1) / 2 + 1) / 2;
  vec::BitTally tallies[vec::kBitTallies ? kTallies : 1];
  int tallied = 0;  // words in the tallies
  const auto add_tallies = [&]() __attribute__((always_inline)) {
    if constexpr (vec::kBitTallies) {
      std::uint64_t totals[2 * kTallies] = {};
      for (int k = 0; k < kTallies; ++k) {
        vec::bit_totals(tallies[k], &totals[2 * k], &totals[2 * k + 1]);
        tallies[k] = vec::no_bit_tally();
      }
      int i = 0;
      for (int l = 0; l < M; ++l) {
        for (int r = l; r < M; ++r) counts[r - l][l] += static_cast<std::uint32_t>(totals[i++]);
      }
      tallied = 0;
    }
  };
  if constexpr (vec::kBitTallies) {
    for (vec::BitTally &tally : tallies) tally = vec::no_bit_tally();
  }
  std::int64_t taken = 0;
  std::uint64_t before = 1;  // whether the byte before the word of bits is whitespace
  for (int t = 0; t < words && taken < max_rows; ++t) {
    const std::uint64_t starts = word_starts(batch_spaces[t], before);
    std::uint64_t rows = starts;
    for (int j = 1; j < M; ++j) rows &= ~bits_at(batch_spaces, 64 * t + j);
    const std::uint64_t short_words = starts & ~rows;
    if (short_words != 0) rows &= (short_words & (0 - short_words)) - 1;
    std::int64_t count = vec::popcount(rows);
    while (count > max_rows - taken) {
      rows &= ~(std::uint64_t{1} << (63 - __builtin_clzll(rows)));
      --count;
    }
    if (count > 0) {
      std::uint64_t one_at[M];
      for (int j = 0; j < M; ++j) one_at[j] = ~bits_at(batch_zeros, 64 * t + j);
      if constexpr (vec::kBitTallies) {
        std::uint64_t all_ones[2 * kTallies];
        all_ones[2 * kTallies - 1] = 0;
        int i = 0;
        for (int l = 0; l < M; ++l) {
          for (int r = l; r < M; ++r) {
            all_ones[i] = (r == l ? rows : all_ones[i - 1]) & one_at[r];
            ++i;
          }
        }
        for (int k = 0; k < kTallies; ++k) {
          tallies[k] = vec::tally_bits(tallies[k], all_ones[2 * k], all_ones[2 * k + 1]);
        }
        if (++tallied == vec::kBitTallyWords) add_tallies();
      } else {
        for (int l = 0; l < M; ++l) {
          std::uint64_t all_ones = rows;
          for (int r = l; r < M; ++r) {
            all_ones &= one_at[r];
            counts[r - l][l] += static_cast<std::uint32_t>(vec::popcount(all_ones));
          }
        }
      }
      taken += count;
      *last = 64 * t + 63 - __builtin_clzll(rows);
    }
    if (short_words != 0) break;
  }
  if (tallied > 0) add_tallies();
  for (int d = 0; d < M; ++d) {
    for (int l = 0; l + d < M; ++l) narrow::word_window_count[d][l] += counts[d][l];
  }
  return taken;
}

// Writes the offsets of the batch's word starts (see record_words) to
// batch_bounds, in order, U of a 64-bit word's without a branch; returns
// how many there are.
template <int U>
int flatten_word_starts(int words) {
  int count = 0;
  std::uint64_t before = 1;  // whether the byte before the word of bits is whitespace
  for (int t = 0; t < words; ++t) {
    count += flatten<U>(word_starts(batch_spaces[t], before), 64 * t, batch_bounds + count);
  }
  return count;
}

// flatten_word_starts for rows of m cells, taking without a branch as many
// starts as a 64-byte stretch can hold, at most 8 (see kFewStartsFrom and
// kTwoStartsFrom).
inline int flatten_row_starts(int words, int m) {
  return with_unrolled(m < kFewStartsFrom   ? 8
                       : m < kTwoStartsFrom ? 4
                                            : 2,
                       [&](auto u) {
                         constexpr int U = decltype(u)::kValue;
                         return flatten_word_starts<U>(words);
                       });
}

// record_words for rows of more than narrow::kPatternsUpTo cells, from the
// batch's bits: in chunks.
std::int64_t chunked_words(const char *p, int words, int m, std::int64_t max_rows,
                           const char **after) {
  static_assert(kFewStartsFrom <= narrow::kPatternsUpTo + 1, "64 bytes start 4 rows at most");
  const int count = flatten_row_starts(words, m);
  const int rows = max_rows < count ? static_cast<int>(max_rows) : count;
  const std::int64_t taken = chunked_rows<false>(batch_bounds, 0, rows, m);
  if (taken > 0) *after = p + batch_bounds[taken - 1] + m;
  return taken;
}

#if VECTOR_LAYER_AVX2
// The batch's zeros packed by compressed_patterns: the zeros of its cells
// alone, in order, as if its words were written with no whitespace between
// them.
std::uint64_t packed_zeros[kBatchBytes / 64 + 2];

// Bit i of at[phase] is set where (phase + i) % M == 0: in a stretch of
// packed cells whose first is cell `phase` of a row, the cells that start a
// row.
template <int M>
struct RowStartBits {
  std::uint64_t at[M];
};
template <int M>
constexpr RowStartBits<M> row_start_bits() {
  RowStartBits<M> bits{};
  for (int phase = 0; phase < M; ++phase) {
    for (int i = 0; i < 64; ++i) {
      if ((phase + i) % M == 0) bits.at[phase] |= std::uint64_t{1} << i;
    }
  }
  return bits;
}

// record_words for rows of M cells, from the batch's words of bits on, up
// to max_rows of them. A bit extract packs each 64-byte stretch's cells
// together, dropping its whitespace: its zeros go to packed_zeros, and its
// word starts, packed alike, must fall every M packed cells, as they do
// while every word is of M cells. Up to the first start that does not,
// each M packed cells are a row's pattern, counted in the pattern lanes a
// group of rows an entry (narrow_state.h). That spares the rows the
// flatten of their word starts and the look at each one's bytes for
// whitespace (bench/interleave 11, AVX2 on a Zen 3 EPYC, 20 MB, separators
// changing every 1 to 8 rows, over the word starts: 0.73 at 6 cells, 0.88
// at 7, 0.82 at 8, 0.84 at 10, 0.89 at 12; a trial at 14 took 0.99, so no
// further). The phase, packed % M, is carried from word to word: taken
// from packed in each word instead, it cost 1.07 to 1.15 of the time.
// Returns how many rows it took, sets *last to the byte offset of the last
// one's start and *whole to whether every word of the batch was of M cells
// (bar one cut by its end).
template <int M>
std::int64_t compressed_patterns(int words, std::int64_t max_rows, int *last, bool *whole) {
  static constexpr RowStartBits<M> kRowStarts = row_start_bits<M>();
  std::uint64_t before = 1;  // whether the byte before the word of bits is whitespace
  int packed = 0;            // cells packed so far
  int phase = 0;             // packed % M
  int broken = -1;           // the first packed cell where a row start is wrong
  int t = 0;
  for (; t < words; ++t) {
    const std::uint64_t cells = ~batch_spaces[t];
    const std::uint64_t starts = _pext_u64(word_starts(batch_spaces[t], before), cells);
    const std::uint64_t zeros = _pext_u64(batch_zeros[t], cells);
    const int count = vec::popcount(cells);
    // packed_zeros holds a word past the batch's bits, which the second
    // store may reach; shifted twice so that a shift of 64 is 0, not
    // undefined.
    const int at = packed >> 6;
    const int shift = packed & 63;
    packed_zeros[at] = _bzhi_u64(packed_zeros[at], static_cast<unsigned>(shift)) | zeros << shift;
    packed_zeros[at + 1] = zeros >> 1 >> (63 - shift);
    batch_bounds[t] = packed;  // the cells before word t, for *last below
    const std::uint64_t wrong =
        _bzhi_u64(starts ^ kRowStarts.at[phase], static_cast<unsigned>(count));
    if (wrong != 0) {
      broken = packed + vec::trailing_zeros(wrong);
      break;
    }
    packed += count;
    phase = (phase + count) % M;
  }
  *whole = broken < 0;
  const int rows_packed = (broken < 0 ? packed : broken) / M;
  const int rows = max_rows < rows_packed ? static_cast<int>(max_rows) : rows_packed;
  // A group of G rows is G M packed cells: their patterns side by side.
  constexpr int G = narrow::rows_a_group(M);
  constexpr std::uint64_t kGroup = (std::uint64_t{1} << (G * M)) - 1;
  constexpr int kStep = narrow::kPatternLanes * G;
  int r = 0;
  for (; r + kStep <= rows; r += kStep) {
    for (int k = 0; k < narrow::kPatternLanes; ++k) {
      ++narrow::pattern_lanes[k][~few_bits_at(packed_zeros, (r + k * G) * M) & kGroup];
    }
  }
  for (; r + G <= rows; r += G)
    ++narrow::pattern_lanes[0][~few_bits_at(packed_zeros, r * M) & kGroup];
  constexpr std::uint64_t kCells = (std::uint64_t{1} << M) - 1;
  for (; r < rows; ++r) ++narrow::pattern_count[~few_bits_at(packed_zeros, r * M) & kCells];
  if (rows > 0) {
    // The byte of the last row's last cell: the word of bits that packed
    // it, then the cell among that word's cells.
    const int cell = rows * M - 1;
    int w = t < words ? t : words - 1;
    while (batch_bounds[w] > cell) --w;
    const std::uint64_t byte =
        _pdep_u64(std::uint64_t{1} << (cell - batch_bounds[w]), ~batch_spaces[w]);
    *last = 64 * w + vec::trailing_zeros(byte) - (M - 1);
  }
  return rows;
}

// compressed_patterns for rows of m cells, kCompressedWordsFrom <= M <= m
// <= kCompressedWordsUpTo: a compare a width, once a batch.
template <int M = narrow::kCompressedWordsFrom>
std::int64_t compressed_patterns_of(int m, int words, std::int64_t max_rows, int *last,
                                    bool *whole) {
  if constexpr (M < narrow::kCompressedWordsUpTo) {
    if (m != M) return compressed_patterns_of<M + 1>(m, words, max_rows, last, whole);
  }
  return compressed_patterns<M>(words, max_rows, last, whole);
}
#endif

std::int64_t record_words(const char *p, const char *end, int m, std::int64_t max_rows,
                          const char **after) {
  // p is at a word or at whitespace. Bytes at and past the end count as
  // whitespace: a word there is not taken unless its m cells are before it.
  const int bytes = end - p < kBatchBytes ? static_cast<int>(end - p) : kBatchBytes;
  const int words = (bytes + 63) / 64;
  for (int t = 0; t < words; ++t) {
    batch_zeros[t] = vec::zero_bits(p + 64 * t);
    batch_spaces[t] = vec::space_bits(p + 64 * t);
  }
  if (bytes % 64 != 0) batch_spaces[words - 1] |= ~std::uint64_t{0} << (bytes % 64);
  batch_spaces[words] = ~std::uint64_t{0};
  batch_zeros[words] = 0;
  if (m > narrow::kPatternsUpTo) return chunked_words(p, words, m, max_rows, after);
  std::int64_t taken = 0;
  int last = -1;
  const std::uint64_t cells = (std::uint64_t{1} << m) - 1;
  bool packed = false;  // whether rows were packed, up to a word of another length
#if VECTOR_LAYER_AVX2
  // Rows of 4 and 5 cells too: in groups of 3 and 2 rows they took 0.88
  // and 0.77 of the time of their interval counts, rows of 3 cells in
  // groups of 4 about as long (bench/interleave 11, AVX2, separators
  // changing every 1 to 8 rows), and rows of 1 and 2 cells 1.17 and 1.06.
  if (narrow::compress_words && narrow::compressed_width(m)) {
    bool whole = false;
    taken = compressed_patterns_of(m, words, max_rows, &last, &whole);
    // Past a word of another length, its row and those after it are taken
    // from their starts below, as rows of more cells are.
    if (whole || taken == max_rows) {
      if (taken > 0) *after = p + last + m;
      return taken;
    }
    packed = true;
  }
#endif
  if (m <= kWordIntervalsUpTo && !packed) {
    switch (m) {
      case 1:
        taken = take_word_intervals<1>(words, max_rows, &last);
        break;
      case 2:
        taken = take_word_intervals<2>(words, max_rows, &last);
        break;
      case 3:
        taken = take_word_intervals<3>(words, max_rows, &last);
        break;
      case 4:
        taken = take_word_intervals<4>(words, max_rows, &last);
        break;
      default:
        taken = take_word_intervals<5>(words, max_rows, &last);
        break;
    }
    if (taken > 0) *after = p + last + m;
    return taken;
  }
  // A word of fewer than m bytes, or one that goes past the end, is left to
  // the reader, which reports or gathers it: the bytes past the end count
  // as whitespace, so both are words with whitespace in their cells.
  if constexpr (vec::kPopcountInstruction) {
    // The starts of the batch's words first, a 64-bit word of them at a
    // time without a branch, then the rows in one loop: a loop over each
    // word's starts mispredicted its exit on most words, as the number of
    // starts in 64 bytes changes with the separators (bench/interleave 11,
    // rows of 8, 10 and 16 cells, separators changing every 1 to 8 rows:
    // AVX-512 0.91 to 0.93 of the time, 0.83 on 200 MB; AVX2 0.97 to 1.01).
    // Without the instruction, the popcount of every word cost more than
    // the mispredictions (SSE2 1.04 to 1.05 at 8 and 10 cells).
    const std::int32_t *const starts = batch_bounds;
    const int count = flatten_row_starts(words, m);
    const int rows = max_rows < count ? static_cast<int>(max_rows) : count;
    for (; taken < rows; ++taken) {
      const int x = starts[taken];
      if ((few_bits_at(batch_spaces, x) & cells) != 0) break;
      ++narrow::pattern_count[~few_bits_at(batch_zeros, x) & cells];
    }
    if (taken > 0) last = starts[taken - 1];
  } else {
    std::uint64_t before = 1;  // whether the byte before the word of bits is whitespace
    for (int t = 0; t < words && taken < max_rows; ++t) {
      std::uint64_t starts = word_starts(batch_spaces[t], before);
      // In most words of bits no row can pass max_rows, and their rows
      // are taken without that test (with its operands on the stack, the
      // tests were 12 of a row's 27 instructions, AVX2). The two loops share
      // their body as written: one body in a lambda for both took 1.03 to
      // 1.04 times the instructions with SSE2.
      if (max_rows - taken >= 64) {
        for (; starts != 0; starts &= starts - 1) {
          const int x = 64 * t + vec::trailing_zeros(starts);
          if ((few_bits_at(batch_spaces, x) & cells) != 0) {
            t = words;
            break;
          }
          ++narrow::pattern_count[~few_bits_at(batch_zeros, x) & cells];
          ++taken;
          last = x;
        }
        continue;
      }
      for (; starts != 0 && taken < max_rows; starts &= starts - 1) {
        const int x = 64 * t + __builtin_ctzll(starts);
        if ((few_bits_at(batch_spaces, x) & cells) != 0) {
          t = words;
          break;
        }
        ++narrow::pattern_count[~few_bits_at(batch_zeros, x) & cells];
        ++taken;
        last = x;
      }
    }
  }
  if (taken > 0) *after = p + last + m;
  return taken;
}

namespace {

// The bytes of the word at p, which holds no whitespace in its first m, up
// to end at most. A word may be far longer than its cells, so its end is
// looked for 64 bytes at a time; the bytes past end may hold anything.
// Out of line, so that the usual rows' loops stay as they were laid out
// (inlined, it cost them up to 19% more instructions).
__attribute__((noinline)) int word_length(const char *p, const char *end, int m) {
  const long most = end - p;
  for (long w = m; w < most; w += 64) {
    const std::uint64_t spaces = vec::space_bits(p + w);
    if (spaces != 0) {
      const long length = w + __builtin_ctzll(spaces);
      return static_cast<int>(length < most ? length : most);
    }
  }
  return static_cast<int>(most);
}

// Rows whose words are longer than their m cells, each of them w bytes, and
// gap whitespace bytes after each, taken one at a time. Left to the reader,
// each such row was looked at twice there, for its cells and for the end of
// its word (m = 1000 with 503 bytes more: twice the instructions a row); the
// bulk loops, which take the rows of the usual layout, stay as they were
// (their test of a longer word cost the usual rows 1 to 4% more
// instructions).
template <int K>
std::int64_t grouped_long_words(const char *p, const char *end, int m, int w, int gap,
                                std::int64_t max_rows) {
  return with_unrolled<16>(table::ends_unrolled, [&](auto u) {
    constexpr int U = decltype(u)::kValue;
    return logged_from < m ? grouped_rows_loop<K, true, U>(p, end, m, w, gap, max_rows)
                           : grouped_rows_loop<K, false, U>(p, end, m, w, gap, max_rows);
  });
}

std::int64_t long_word_rows(const char *p, const char *end, int m, int w, int gap,
                            std::int64_t max_rows) {
  // With direct widths in planes, the rows go in groups, as at their cells' stride.
  if constexpr (kSlicedWindows) {
    if (table::direct > 0) {
      return with_direct_widths([&](auto widths) -> std::int64_t {
        constexpr int K = decltype(widths)::kValue;
        if constexpr (K > 0) return grouped_long_words<K>(p, end, m, w, gap, max_rows);
        return 0;  // not reached: direct > 0
      });
    }
  }
  const long step = w + gap;
  std::int64_t rows = 0;
  // A whitespace byte past a word's cells ends the word, and what follows
  // it is a row of its own, which the reader takes.
  while (rows < max_rows && end - p >= step && whole_word(p, w) && all_spaces(p + w, gap)) {
    record(p, m);
    p += step;
    ++rows;
  }
  return rows;
}

}  // namespace

std::int64_t record_rows(const char *p, const char *end, int m, std::int64_t max_rows, int *step) {
  // The first row's word and the whitespace after it set the layout: a
  // word of w >= m bytes, and up to kMaxGap whitespace bytes; every row
  // must then be the same.
  if (end - p <= m) return 0;
  const int w = is_space(p[m]) ? m : word_length(p, end, m);
  int gap = 0;
  while (gap < kMaxGap && end - p > w + gap && is_space(p[w + gap])) ++gap;
  *step = w + gap;
  if (gap == 0) return 0;
  if (w > m) return long_word_rows(p, end, m, w, gap, max_rows);
  return with_direct_widths([&](auto widths) {
    constexpr int K = decltype(widths)::kValue;
    return record_rows_with<K>(p, end, m, gap, max_rows);
  });
}

void record(const char *cells, int m) {
  // A row logs fewer runs than it has cells.
  if (table::logged > table::kLogCapacity - (m + 2)) table::empty_log();
  with_direct_widths([&](auto widths) {
    constexpr int K = decltype(widths)::kValue;
    record_with<K>(cells, m);
  });
}

std::int32_t sweep_span(std::int32_t *__restrict cur, const std::int32_t *__restrict up,
                        const std::int32_t *__restrict up2, const std::int32_t *__restrict runs,
                        int lo, int hi, std::int32_t best) {
  // Every count is at most n < 2^31, but up[l - 1] + up[l] alone can pass
  // 2^31: the sum is taken modulo 2^32, where it is exact, and the result
  // fits back into 32 signed bits.
  const auto *u = reinterpret_cast<const std::uint32_t *>(up);
  const auto *u2 = reinterpret_cast<const std::uint32_t *>(up2);
  if (runs != nullptr) {
    const auto *r = reinterpret_cast<const std::uint32_t *>(runs);
    for (int l = lo; l < hi; ++l) {
      const auto v = static_cast<std::int32_t>(r[l] + u[l - 1] + u[l] - u2[l - 1]);
      cur[l] = v;
      best = v > best ? v : best;
    }
  } else {
    for (int l = lo; l < hi; ++l) {
      const auto v = static_cast<std::int32_t>(u[l - 1] + u[l] - u2[l - 1]);
      cur[l] = v;
      best = v > best ? v : best;
    }
  }
  return best;
}

}  // namespace KERNELS_NS
