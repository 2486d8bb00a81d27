// The table's inner loops, compiled twice (see row_kernels.h): KERNELS_NS
// names the set and KERNELS_AVX2 selects 32-byte vectors. Nothing here comes
// from the C++ library, so that no inline function compiled for AVX2 can be
// picked by the linker to stand in for a baseline one.
#include "row_kernels.h"

#if KERNELS_AVX2
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

#include "table_state.h"

namespace KERNELS_NS {
namespace {

using table::dense;
using table::kStartBits;
using table::ones;
using table::stride;

#if KERNELS_AVX2
using Vec = __m256i;
constexpr int kLanes = 32;
inline Vec load(const char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const Vec *>(p));
}
inline Vec zeros_of(Vec v) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8('0'));
}
inline Vec either(Vec a, Vec b) {
  return _mm256_or_si256(a, b);
}
inline std::uint64_t lane_bits(Vec v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
// window is 0xFF, that is -1, where it holds a zero
inline void count_zero_windows(std::uint8_t *counter, Vec window) {
  Vec *c = reinterpret_cast<Vec *>(counter);
  _mm256_store_si256(c, _mm256_sub_epi8(_mm256_load_si256(c), window));
}
#else
using Vec = __m128i;
constexpr int kLanes = 16;
inline Vec load(const char *p) {
  return _mm_loadu_si128(reinterpret_cast<const Vec *>(p));
}
inline Vec zeros_of(Vec v) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8('0'));
}
inline Vec either(Vec a, Vec b) {
  return _mm_or_si128(a, b);
}
inline std::uint64_t lane_bits(Vec v) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}
inline void count_zero_windows(std::uint8_t *counter, Vec window) {
  Vec *c = reinterpret_cast<Vec *>(counter);
  _mm_store_si128(c, _mm_sub_epi8(_mm_load_si128(c), window));
}
#endif

// Sets ones[] for the row; with K > 0, also counts in zero_windows which of
// the windows of 1 ... K cells starting at each column hold a zero.
template <int K>
inline void scan_cells(const char *cells, int m) {
  const int words = (m + 63) / 64;
  for (int w = 0; w < words; ++w) {
    std::uint64_t zero_bits = 0;
    for (int g = 0; g < 64 / kLanes; ++g) {
      const char *p = cells + 64 * w + kLanes * g;
      Vec window = zeros_of(load(p));
      zero_bits |= lane_bits(window) << (kLanes * g);
      for (int k = 0; k < K; ++k) {
        if (k > 0) window = either(window, zeros_of(load(p + k)));
        count_zero_windows(table::zero_windows[k] + 64 * w + kLanes * g, window);
      }
    }
    ones[w] = ~zero_bits;
  }
  if (m % 64 != 0) ones[words - 1] &= (std::uint64_t{1} << (m % 64)) - 1;
  ones[words] = 0;
}

// Cells j + k of the row, as bit j, for 0 < k < 64: past the row is zero.
inline std::uint64_t shifted(int w, int k) {
  return (ones[w] >> k) | (ones[w + 1] << (64 - k));
}

// Counts the run [first, first + d]; d = -1 is an empty run, which falls on
// the spare diagonal before the table. With kLogs, runs of dense cells or
// more are written to the log instead, and their increments go to the spare
// diagonal too: masks, not branches, since which runs those are is as random
// as the input.
template <bool kLogs>
inline void count_run(int first, int d) {
  if constexpr (kLogs) {
    table::run_log[table::logged] =
        static_cast<std::uint32_t>(d) << kStartBits | static_cast<std::uint32_t>(first);
    table::logged += d >= dense ? 1 : 0;
    const int counted = -static_cast<int>(d < dense);
    ++cou[first + (((d + 1) * stride) & counted)];
  } else {
    ++cou[(d + 1) * stride + first];
  }
}

// Positions along a row, with room for the overrun of flatten.
constexpr int kPositions = kMaxColumns + 2 + 64;
std::int32_t first_positions[kPositions];
std::int32_t second_positions[kPositions];

// Writes base + the position of each set bit of bits to out, in order, and
// returns how many there are. The first eight are written without branches,
// so that a word costs no mispredicted branch unless it has more than eight;
// up to eight entries past the count are overwritten.
inline int flatten(std::uint64_t bits, int base, std::int32_t *out) {
  const int count = __builtin_popcountll(bits);
  // The top bit keeps the count of trailing zeros defined once bits are used up.
  constexpr std::uint64_t kStop = std::uint64_t{1} << 63;
  for (int i = 0; i < 8; ++i) {
    out[i] = base + __builtin_ctzll(bits | kStop);
    bits &= bits - 1;
  }
  if (count > 8) {
    for (int i = 8; bits != 0; ++i) {
      out[i] = base + __builtin_ctzll(bits);
      bits &= bits - 1;
    }
  }
  return count;
}

