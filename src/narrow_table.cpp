#include "narrow_table.h"

#include <algorithm>
#include <cstring>

#include "bit_runs.h"
#include "unrolled_positions.h"

namespace narrow {

Mode mode = Mode::none;
int windows = 0;
std::uint32_t pattern_count[1u << kPatternsUpTo];
std::uint32_t pattern_lanes[kPatternLanes][1u << kLaneBits];
bool compress_words = false;
std::uint32_t word_window_count[kWindowsUpTo][kWindowsUpTo];
int chunk_bits = kMaxChunkBits;
std::uint32_t chunk_count[kMaxChunks][1u << kMaxChunkBits];
std::uint32_t border_count[kMaxChunks - 1][(kChunksUpTo + 1) * kBorderLeads];
bool chunks_at_stride = false;
int count_row = kNarrowBelow;
std::int32_t run_count[kNarrowBelow * kNarrowBelow];
std::uint32_t gap_count[kNarrowBelow * kNarrowBelow];
bool by_zeros = false;
int zeros_unrolled = 8;
int last_zeros_unrolled = 8;
int ends_unrolled = 8;
bool by_marks = false;

namespace {

WindowCounters window_counters[kStridesKept];
int next_counters = 0;  // the next to take for a new stride

// window_count[k][l]: rows, folded so far, that are all ones on [l, l + k].
std::int32_t window_count[kMaxWindows][kNarrowBelow];
// The rows folded in by record_runs add to the windows by the ends of their
// runs: copies_from[k][0 ... l], summed, is the copies all ones on [l, l +
// k], added into window_count at the end.
std::int32_t copies_from[kMaxWindows][kNarrowBelow + 1];

// Interval counts of two columns of the final pass over run_count.
std::uint32_t column[2][kNarrowBelow + 1];

// Bits l ... l + d set.
std::uint32_t interval_bits(int l, int d) {
  return ((std::uint32_t{2} << d) - 1) << l;
}

// Rows of 65 to 127 cells at one stride are found by zeros only where they
// hold fewer than one zero in this many cells (see plan).
constexpr int kRowZerosEvery = 12;

// Whether the runs of rows found by zeros cost less taken from the marks of
// whole batches (see count_batch_runs_by_marks) than row by row. Row by row,
// each word of a row writes its positions and the row's loop costs about
// 25 instructions; from marks, every 64 bytes of the batch write theirs and
// each mark's column costs about 3 more. Writing a word's positions costs
// about 4.5 instructions a position taken without a branch and 6 a word.
// (callgrind, instructions per byte from marks against row by row, AVX2 and
// SSE2: m = 17 to 33 at density 0.9, 0.77 to 0.93; m = 40, 1.0 and 1.03;
// m = 64, 1.20 and 1.22; density 0.95 to 0.99 at 17 to 200 columns, 0.62 to
// 1.01.)
// The unrollings are those of a row's whole words and its last word, and of
// a batch word of marks.
bool marks_beat_rows(int m, int zeros, int row_unrolled, int last_unrolled, int marks_unrolled) {
  const auto positions = [](int unrolled) { return 4.5 * unrolled + 6; };
  const int whole_words = (m - 1) / 64;
  const double rows = whole_words * positions(row_unrolled) + positions(last_unrolled) + 25;
  const double marks = (m + 1) / 64.0 * positions(marks_unrolled) + 3.0 * (zeros + 1);
  return marks < rows;
}

// Superset sums over the patterns of `bits` cells: afterwards counts[p] is
// the sum of the counts of every pattern that holds all the bits of p. For
// bit b, each block of 2^(b + 1) patterns adds its upper half, the
// patterns with bit b, into its lower half: contiguous runs, which the
// compiler vectorises. Pattern by pattern, with a test of bit b, it took
// 7.3 million instructions at m = 16, nearly a quarter of those of a 20 MB
// grid; this way 1.8 million (callgrind), and such grids take 0.89 to 0.95
// of the time (bench/interleave 15, AVX2 and SSE2).
void add_supersets(std::uint32_t *counts, int bits) {
  const std::uint32_t patterns = std::uint32_t{1} << bits;
  for (int b = 0; b < bits; ++b) {
    const std::uint32_t half = std::uint32_t{1} << b;
    for (std::uint32_t block = 0; block < patterns; block += 2 * half) {
      std::uint32_t *const without = counts + block;
      const std::uint32_t *const with = without + half;
      for (std::uint32_t p = 0; p < half; ++p) without[p] += with[p];
    }
  }
}

// Chunks: an interval within chunk i is all ones in the rows whose chunk
// pattern holds its bits; one that reaches from chunk j - 1 across the
// border q = j * chunk_bits is counted there, and only there, by the rows
// with at least q - l ones before it and r - q + 1 after it.
void accumulate_chunks(int m, std::int32_t *widest) {
  const int c = chunk_bits;
  for (int first = 0; first < m; first += c) {
    std::uint32_t *counts = chunk_count[first / c];
    const int bits = std::min(c, m - first);
    add_supersets(counts, bits);
    for (int d = 0; d < bits; ++d) {
      for (int l = 0; l + d < bits; ++l) {
        widest[d] = std::max(widest[d], static_cast<std::int32_t>(counts[interval_bits(l, d)]));
      }
    }
  }
  for (int q = c; q < m; q += c) {
    std::uint32_t *counts = border_count[q / c - 1];
    const auto at = [&](int t, int lead) -> std::uint32_t & {
      return counts[t * kBorderLeads + lead];
    };
    // Sums over every t' >= t and lead' >= lead.
    for (int t = m - q; t >= 0; --t) {
      for (int lead = c; lead >= 0; --lead) {
        if (lead < c) at(t, lead) += at(t, lead + 1);
        if (t < m - q) at(t, lead) += at(t + 1, lead) - (lead < c ? at(t + 1, lead + 1) : 0);
      }
    }
    for (int l = q - c; l < q; ++l) {
      for (int r = q; r < m; ++r) {
        widest[r - l] = std::max(widest[r - l], static_cast<std::int32_t>(at(r - q + 1, q - l)));
      }
    }
  }
}

// The chunks of a row of m cells (see kMaxChunkBits).
int chunks_of(int m) {
  return (m + kMaxChunkBits - 1) / kMaxChunkBits;
}

// Whether the runs' kernel counts the kRunWindows narrowest widths with
// windows, for rows of short_runs runs as short as those a row. Windows cost
// a few vector operations per 64 bytes of every row; the runs they spare
// cost their bounds and an increment each, about the same as the windows
// at a short run per 8 cells where positions come a vector at a time, and
// per 16 cells where they come a bit at a time (m = 64, random rows:
// windows took 0.86 of the time at density 0.08 with AVX2, 1.01 at 0.05;
// 0.97 and 1.17 with SSE2).
bool runs_take_windows(int m, int short_runs, bool vector_positions) {
  return (vector_positions ? 8 : 16) * short_runs > m;
}

// Whether rows of m cells cost less in chunks, 2K - 1 increments a row for
// K chunks whatever its cells, than in the runs' kernel.
// - Rows whose separators change, which that kernel gathers into one
//   layout: bench/interleave 11, a new separator every 1 to 8 rows,
//   chunks of 11 cells over gathered, 20 to 64 columns: SSE2 0.57 to 0.80
//   at density 0.9, 0.72 to 0.88 at 0.5; AVX2 0.59 to 0.88 and 0.88 to
//   1.02. AVX-512, which gathers in wider vectors, gains up to four chunks
//   (0.75 to 0.96 at density 0.9, 0.87 to 1.02 at 0.5) but not at five or
//   six: 0.92 to 1.0 at density 0.9, 1.03 and 1.05 at 0.5. Chunks of up
//   to 12 cells, fewer of them, over those of 11: 0.85 to 0.99 where a row
//   has a chunk less (24 to 58 columns, every set), 0.98 to 1.02 where not.
//   Chunks of up to 13 over 12, where a row has a chunk less (AVX2 and
//   SSE2 on a Zen 3 EPYC, bench/interleave 11, 20 MB, density 0.5 and
//   0.9, at one stride and with mixed separators): 0.78 to 0.83 at 25 and
//   26 columns, 0.86 to 0.91 at 39, 0.93 to 0.99 at 52, 0.96 to 0.97 at 63
//   and 64; 0.97 to 1.01 where not (24, 32, 33, 48). Up to 14 over 13:
//   0.82 to 0.97 at 27, 28, 40 and 42 columns and density 0.9, but 1.04
//   and 1.16 at 56 and density 0.5, whose four tables of 64 KiB crowd the
//   cache.
// - Rows at one stride, which that kernel takes many to a vector, cost it
//   little but for the runs it finds one by one, and for its windows where
//   its vectors are narrow. With windows, chunks (taken at the stride) pay
//   from a share of a run longer than them a chunk that depends on the
//   kernel set (chunks_long_tenths, with its measurements); without, from
//   about K - 1 runs a row (one long run a row at a random place, 64
//   columns: 1.37 and 1.22 of the time with AVX2 and SSE2). Up to four
//   chunks with AVX-512, and where a row holds about as many zeros as
//   chunks (density 0.95: 1.0 to 1.12 of the runs' time with AVX2, 1.0
//   with SSE2; 0.9: 0.83 to 0.92 and 0.82 to 0.85), so that rows of one
//   long run stay with the runs.
bool chunks_pay(int m, bool strides_break, const SampledRows &sample, bool vector_positions,
                int long_tenths) {
  const int chunks = chunks_of(m);
  if (vector_positions && chunks > 4) return false;
  if (strides_break) return true;
  // Without windows, where positions come a vector at a time, the short
  // runs cost the runs' kernel little (density 0.1, 33 and 48 columns,
  // counted against it: 1.05 to 1.08 of the time with AVX-512).
  const int one_by_one = sample.long_runs + (vector_positions ? 0 : sample.short_runs);
  const bool beats_runs = runs_take_windows(m, sample.short_runs / sample.rows, vector_positions)
                              ? 10 * sample.long_runs >= long_tenths * chunks * sample.rows
                              : 5 * one_by_one >= (5 * chunks - 6) * sample.rows;
  return beats_runs && 4 * sample.zeros >= 3 * chunks * sample.rows;
}

}  // namespace

Mode plan(int m, bool allowed, const SampledRows &sample, bool few_zeros, bool wide_by_zeros,
          bool vector_positions, int windows_below, bool strides_break, int chunks_long_tenths) {
  const int long_runs = sample.long_runs / sample.rows;  // a row, as the others below
  const int short_runs = sample.short_runs / sample.rows;
  const int zeros = sample.zeros / sample.rows;
  by_zeros = false;
  by_marks = false;
  count_row = std::min(kNarrowBelow, (m + 1 + 15) / 16 * 16);
  zeros_unrolled = 8;
  last_zeros_unrolled = 8;
  ends_unrolled = 8;
  if (!allowed || m >= kNarrowBelow) {
    mode = Mode::none;
    windows = 0;
  } else if (m <= kWindowsUpTo) {
    mode = Mode::windows;
    windows = m;
  } else if (m <= kPatternsUpTo) {
    mode = Mode::patterns;
    windows = 0;
  } else if (m <= kChunksUpTo &&
             chunks_pay(m, strides_break, sample, vector_positions, chunks_long_tenths)) {
    mode = Mode::chunks;
    windows = 0;
    chunk_bits = (m + chunks_of(m) - 1) / chunks_of(m);
    chunks_at_stride = !strides_break;
  } else {
    mode = Mode::runs;
    windows = runs_take_windows(m, short_runs, vector_positions) ? kRunWindows : 0;
    if (m >= kAllNarrowBelow && (windows == 0 || m >= windows_below)) {
      mode = Mode::none;
      windows = 0;
      return mode;
    }
    // A zero costs one position and an increment, a run two positions and
    // an increment; the zeros would also count the runs the windows took.
    // Where positions come a vector at a time, both ends measured faster
    // (m = 31, density 0.9: the zeros took 1.16 times as long; 0.9 of the
    // time with AVX2). Zeros are taken row by row, both ends from the bits
    // of a whole batch. A row of two 64-bit words, the second not whole,
    // pays a loop and a word of positions for its last few cells, so there
    // both ends cost less where a row holds a zero in kRowZerosEvery cells
    // or more. bench/interleave 9 to 15, both ends over zeros, AVX2 and
    // SSE2, rows at one stride, three to five runs each: density 0.9 at 65
    // and 66 columns 0.81 to 0.98, at 70 to 100 0.81 to 1.06 (median
    // 0.98); density 0.92 at 70 columns 0.96 and 0.90; density 0.94 and
    // 0.95 at 65 to 200 columns 1.04 to 1.15. Wider rows gained less in
    // time (0.88 to 1.08 at 128 to 255 columns, density 0.9) and cost more
    // instructions (callgrind, AVX2: 1.08 at 129 columns, 1.26 at 255,
    // where at 65 columns 0.94), so they keep the zeros. Rows whose strides
    // break in the sample take the same rule: from both ends they took 0.81
    // to 0.99 of the time of the zeros row by row on a Zen 3 EPYC
    // (bench/interleave 7 and 9, AVX2 and SSE2, 20 MB of 65 to 127 columns
    // at densities 0.85 to 0.93, a new separator every 1 to 8 rows; 0.91
    // to 0.95 on 200 MB of 100 at 0.9), where an earlier measurement, on
    // another machine, had found them no faster (0.97 to 1.05 at density
    // 0.9).
    const bool two_words = m > 64 && m < 128;
    const bool rows_pay = !two_words || kRowZerosEvery * sample.zeros < m * sample.rows;
    by_zeros = windows == 0 && few_zeros && !vector_positions && rows_pay;
    zeros_unrolled = unrolled_positions(zeros, m, 64);
    last_zeros_unrolled = unrolled_positions(zeros, m, m - (m - 1) / 64 * 64);
    // A batch's marks, its zeros and the ends of its rows, come about m + 1
    // bytes apart, zeros + 1 to a row.
    const int marks_unrolled = unrolled_positions(zeros + 1, m + 1, 64, kBatchSixteenAbove);
    by_marks =
        by_zeros && marks_beat_rows(m, zeros, zeros_unrolled, last_zeros_unrolled, marks_unrolled);
    if (by_marks) zeros_unrolled = last_zeros_unrolled = marks_unrolled;
    // Rows that the wide table would take by zeros go there: it computes
    // their runs' counters in vectors and applies them in one loop across
    // rows, where this kernel takes each run's column and increment one by
    // one. That pays from about 150 columns against this kernel's zeros row
    // by row, and from about 200 against its batches' marks, its run ends
    // and its windows. bench/interleave 9 to 21, wide over narrow, random
    // rows:
    // - by zeros row by row (AVX2 and SSE2, density 0.9): 0.93 to 0.99 at
    //   150 columns, 0.88 to 0.97 at 180 to 255 (LF, CRLF, mixed
    //   separators, repeated rows, an all-ones first row), 0.91 and 0.93 on
    //   200 MB of 255 with mixed separators; 1.0 to 1.03 at 129 and 140,
    //   1.15 to 1.31 at 65 to 80;
    // - by marks (AVX2 and SSE2, density 0.95 and 0.99): 1.05 to 1.09 at
    //   150 and density 0.95 (0.92 and 0.94 at 0.99), 0.91 to 1.03 at 200,
    //   0.82 to 1.01 at 208 to 255;
    // - from both ends (AVX-512, density 0.9 to 0.99): 1.01 to 1.10 at 150
    //   to 170, 0.91 to 1.04 at 192 to 224, 0.88 to 0.96 at 255;
    // - with windows (AVX2 and SSE2, density 0.8 to 0.85, 208 to 255
    //   columns): SSE2 0.80 to 0.85, AVX2 0.97 to 1.02.
    // Rows that the wide table would take with direct widths stay: at
    // density 0.85 it took 1.06 to 1.43 of the time at 150 to 255 columns,
    // but for SSE2 at 255 (0.94).
    // Row by row, a word takes 8 zeros without a branch, and past about 7
    // a word most rows mispredict the loop after them; wide over narrow at
    // 128 to 149 columns (AVX2 and SSE2 on a Zen 3 EPYC, bench/interleave
    // 11): density 0.86 and 0.87, 9 and 8.3 zeros a word, 0.74 to 0.92;
    // 0.88, 7.7 a word, 0.80 to 1.0; 0.9, 6.4 a word, 0.91 to 1.05 (1.02
    // to 1.05 at 129 and 130 columns).
    const bool many_zeros = kManyZeros * m * sample.rows <= 64 * sample.zeros;
    const int wide_from = !by_zeros || by_marks ? kWideFrom
                          : many_zeros          ? kWideManyZerosFrom
                                                : kWideZerosFrom;
    if (wide_by_zeros && m >= wide_from) {
      mode = Mode::none;
      windows = 0;
      by_zeros = false;
      by_marks = false;
      return mode;
    }
    // From both ends, two marks a run the windows leave, about m + 1 bytes
    // apart in a batch. A fixed 2 with windows left density 0.8 (7 marks to a
    // word) to the loop past them, whose exit mispredicts, on nearly every
    // word; taken without a branch, they cost 1.12 times the instructions at
    // 50 and 70 columns but 0.93 of the time (AVX2).
    const int left = windows > 0 ? long_runs : long_runs + short_runs;
    ends_unrolled = unrolled_positions(2 * left, m + 1, 64, kBatchSixteenAbove);
  }
  return mode;
}

void record_row(const char *cells, int m) {
  if (mode == Mode::patterns) {
    std::uint32_t pattern = 0;
    for (int j = 0; j < m; ++j) pattern |= std::uint32_t{cells[j] != '0'} << j;
    ++pattern_count[pattern];
    return;
  }
  if (mode == Mode::chunks) {
    const int c = chunk_bits;
    for (int first = 0; first < m; first += c) {
      std::uint32_t pattern = 0;
      for (int j = first; j < std::min(m, first + c); ++j) {
        pattern |= std::uint32_t{cells[j] != '0'} << (j - first);
      }
      ++chunk_count[first / c][pattern];
    }
    for (int q = c; q < m; q += c) {
      int lead = 0;
      while (lead < c && cells[q - 1 - lead] != '0') ++lead;
      int t = 0;
      while (q + t < m && cells[q + t] != '0') ++t;
      ++border_count[q / c - 1][t * kBorderLeads + lead];
    }
    return;
  }
  // Each run of ones [first, j): its windows of up to `windows` cells, and
  // the run itself when it is longer.
  int first = 0;
  for (int j = 0; j <= m; ++j) {
    if (j < m && cells[j] != '0') continue;
    for (int l = first; l < j; ++l) {
      for (int k = 0; k < windows && l + k < j; ++k) ++window_count[k][l];
    }
    if (j - first > windows) ++run_count[(j - first - 1) * count_row + first];
    first = j + 1;
  }
}

void record_runs(const std::int32_t *firsts, const std::int32_t *stops, int runs,
                 std::uint32_t copies) {
  const auto added = static_cast<std::int32_t>(copies);
  for (int i = 0; i < runs; ++i) {
    const int first = firsts[i];
    const int stop = stops[i];
    add_run_windows(copies_from, windows, first, stop, added);
    if (stop - first > windows) run_count[(stop - first - 1) * count_row + first] += added;
  }
}

WindowCounters &counters_of_stride(int s, int m) {
  for (WindowCounters &kept : window_counters) {
    if (kept.stride == s) return kept;
  }
  WindowCounters &c = window_counters[next_counters];
  next_counters = (next_counters + 1) % kStridesKept;
  if (c.stride != 0) fold_windows(c, m);
  c.stride = s;
  return c;
}

void fold_windows(WindowCounters &c, int m) {
  // Offset q of the period holds column q mod s; a row's bytes past its
  // windows' cells are separators, and hold no count. Row by row, the inner
  // loop is a plain sum of bytes into words, which the compiler vectorises.
  const int s = c.stride;
  for (int start = 0; start < c.touched_bytes; start += s) {
    const int cells = std::min(s, c.touched_bytes - start);
    for (int k = 0; k < windows; ++k) {
      const std::uint8_t *bytes = c.bytes[k] + start;
      std::int32_t *counts = window_count[k];
      for (int col = 0; col < std::min(cells, m - k); ++col) counts[col] += bytes[col];
    }
  }
  for (int k = 0; k < windows; ++k) {
    std::memset(c.bytes[k], 0, static_cast<std::size_t>(c.touched_bytes));
  }
  c.periods = 0;
  c.touched_bytes = 0;
}

void accumulate(int m, std::int32_t *widest) {
  for (WindowCounters &c : window_counters) {
    if (c.stride != 0) fold_windows(c, m);
  }
  std::fill(widest, widest + m, 0);
  if ((mode == Mode::patterns || mode == Mode::windows) && m <= kLaneBits) {
    // Each lane entry counts a group of rows; each row of it counts its
    // pattern.
    const int group = rows_a_group(m);
    const std::uint32_t row = (std::uint32_t{1} << m) - 1;
    for (const auto &lane : pattern_lanes) {
      for (std::uint32_t p = 0; p < (std::uint32_t{1} << (group * m)); ++p) {
        if (lane[p] == 0) continue;
        for (int k = 0; k < group; ++k) pattern_count[p >> (k * m) & row] += lane[p];
      }
    }
  }
  if (mode == Mode::patterns) {
    // Superset sums: afterwards pattern_count[p] counts the rows whose
    // pattern holds every bit of p, which for an interval's bits is the rows
    // all ones on it. Each is at most n.
    add_supersets(pattern_count, m);
    for (int d = 0; d < m; ++d) {
      for (int l = 0; l + d < m; ++l) {
        widest[d] =
            std::max(widest[d], static_cast<std::int32_t>(pattern_count[interval_bits(l, d)]));
      }
    }
    return;
  }
  if (mode == Mode::chunks) {
    accumulate_chunks(m, widest);
    return;
  }
  if (mode == Mode::windows) {
    for (int d = 0; d < m; ++d) {
      for (int l = 0; l + d < m; ++l) {
        window_count[d][l] += static_cast<std::int32_t>(word_window_count[d][l]);
      }
    }
    // Rows taken as patterns (by their words, see record_words).
    for (std::uint32_t p = 0; p < (std::uint32_t{1} << m); ++p) {
      if (pattern_count[p] == 0) continue;
      for (int d = 0; d < m; ++d) {
        for (int l = 0; l + d < m; ++l) {
          if ((p & interval_bits(l, d)) == interval_bits(l, d)) {
            window_count[d][l] += static_cast<std::int32_t>(pattern_count[p]);
          }
        }
      }
    }
  }
  for (int k = 0; k < windows; ++k) sum_run_windows(copies_from[k], window_count[k], m);
  for (int d = 0; d < std::min(windows, m); ++d) {
    widest[d] = *std::max_element(window_count[d], window_count[d] + (m - d));
  }
  if (mode != Mode::runs) return;
  // C(l, r), the rows all ones on [l, r] through a run longer than
  // `windows`, is a two-dimensional sum over the runs [a, b] with a <= l and
  // b >= r: C(l, r) = R(l, r) + C(l - 1, r) + C(l, r + 1) - C(l - 1, r + 1),
  // taken column by column from the last; a column reads only what the one
  // after it has just written. Sums are modulo 2^32, where they are exact:
  // every true count is at most n < 2^31. Index 0 is l = -1.
  std::fill(column[0], column[0] + m + 1, 0);
  std::fill(column[1], column[1] + m + 1, 0);
  for (int r = m - 1; r >= 0; --r) {
    std::uint32_t *cur = column[r % 2];
    const std::uint32_t *next = column[(r + 1) % 2];  // C(., r + 1)
    for (int l = 0; l <= r; ++l) {
      // The run [l, r] as counted from its ends, and as counted by zeros.
      const std::uint32_t runs = static_cast<std::uint32_t>(run_count[(r - l) * count_row + l]) +
                                 gap_count[l * count_row + r + 1];
      cur[l + 1] = runs + cur[l] + next[l + 1] - next[l];
      if (r - l >= windows)
        widest[r - l] = std::max(widest[r - l], static_cast<std::int32_t>(cur[l + 1]));
    }
  }
}

void clear(int m) {
  for (WindowCounters &c : window_counters) {
    for (int k = 0; k < windows; ++k) {
      std::memset(c.bytes[k], 0, static_cast<std::size_t>(c.touched_bytes));
    }
    c.stride = 0;
    c.periods = 0;
    c.touched_bytes = 0;
  }
  next_counters = 0;
  for (auto &counts : window_count) std::fill(counts, counts + kNarrowBelow, 0);
  for (auto &counts : copies_from) std::fill(counts, counts + kNarrowBelow + 1, 0);
  if (mode == Mode::patterns || mode == Mode::windows) {
    std::fill(pattern_count, pattern_count + (std::size_t{1} << m), 0u);
    if (m <= kLaneBits) {
      const std::size_t entries = std::size_t{1} << (rows_a_group(m) * m);
      for (auto &lane : pattern_lanes) std::fill(lane, lane + entries, 0u);
    }
  }
  for (auto &counts : word_window_count) std::fill(counts, counts + kWindowsUpTo, 0u);
  if (mode == Mode::chunks) {
    for (auto &counts : chunk_count) std::fill(counts, counts + (1u << kMaxChunkBits), 0u);
    for (auto &counts : border_count) std::fill(counts, counts + (m + 1) * kBorderLeads, 0u);
  }
  if (mode == Mode::runs) {
    std::fill(run_count, run_count + m * count_row, 0);
    std::fill(gap_count, gap_count + (m + 1) * count_row, 0u);
  }
  mode = Mode::none;
  windows = 0;
  compress_words = false;
  by_zeros = false;
  by_marks = false;
  zeros_unrolled = 8;
  last_zeros_unrolled = 8;
  ends_unrolled = 8;
}

}  // namespace narrow
