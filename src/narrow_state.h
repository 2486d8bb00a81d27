// The state of the table for narrow grids, shared by its bookkeeping
// (narrow_table.cpp) and its kernel (record_strided in row_kernels.cpp).
//
// A narrow row is short enough that the fixed cost of handling a row on its
// own, a few dozen cycles, is most of the work. Rows of the usual layout sit
// at a fixed stride s (word and separator), so the byte at offset q from a
// row start always holds column q mod s: the kernel looks at many rows per
// vector and never at a row alone, in one of three ways:
// - windows (m <= kWindowsUpTo): for every width k + 1 <= m, byte counters
//   count at each offset q the rows whose cells q ... q + k are all ones.
//   They are indexed by the offset within a period of P = lcm(64, s) bytes,
//   so that a 64-byte load always meets the same counters, and are added
//   into interval counts per column before they can wrap.
// - patterns (m <= kPatternsUpTo): a row is one of 2^m patterns; one count
//   per pattern, and the interval counts come from a superset sum at the end.
// - chunks (m <= kChunksUpTo, where separators change or long runs are
//   many; see chunks_pay in narrow_table.cpp): a row's cells are cut into
//   chunks of up to kMaxChunkBits, each one of few patterns, counted as
//   above; an interval that crosses from one chunk into the next is all
//   ones where the ones that end at the border and those that start there
//   reach past its ends, and each border counts its rows by those two
//   numbers. Rows are taken at their stride where the sampled rows sit at
//   one, and otherwise a word at a time, found from the whitespace: 2K - 1
//   increments a row for K chunks.
// - runs (m < kAllNarrowBelow): windows for the kRunWindows narrowest
//   widths when rows have many short runs, and the other runs counted by
//   start and length. Up to kNarrowBelow columns where windows are counted,
//   as far as the kernel set takes them (see windows_narrow_below); dense
//   rows only below kWideZerosFrom or kWideFrom (below).
#pragma once

#include <cstdint>