// Counts the row's runs of more than K cells. Starts and ends of runs
// alternate along the row, so the k-th start pairs with the k-th end.
template <int K, bool kLogs>
inline void count_by_ends(int m) {
  const int words = (m + 63) / 64;
  std::int32_t *starts_at = first_positions;
  std::int32_t *ends_at = second_positions;
  int runs = 0;
  int ends_seen = 0;
  std::uint64_t before = 0;       // the cell before the word, as bit 0
  std::uint64_t long_before = 0;  // the previous word's long-run windows
  for (int w = 0; w < words; ++w) {
    const std::uint64_t o = ones[w];
    std::uint64_t starts = o & ~((o << 1) | before);
    std::uint64_t ends = o & ~((o >> 1) | (ones[w + 1] << 63));
    before = o >> 63;
    if constexpr (K > 0) {
      // Bit j is set when cells j ... j + K are all ones: a run that starts
      // there is longer than K, and so is one that ends K cells later.
      std::uint64_t windows = o;
      for (int k = 1; k <= K; ++k) windows &= shifted(w, k);
      starts &= windows;
      ends &= (windows << K) | (long_before >> (64 - K));
      long_before = windows;
    }
    runs += flatten(starts, 64 * w, starts_at + runs);
    ends_seen += flatten(ends, 64 * w, ends_at + ends_seen);
  }
  for (int i = 0; i < runs; ++i) count_run<kLogs>(starts_at[i], ends_at[i] - starts_at[i]);
}

// Counts the row's runs as the stretches between consecutive zeros, with a
// zero before the row and one after it; for rows with few zeros this is half
// the work of finding both ends of every run.
template <bool kLogs>
inline void count_by_zeros(int m) {
  const int words = (m + 63) / 64;
  std::int32_t *zeros = first_positions + 1;
  zeros[-1] = -1;
  int count = 0;
  for (int w = 0; w < words; ++w) {
    const std::uint64_t inside =
        (w == words - 1 && m % 64 != 0) ? (std::uint64_t{1} << (m % 64)) - 1 : ~std::uint64_t{0};
    count += flatten(~ones[w] & inside, 64 * w, zeros + count);
  }
  zeros[count++] = m;
  for (int i = 0; i < count; ++i) {
    const int first = zeros[i - 1] + 1;
    count_run<kLogs>(first, zeros[i] - first - 1);
  }
}

template <int K>
inline void record_with(const char *cells, int m) {
  scan_cells<K>(cells, m);
  // No run of a row is as long as m, so with dense == m nothing is logged.
  if (dense < m) {
    if (K == 0 && table::by_zeros) {
      count_by_zeros<true>(m);
    } else {
      count_by_ends<K, true>(m);
    }
  } else if (K == 0 && table::by_zeros) {
    count_by_zeros<false>(m);
  } else {
    count_by_ends<K, false>(m);
  }
}

}  // namespace

void scan_row(const char *cells, int m) {
  scan_cells<0>(cells, m);
}

void record(const char *cells, int m) {
  // A row logs fewer runs than it has cells.
  if (table::logged > table::kLogCapacity - (m + 2)) table::empty_log();
  switch (table::direct) {
    case 0:
      record_with<0>(cells, m);
      break;
    case 1:
      record_with<1>(cells, m);
      break;
    case 2:
      record_with<2>(cells, m);
      break;
    case 3:
      record_with<3>(cells, m);
      break;
    default:
      record_with<4>(cells, m);
      break;
  }
}

std::int32_t sweep_span(std::int32_t *__restrict cur, const std::int32_t *__restrict up,
                        const std::int32_t *__restrict up2, const std::int32_t *__restrict runs,
                        int lo, int hi, std::int32_t best) {
  if (runs != nullptr) {
    for (int l = lo; l < hi; ++l) {
      const std::int32_t v = runs[l] + up[l - 1] + up[l] - up2[l - 1];
      cur[l] = v;
      best = v > best ? v : best;
    }
  } else {
    for (int l = lo; l < hi; ++l) {
      const std::int32_t v = up[l - 1] + up[l] - up2[l - 1];
      cur[l] = v;
      best = v > best ? v : best;
    }
  }
  return best;
}

}  // namespace KERNELS_NS