namespace narrow {

enum class Mode : std::uint8_t { none, windows, patterns, chunks, runs };

constexpr int kWindowsUpTo = 8;
constexpr int kPatternsUpTo = 16;
constexpr int kChunksUpTo = 64;
// A row of m cells has K = ceil(m / kMaxChunkBits) chunks of chunk_bits =
// ceil(m / K) cells, the last one maybe fewer: as few chunks as patterns of
// 13 cells allow, of about one size (26 cells are two chunks of 13, not
// three of 12, 12 and 2). Patterns of 14 cells, 64 KiB of counts a chunk,
// cost more than a chunk less saved at 56 columns (see chunks_pay).
constexpr int kMaxChunkBits = 13;
constexpr int kMaxChunks = (kChunksUpTo + kMaxChunkBits - 1) / kMaxChunkBits;
// A border count's index: the ones that start at the border, t <= m, times
// kBorderLeads, plus the ones that end at it within the chunk before it.
constexpr int kBorderLeads = 16;
static_assert(kMaxChunkBits < kBorderLeads, "a lead fits beside its t");
// Every grid narrower than kAllNarrowBelow is narrow, but for rows that the
// wide table takes by zeros: from kWideZerosFrom columns on where this
// table would take their zeros row by row, from kWideManyZerosFrom where it
// would and a 64-bit word holds kManyZeros of them or more, and from
// kWideFrom otherwise (see plan in narrow_table.cpp). The table holds grids
// narrower than kNarrowBelow.
constexpr int kAllNarrowBelow = 256;
constexpr int kWideZerosFrom = 150;
constexpr int kWideManyZerosFrom = 128;
constexpr int kManyZeros = 7;
constexpr int kWideFrom = 208;
constexpr int kNarrowBelow = 512;
constexpr int kRunWindows = 4;
constexpr int kMaxWindows = kWindowsUpTo > kRunWindows ? kWindowsUpTo : kRunWindows;

// The widest stride the kernel takes: a word and its separator.
constexpr int kMaxStride = 512;
// The longest period of the byte counters, lcm(64, s) <= 64 s.
constexpr int kMaxPeriod = 64 * kMaxStride;
// A byte counter takes one increment per period; folded before it wraps.
constexpr int kPeriodsPerFold = 255;

extern Mode mode;
extern int windows;  // widths 1 ... windows are counted by the byte counters

// The byte counters of one stride: bytes[k][q] counts the rows, since the
// last fold, whose cells at offsets q ... q + k of their period are all ones.
struct WindowCounters {
  alignas(64) std::uint8_t bytes[kMaxWindows][kMaxPeriod + 64];
  int stride;         // 0 while no rows are counted here
  int periods;        // periods begun since the last fold
  int touched_bytes;  // bytes[k][0 ... touched_bytes) may be non-zero
};

// Separators of changing lengths switch a grid between a few strides, every
// few rows: each keeps its own counters, so that a switch costs no fold
// (which, on every switch, took two thirds of the time of a grid of 40
// columns and mixed separators).
constexpr int kStridesKept = 4;

// The counters of stride s: those kept for it, or else the ones taken
// longest ago, folded first.
WindowCounters &counters_of_stride(int s, int m);

// Adds c into the interval counts and clears it.
void fold_windows(WindowCounters &c, int m);

// pattern_count[p]: rows whose cells form pattern p (bit j for cell j); in
// windows mode, those of the rows that were not at a stride and were taken
// a row at a time.
extern std::uint32_t pattern_count[1u << kPatternsUpTo];

// The bulk loops count the rows of up to kLaneBits cells in kPatternLanes
// tables in turn, added into pattern_count at the end: an increment waits
// on the one before it to the same counter, and rows of so few cells
// repeat their patterns often (see count_batch_patterns). An entry counts
// a group of rows_a_group(m) rows, its patterns side by side in kLaneBits
// bits or fewer: one increment for up to 3 rows of 4 cells.
constexpr int kPatternLanes = 4;
constexpr int kLaneBits = 12;
constexpr int rows_a_group(int m) {
  return m <= kLaneBits ? kLaneBits / m : 1;
}
extern std::uint32_t pattern_lanes[kPatternLanes][1u << kLaneBits];

// Whether rows of kCompressedWordsFrom to kCompressedWordsUpTo cells that
// are found word by word (see record_words) are found from their cells
// packed by a bit extract, where the kernel set has one and the CPU runs
// it fast; they are counted in groups in the lanes.
constexpr int kCompressedWordsFrom = 4;
constexpr int kCompressedWordsUpTo = 12;
static_assert(kCompressedWordsUpTo <= kLaneBits, "compressed rows are counted in the lanes");
constexpr bool compressed_width(int m) {
  return m >= kCompressedWordsFrom && m <= kCompressedWordsUpTo;
}
extern bool compress_words;

// In chunks mode, the cells of a chunk (see kMaxChunkBits).
extern int chunk_bits;
// chunk_count[i][p]: rows whose cells i * chunk_bits ... form pattern p.
// border_count[j - 1][t * kBorderLeads + lead]: rows whose cells are ones
// on exactly [q - lead, q + t) around the border q = j * chunk_bits, with the
// lead counted within the chunk before it only (at most chunk_bits).
extern std::uint32_t chunk_count[kMaxChunks][1u << kMaxChunkBits];
extern std::uint32_t border_count[kMaxChunks - 1][(kChunksUpTo + 1) * kBorderLeads];
// Whether rows in chunks are taken at their stride, up to a break in it, and
// word by word only from there: where the sampled rows all sit at one.
extern bool chunks_at_stride;

// word_window_count[k][l]: in windows mode, the rows that were not at a
// stride and were taken a word of bits at a time (see record_words), all
// ones on [l, l + k].
extern std::uint32_t word_window_count[kWindowsUpTo][kWindowsUpTo];

// The counters of run_count and gap_count lie in rows of count_row, m + 1
// rounded up to whole cache lines, which the plan sets. Rows of the widest
// grid, kNarrowBelow apart (2 KiB), put a narrower grid's counters on few
// of the L1 cache's sets (at 100 columns, 14 of its 64), so the runs of
// each row missed it. Packed, rows at density 0.9 took 0.89 to 0.96 of
// the time at 64 to 128 columns (bench/interleave 7 to 11, AVX2 and SSE2,
// Zen 3), and other grids about the same time.
extern int count_row;

// run_count[d * count_row + a]: runs of d + 1 cells from column a, of more
// than `windows` cells (the shorter ones are all in the window counts).
extern std::int32_t run_count[kNarrowBelow * kNarrowBelow];

// gap_count[a * count_row + z]: the runs that rows counted by zeros hold
// from column a up to the zero at column z (or the row's end, z = m):
// indexed by the two positions as they come, which saves the kernel the
// arithmetic of a run's length, and added into run_count at the end. The
// counter of a = z counts the empty runs between two adjacent zeros, so
// that the kernel needs no branch to skip them; it is never read, and may
// wrap.
extern std::uint32_t gap_count[kNarrowBelow * kNarrowBelow];

// In runs mode without windows: the runs are found between consecutive zeros
// (the separators count as zeros) instead of from both of their ends, which
// costs less when most cells are ones.
extern bool by_zeros;
// Then the positions of a row word's zeros that the kernel takes without a
// branch, 2, 4 or 8, as many as the sample's zeros make likely: fewer waste
// no work on rows with few zeros, more spare a mispredicted branch on rows
// with many. For the whole words of a row, and for its last word, which
// may hold fewer cells.
extern int zeros_unrolled;
extern int last_zeros_unrolled;
// Or, where rows are short or their zeros few, the zeros of a whole batch,
// with a mark past each row's cells, are taken a 64-bit word of the batch
// at a time, which spares each row its own loop; both unrollings are then
// the marks' of a word, up to 16.
extern bool by_marks;
// Runs found from both ends take this many positions of a batch word's run
// marks (two a run longer than the windows) without a branch.
extern int ends_unrolled;

}  // namespace narrow
