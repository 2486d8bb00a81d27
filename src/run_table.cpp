#include "run_table.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "bit_runs.h"
#include "large_pages.h"
#include "long_runs.h"
#include "narrow_table.h"
#include "row_kernels.h"
#include "table_state.h"
#include "unrolled_positions.h"
#include "whitespace.h"

// Where large pages are available, cou is aligned to one, so that its
// counted diagonals can take them from the first (see request_large_pages),
// and sits in .lbss, which the linker places after .bss (as GCC's large
// data model does). Aligned within .bss instead, it moved the objects after
// it, and wide grids that took no large page took 1.02 to 1.05 of the time
// (bench/interleave 21, AVX2, m5004-rand0.8 and m5004-rand0.9-200MB); in
// .lbss, 0.98 to 1.024. Clang takes a section by name as data to be stored
// in the file unless its pragma names it the zeroed data's.
#if LARGE_PAGES_AVAILABLE && defined(__clang__)
#pragma clang section bss = ".lbss.cou"
alignas(large_pages::kBytes) std::int32_t cou[kCouSize];
#pragma clang section bss = ""
#elif LARGE_PAGES_AVAILABLE
alignas(large_pages::kBytes) __attribute__((section(".lbss.cou"))) std::int32_t cou[kCouSize];
#else
alignas(64) std::int32_t cou[kCouSize];
#endif
alignas(64) char t[kTableSize + kRowSlack];

namespace table {

int direct = 0;
int logged_from = 0;
int stride = 0;
bool by_zeros = false;
int zeros_unrolled = 8;
int ends_unrolled = 8;
bool batched = false;
bool log_untested = false;
alignas(64) std::uint64_t ones[kWords + 1];
alignas(64) std::uint8_t zero_windows[kMaxDirect][kWords * 64 + 64];
alignas(64) std::uint64_t window_planes[kMaxDirect][kWindowPlanes][kWords + 1];
std::uint32_t run_log[kLogCapacity + kLogSlack];
int logged = 0;

namespace {

constexpr int kChunk = 1024;
constexpr int kChunks = (kMaxStride + kChunk - 1) / kChunk;

bool planned = false;
int columns = 0;         // m of the grid being recorded
bool is_narrow = false;  // the grid goes to the narrow table
int forced_direct = -1;
bool compressed_words_allowed = true;  // see allow_compressed_words
int kernel_limit = INT_MAX;  // the widest set; constant, so set before any other unit runs
int kernel_in_use = 0;       // of the plan

// The kernels of the plan: the widest set the CPU has, within kernel_limit.
void (*record_kernel)(const char *, int) = nullptr;
void (*scan_kernel)(const char *, int) = nullptr;
std::int64_t (*rows_kernel)(const char *, const char *, int, std::int64_t, int *) = nullptr;
std::int64_t (*strided_kernel)(const char *, const char *, int, std::int64_t,
                               const char **) = nullptr;
std::int64_t (*words_kernel)(const char *, const char *, int, std::int64_t,
                             const char **) = nullptr;
std::int32_t (*sweep_kernel)(std::int32_t *, const std::int32_t *, const std::int32_t *,
                             const std::int32_t *, int, int, std::int32_t) = nullptr;

// direct_count[k][l]: the flushed rows that are all ones on [l, l + k].
std::int32_t rows_unflushed = 0;
// Of those, the rows recorded one at a time (record_row), which every
// kernel set counts in zero_windows.
std::int32_t rows_alone = 0;
std::int32_t direct_count[kMaxDirect][kWords * 64 + 64];
// Rows counted by their copies (record_copies_wide) add to the direct
// widths by the ends of their runs: copies_from[k][0 ... l], summed, is the
// copies all ones on [l, l + k], added into direct_count at the end. A run
// then costs two additions a width, not one for each of its cells.
std::int32_t copies_from[kMaxDirect][kWords * 64 + 64];

// Where the kernels count the direct widths in window_planes, each flush
// adds those planes into wider ones, bit-sliced too, and only every
// kFlushesPerTotal flushes are those totals added into direct_count:
// adding planes takes a few operations for 64 counters, adding into
// direct_count a few for each set bit.
bool sliced_windows = false;  // of the plan's kernel set
constexpr int kFlushesPerTotal = 64;
constexpr int kTotalPlanes = table::bits_for(kFlushesPerTotal * kRowsPerFlush);
static_assert(kTotalPlanes <= 31, "a total fits in direct_count");
std::uint64_t total_planes[kMaxDirect][kTotalPlanes][kWords + 1];
int flushes_untotalled = 0;

// touched[d][c] is set once an emptied log added to chunk c of diagonal
// d >= logged_from; the sweep reads those chunks of cou and no others.
unsigned char touched[kMaxColumns][kChunks];
int longest_emptied = -1;

// The log sorted by run length, for the sweep: the starts of diagonal d are
// sorted_starts[log_first[d] ... log_first[d + 1]). Until then, scratch for
// emptying the log (add_logged_below).
std::uint16_t sorted_starts[kLogCapacity];
int log_first[kMaxColumns + 2];

// widest[d] is the largest number of rows that are all ones on an interval of
// d + 1 columns, set by accumulate_runs.
std::int32_t widest[kMaxColumns];

// Interval counts of the three diagonals the sweep needs at once, each
// preceded by a zero for l = -1.
std::int32_t sweep[3][kMaxStride + 1];

// Where the table does not fit in the L2 cache, the runs of up to one of
// these many cells, which most runs are, are counted in cou at once
// (diagonals d < kShortDiagonals[i]) and the longer ones logged: the fewest
// past which fewer than one counted run in kFewLongRuns lies, of those whose
// diagonals take at most kShortDiagonalBytes of cou. A logged run costs far
// more than a counted one (its store, and its sort and sweep at the end),
// and the diagonals a few long runs touch cost little cache. (Against 32
// alone, bench/interleave 11, AVX2 and SSE2 on a Zen 3 EPYC: 64 took 0.90
// to 0.97 of the time at density 0.9 and 5004 columns, 0.79 to 0.93 at
// 0.92 to 0.95 and 600 to 5004; 0.96 to 0.98 at 0.86 on up to 2000
// columns, but 1.0 at 5004 and 1.01 to 1.04 at 0.8 and 0.85. 128 over 64:
// 0.83 to 0.96 at 0.95 and 0.97 on up to 2000 columns, 1.01 at 0.92, and
// at 5004 columns 1.08 with AVX2 at 0.95, which its 2.6 MB keep out.)
constexpr int kShortDiagonals[] = {32, 64, 128};
constexpr int kShortChoices = sizeof kShortDiagonals / sizeof kShortDiagonals[0];
constexpr int kFewLongRuns = 128;
// Where the longer choice's diagonals take large pages (see
// kLargePagesFrom), they cost one page fault rather than one for each 4 KiB
// of the shorter choice's, which keep small pages (no shorter choice
// reaches them within kShortDiagonalBytes), and fewer long runs pay for
// them: from one in kFewLongRunsToLargePages. 64 diagonals rather than
// 32 at 5004 columns, by zeros at density 0.75 to 0.85 (bench/interleave
// 15, 20 MB, own = AVX2 and SSE2): 0.93 to 0.97; with the program's one
// threshold for every width (one in 2048 wherever), 1.016 to 1.026 at
// 2000 columns and densities 0.75 and 0.8 with the direct widths, whose
// 64 diagonals (528 KB) keep small pages.
constexpr int kFewLongRunsToLargePages = 2048;
constexpr std::int64_t kShortDiagonalBytes = std::int64_t{3} << 19;
// The census finds runs past each choice by doubling a window's width from
// one cell, so each choice must be a power of two, and larger than the one
// before.
constexpr bool doubling_reaches_every_choice() {
  for (int i = 0; i < kShortChoices; ++i) {
    const int d = kShortDiagonals[i];
    if (d <= 0 || (d & (d - 1)) != 0 || (i > 0 && d <= kShortDiagonals[i - 1])) return false;
  }
  return true;
}
static_assert(doubling_reaches_every_choice(), "the census's doubling reaches every choice");

// What a sample of rows says about the grid's runs, summed over its rows.
struct RowCensus {
  int rows;                     // in the sample
  int runs;                     // all runs of ones
  int zeros;                    // all zero cells
  int exactly[kMaxDirect + 1];  // exactly[k]: runs of exactly k cells
  int longer[kShortChoices];    // runs of more than kShortDiagonals[i] cells
};

// The share of vectors of counter indexes holding a long run from which
// they are logged untested (see plan): a test that mispredicts that often
// costs about what logging every vector does.
constexpr double kUntestedLogShare = 0.125;

// Adds the row in ones[] to c.
void census(int m, RowCensus &c) {
  ++c.rows;
  const int words = (m + 63) / 64;
  std::uint64_t before = 0;
  for (int w = 0; w < words; ++w) {
    const std::uint64_t o = ones[w];
    const std::uint64_t starts = o & ~((o << 1) | before);
    before = o >> 63;
    c.runs += __builtin_popcountll(starts);
    c.zeros += (w == words - 1 ? m - 64 * w : 64) - __builtin_popcountll(o);
    std::uint64_t windows = o;  // cells j ... j + k - 1 are all ones
    for (int k = 1; k <= kMaxDirect; ++k) {
      const std::uint64_t next = (o >> k) | (ones[w + 1] << (64 - k));
      const std::uint64_t longer = windows & next;
      c.exactly[k] += __builtin_popcountll(starts & windows & ~longer);
      windows = longer;
    }
  }
  // Bit j of window is set when cells j ... j + width - 1 are all ones. The
  // width doubles, 1, 2, 4, ... cells, and a run that starts at j is longer
  // than kShortDiagonals[i] cells when one more cell is a one too. Past the
  // row every word is zero, as far as the widest shift reaches.
  constexpr int kPad = kShortDiagonals[kShortChoices - 1] / 64 + 1;
  std::uint64_t row[kWords + kPad] = {};
  std::uint64_t window[kWords + kPad] = {};
  for (int w = 0; w < words; ++w) row[w] = window[w] = ones[w];
  // Bit j of what is left is set only where bit j + shift of by is too.
  const auto narrow_by = [&](std::uint64_t *left, const std::uint64_t *by, int shift) {
    const int skip = shift / 64;
    const int bit = shift % 64;
    for (int w = 0; w < words; ++w) {
      left[w] &= bit == 0 ? by[w + skip] : (by[w + skip] >> bit) | (by[w + skip + 1] << (64 - bit));
    }
  };
  std::uint64_t past[kWords + kPad];
  int width = 1;
  for (int i = 0; i < kShortChoices; ++i) {
    for (; width < kShortDiagonals[i]; width *= 2) narrow_by(window, window, width);
    for (int w = 0; w < words; ++w) past[w] = window[w];
    narrow_by(past, row, kShortDiagonals[i]);
    std::uint64_t one_before = 0;
    for (int w = 0; w < words; ++w) {
      const std::uint64_t starts = row[w] & ~((row[w] << 1) | one_before);
      one_before = row[w] >> 63;
      c.longer[i] += __builtin_popcountll(starts & past[w]);
    }
  }
}

// Chooses how the grid is counted from a sample of its rows. Counting a width
// directly costs a few vector operations per 64 cells of every row; leaving
// its runs to the run counter costs their positions and an increment each,
// which measured about the same as a level of direct counting when a width
// has a run per 200 cells. (Grids narrower than narrow::kAllNarrowBelow go
// to the narrow table, or, with direct widths forced for tests, never ask.)
int choose_direct(const RowCensus &sample, int m) {
  const int words = (m + 63) / 64;
  int widths = 0;
  while (widths < kMaxDirect && 3 * sample.exactly[widths + 1] > words * sample.rows) ++widths;
  return widths;
}

// The sample's runs longer than `widths` cells: those the direct widths
// leave to the run counts.
int runs_longer_than(const RowCensus &sample, int widths) {
  int left = sample.runs;
  for (int k = 1; k <= widths; ++k) left -= sample.exactly[k];
  return left;
}

// Whether, on rows found by zeros, counting every run between zeros costs
// less than counting the direct widths and finding the ends of the longer
// runs: a zero costs its position and an increment, all taken in vectors, a
// longer run two positions and an increment, and the direct widths a few
// vector operations per 64 cells each. So the zeros win where twice the
// longer runs, weighed by what the direct widths cost the kernel set
// (zeros_over_direct_tenths, with its measurements), reach the zeros; a
// third more below kZerosFavouredBelow columns, where the zeros measured
// faster still against the direct widths.
constexpr int kZerosFavouredBelow = 768;

bool zeros_beat_direct(const RowCensus &sample, int widths, int m, int tenths) {
  const int weight = m < kZerosFavouredBelow ? tenths * 4 / 3 : tenths;
  return 2 * weight * runs_longer_than(sample, widths) >= 10 * sample.zeros;
}

// The rows that plan_from_rows offered: the first row's word and the end of
// the block it lies in, and how many rows the grid has.
const char *offered_first = nullptr;
const char *offered_end = nullptr;
std::int64_t offered_rows = 0;

// A sample of this many rows at most, and of at most this many bytes, costs
// little next to the grid, yet one odd row among them moves no total much.
constexpr int kSampleRows = 32;
constexpr long kSampleBytes = 1L << 17;

// The census of each sampled row, the first row's first.
struct Sample {
  RowCensus row[kSampleRows]{};
  int rows = 0;
  // Of the rows after the first that the sample compared with the row
  // before them, those whose word and separator are the same bytes.
  int compared = 0;
  int repeats = 0;
};

// The whitespace bytes after a word of w bytes at cells, up to kMaxGap and
// before end: the separator of the usual layout (see record_rows).
int gap_after(const char *cells, const char *end, long w) {
  int gap = 0;
  while (gap < kMaxGap && end - cells > w + gap && is_space(cells[w + gap])) ++gap;
  return gap;
}

// Whether one of the words that follow the first row's, a word of w bytes
// at cells, up to the sample's bounds and within the block, is not in its
// layout: w bytes that are not whitespace, then as many as the first row
// had that are. The sample takes no census of such rows, whose cells are
// not all of their word, but sees where their separators change.
bool layout_breaks(const char *cells, const char *end, long w) {
  const long step = w + gap_after(cells, end, w);
  const std::int64_t rows = std::min<std::int64_t>(offered_rows, kSampleRows);
  const char *p = cells + step;
  for (std::int64_t row = 1; row < rows && end - p >= step; ++row, p += step) {
    for (long i = 0; i < step; ++i) {
      if (is_space(p[i]) != (i >= w)) return true;
    }
  }
  return false;
}

// The bytes of the row word at p, of m cells or more, and of the
// whitespace after it (up to kMaxGap), before end; 0 where there is none
// before end.
long row_step(const char *p, const char *end, int m) {
  long word = m;
  while (word < end - p && !is_space(p[word])) ++word;
  const int gap = gap_after(p, end, word);
  return gap > 0 ? word + gap : 0;
}

// Compares the rows after the first one at cells, up to the sample's bounds
// and within the block, with the row before each: its word and separator,
// whatever their lengths.
void sample_repeats(const char *cells, const char *end, int m, Sample &sample) {
  const std::int64_t rows = std::min<std::int64_t>(offered_rows, kSampleRows);
  const char *row = cells;
  long step = row_step(row, end, m);
  for (std::int64_t taken = 1; taken < rows && step > 0 && row - cells < kSampleBytes; ++taken) {
    const char *next = row + step;
    while (next < end && is_space(*next)) ++next;  // past a separator longer than kMaxGap
    const long next_step = row_step(next, end, m);
    if (next_step == 0) return;
    ++sample.compared;
    if (next_step == step && std::memcmp(row, next, static_cast<std::size_t>(step)) == 0) {
      ++sample.repeats;
    }
    row = next;
    step = next_step;
  }
}

// Adds to the sample the rows after the first one at cells, when cells is
// the word that plan_from_rows offered: those in the usual layout (see
// record_rows) that lie in the offered block, up to the sample's bounds.
// ones[] is left holding the last row looked at. Returns the length of the
// first row's word, or narrow::kMaxStride if it is at least that long; 0
// where it is not known, the word not offered or reaching the block's end.
// Sets *breaks when a row the sample could have taken was not at the first
// row's stride.
int census_offered(const KernelSet &kernels, const char *cells, int m, Sample &sample,
                   bool *breaks) {
  const char *end = offered_end;
  if (cells != offered_first) return 0;
  offered_first = nullptr;
  sample_repeats(cells, end, m, sample);
  const int gap = gap_after(cells, end, m);
  if (gap == 0) {
    const long reach = std::min<long>(end - cells, narrow::kMaxStride);
    long word = m;
    while (word < reach && !is_space(cells[word])) ++word;
    if (word < reach) *breaks = layout_breaks(cells, end, word);
    return word == narrow::kMaxStride ? narrow::kMaxStride
           : word < reach             ? static_cast<int>(word)
                                      : 0;
  }
  const long step = m + gap;
  const std::int64_t limit =
      std::min<std::int64_t>({offered_rows, kSampleRows, std::max<long>(1, kSampleBytes / step)});
  const std::uint64_t last_word =
      m % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (m % 64)) - 1;
  for (const char *p = cells + step; sample.rows < limit && end - p >= step; p += step) {
    std::uint64_t spaces = 0;
    for (int w = 0; w < (m + 63) / 64; ++w) {
      spaces |=
          kernels.space_bits_of(p + 64 * w) & (w == (m - 1) / 64 ? last_word : ~std::uint64_t{0});
    }
    bool gap_ok = true;
    for (int i = 0; i < gap; ++i) gap_ok = gap_ok && is_space(p[m + i]);
    if (spaces != 0 || !gap_ok) {
      *breaks = true;
      return m;
    }
    kernels.scan_row(p, m);
    census(m, sample.row[sample.rows++]);
  }
  return m;
}

// From this many sampled rows on, the totals leave out the rows with the
// most and the fewest zeros and with the most and the fewest runs. One row
// unlike the rest, most often the first (all ones, all zeros, alternating),
// otherwise moved the totals past a plan's threshold: a first row of zeros
// before rows of 3000 columns at density 0.9 chose four direct widths,
// 1.32 times the instructions of the plan of the rows themselves (AVX2).
constexpr int kTrimmedFrom = 8;

RowCensus sample_totals(const Sample &sample) {
  bool left_out[kSampleRows] = {};
  if (sample.rows >= kTrimmedFrom) {
    const auto leave_out = [&](auto key) {
      int most = 0;
      int fewest = 0;
      for (int i = 1; i < sample.rows; ++i) {
        if (key(sample.row[i]) > key(sample.row[most])) most = i;
        if (key(sample.row[i]) < key(sample.row[fewest])) fewest = i;
      }
      left_out[most] = left_out[fewest] = true;
    };
    leave_out([](const RowCensus &r) { return r.zeros; });
    leave_out([](const RowCensus &r) { return r.runs; });
  }
  RowCensus total{};
  for (int i = 0; i < sample.rows; ++i) {
    if (left_out[i]) continue;
    const RowCensus &r = sample.row[i];
    total.rows += r.rows;
    total.runs += r.runs;
    total.zeros += r.zeros;
    for (int k = 0; k <= kMaxDirect; ++k) total.exactly[k] += r.exactly[k];
    for (int k = 0; k < kShortChoices; ++k) total.longer[k] += r.longer[k];
  }
  return total;
}

// Rows that repeat the row before them, in blocks (a row and its copies),
// are folded in a block at a time where the sample shows them: the block's
// row once, by its count (record_copies), and its copies only compared
// with it, a read of their bytes. From kCopiesFromColumns columns on, where
// a row's own work costs more than that compare, and where blocks of the
// sampled rows are kCopiesFrom rows long or more, as many as that share of
// them repeat the row before. Blocks of fewer rows go the usual way: the
// count costs about as much as a row or two in the kernels.
constexpr int kCopiesFromColumns = 17;
constexpr std::int64_t kCopiesFrom = 4;
bool counts_copies = false;
std::int64_t rows_since_block = 0;  // taken the usual way since the last block

bool copies_pay(int m, const Sample &sample) {
  return m >= kCopiesFromColumns && sample.compared > 0 &&
         kCopiesFrom * sample.repeats >= (kCopiesFrom - 1) * sample.compared;
}

// A page's first touch cost about 2.5 us on the Zen 3 machine (its fault,
// a zeroed page and its charge to the cgroup): 12% of the samples of
// m5004-rand0.9 (perf, 20 MB), whose 65 counted diagonals, 1.3 MB of cou,
// took 320 of its 520 page faults. A large page is one fault and 2 MiB
// zeroed, which cost about 0.3 ms there, so it pays only for diagonals of
// a megabyte or more: 0.91 to 0.93 of the time on m5004 grids of density
// 0.9 (bench/interleave 15, AVX2, 20 MB), where a large page for the 33
// diagonals of m1000-rand0.8 (132 KiB) took 1.03.
constexpr std::size_t kLargePagesFrom = std::size_t{1} << 20;

// The bytes of cou that the diagonals counted at once take, the spare one
// and those below `below` (logged_from), at the plan's stride.
std::size_t counted_bytes(int below) {
  return sizeof(cou[0]) * static_cast<std::size_t>(run_cell(below, 0));
}

// Whether those diagonals are asked for in large pages.
bool takes_large_pages(int below) {
  return LARGE_PAGES_AVAILABLE && counted_bytes(below) >= kLargePagesFrom;
}

// Asks for large pages for the diagonals counted at once, before anything
// touches them: as the plan sets logged_from, and as a full log raises it,
// before its entries are added to the diagonals it takes.
void request_large_pages(int below) {
  if (takes_large_pages(below)) large_pages::request(cou, counted_bytes(below));
}

void plan(const char *cells, int m) {
  kernel_in_use = best_kernel_set(kernel_limit);
  const KernelSet &kernels = kernel_set(kernel_in_use);
  record_kernel = kernels.record;
  scan_kernel = kernels.scan_row;
  rows_kernel = kernels.record_rows;
  sweep_kernel = kernels.sweep_span;
  strided_kernel = kernels.record_strided;
  words_kernel = kernels.record_words;
  sliced_windows = *kernels.slices_windows;
  columns = m;
  planned = true;
  kernels.scan_row(cells, m);
  Sample rows;
  census(m, rows.row[rows.rows++]);
  bool strides_break = false;
  const int first_word = census_offered(kernels, cells, m, rows, &strides_break);
  const RowCensus sample = sample_totals(rows);
  // Forcing direct widths is for testing the wide table at any width.
  int short_runs = 0;
  for (int k = 1; k <= narrow::kRunWindows; ++k) short_runs += sample.exactly[k];
  by_zeros = sample.zeros <= sample.runs + sample.runs / 2 + sample.rows;
  // Rows whose word and separator (taken as two bytes) are longer than the
  // narrow kernel's widest stride are gathered there (see record_strided),
  // but for rows of up to narrow::kPatternsUpTo cells, which it takes
  // whatever their stride. Where the first row's word is that long, the
  // wide table takes the grid: gathered, grids of 20, 100 and 200 columns
  // in words of 600 to 620 bytes took 0.92 to 1.05 of its time with the own
  // set, 1.0 to 1.19 with AVX2 and SSE2 (cell by cell, before they were
  // gathered, 6.1 and 8.6 times the floor at 20 and 100 columns, against
  // 1.35 and 1.41). From narrow::kAllNarrowBelow columns on, the narrow
  // table takes a grid only where the first row's word is known to fit its
  // strides: 300 columns in words of 303 bytes took 0.81 of the wide
  // table's time (own), 400 in words of 420 0.91 (own) and 0.95 (AVX2).
  const bool fits_strides = first_word + 2 <= narrow::kMaxStride;
  const bool narrow_stride = first_word == 0 || fits_strides || m <= narrow::kPatternsUpTo;
  const int windows_below = first_word == 0 || !fits_strides ? narrow::kAllNarrowBelow
                            : strides_break ? *kernels.breaking_windows_narrow_below
                                            : *kernels.windows_narrow_below;
  const narrow::SampledRows sampled{sample.rows, runs_longer_than(sample, narrow::kRunWindows),
                                    short_runs, sample.zeros};
  // The direct widths the wide table would take, which the narrow plan asks.
  int wide_direct = forced_direct >= 0 ? forced_direct : choose_direct(sample, m);
  if (forced_direct < 0 && by_zeros &&
      zeros_beat_direct(sample, wide_direct, m, *kernels.zeros_over_direct_tenths)) {
    wide_direct = 0;
  }
  is_narrow = narrow::plan(m, forced_direct < 0 && narrow_stride, sampled, by_zeros,
                           by_zeros && wide_direct == 0, *kernels.vector_positions, windows_below,
                           strides_break, *kernels.chunks_long_tenths) != narrow::Mode::none;
  narrow::compress_words = is_narrow && narrow::compressed_width(m) && compressed_words_allowed &&
                           *kernels.compresses_words && bit_extract_is_fast();
  // The narrow table counts copies where it counts runs. Its patterns and
  // chunks cost a row about what the compare of its bytes does: rows in
  // chunks, counted by their copies from their bits, took 1.03 to 1.40 of
  // the time with AVX2 on blocks of 1 to 100 rows at 24 and 48 columns,
  // SSE2 0.88 to 1.15 (bench/interleave 11).
  counts_copies = copies_pay(m, rows) && (!is_narrow || narrow::mode == narrow::Mode::runs);
  rows_since_block = 0;
  if (is_narrow) return;
  direct = wide_direct;
  zeros_unrolled = unrolled_positions(sample.zeros / sample.rows, m, 64, kRowSixteenAbove);
  // A fixed 4 left a random row of density 0.8, with 4 direct widths, about
  // 7 marks a word, and a loop whose exit mispredicted on most words; a
  // fixed 8 cost density 0.5 (2 a word) 1.10 to 1.14 of its instructions.
  ends_unrolled = unrolled_positions(2 * runs_longer_than(sample, direct) / sample.rows, m, 64,
                                     kRowSixteenAbove);
  // Batching spares a row's loop its mispredicted exit, which matters on
  // rows of few cells, and keeps a wide row's many increments together. Once
  // batched only from 40 zeros a row (the row-by-row loop measured 0.84 of
  // the batched time at m = 1000, density 0.99, before the zeros' counter
  // indexes were computed in vectors); batched from 8, over row by row
  // (bench/interleave 15, 10 to 30 zeros a row at 600 to 5004 columns):
  // AVX-512 0.83 to 0.99, AVX2 0.85 to 0.99, SSE2 0.93 to 1.05, in two
  // runs. Below 8, at 700 and 5004 columns, 0.95 to 1.02.
  batched =
      direct == 0 && by_zeros && (m < kBatchedBelow || sample.zeros >= kBatchedZeros * sample.rows);
  stride = (m + 15) / 16 * 16 + 16;
  const std::int64_t counted = runs_longer_than(sample, direct);
  int shorts = 0;
  while (shorts + 1 < kShortChoices &&
         std::int64_t{kShortDiagonals[shorts + 1]} * stride * 4 <= kShortDiagonalBytes) {
    const int few =
        takes_large_pages(kShortDiagonals[shorts + 1]) ? kFewLongRunsToLargePages : kFewLongRuns;
    if (std::int64_t{few} * sample.longer[shorts] < counted) break;
    ++shorts;
  }
  // A table that fits in the L2 cache takes every run; a wider one keeps the
  // short diagonals, which most runs hit, and logs the rest. Unless the rows
  // hold too few short runs to keep those diagonals in the cache: with a
  // line of them touched less than once per MiB of input, as on wide rows
  // of density 0.99, nearly every increment missed it (one in seven of the
  // time at m = 5004, 200 MB). Those rows log every run, as the log takes
  // them in order and the final pass sorts it; if it fills, raising
  // logged_from turns the shortest diagonals back to counting at once.
  // (Once per 256 KiB also logged density 0.5's runs: 1.13 of the time.)
  const std::int64_t counted_short = counted - sample.longer[shorts];
  const std::int64_t short_lines = std::int64_t{kShortDiagonals[shorts]} * stride * 4 / 64;
  const bool short_stay_cached =
      counted_short * (std::int64_t{1} << 20) >= short_lines * (m + 1) * sample.rows;
  logged_from = std::int64_t{m} * stride <= (1 << 18) ? m
                : short_stay_cached                   ? kShortDiagonals[shorts]
                                                      : 0;
  request_large_pages(logged_from);
  // A vector of counter indexes tests whether any of its runs is long before
  // it logs them. Where many vectors hold one, which ones do is as random as
  // the input, and the test mispredicts often; kernels that log a vector
  // with one shuffle then log every vector untested. A vector's lanes are a
  // row's zeros by zeros, its runs the direct widths leave otherwise.
  // (Density 0.9, where about 3% of the runs are logged, at 500 to 5004
  // columns: 0.90 to 0.94 of the time with AVX-512, 16 lanes, and 0.94 to
  // 0.97 with AVX2, 8 lanes. Every vector logged untested took 1.01 to 1.02
  // at density 0.8, where few are logged, and 1.07 to 1.12 with SSE2.)
  const std::int64_t lanes_taken = direct == 0 && by_zeros ? sample.zeros + sample.rows : counted;
  const std::int64_t logged_runs = logged_from == m   ? 0
                                   : logged_from == 0 ? lanes_taken
                                                      : sample.longer[shorts];
  const double logged_share = lanes_taken > 0 ? double(logged_runs) / double(lanes_taken) : 0;
  double none_logged = 1;
  for (int lane = 0; lane < *kernels.shuffled_log_lanes; ++lane) none_logged *= 1 - logged_share;
  log_untested = *kernels.shuffled_log_lanes > 0 && 1 - none_logged >= kUntestedLogShare;
}

// Eight 16-bit lanes, one a column: a total has at most kTotalPlanes bits.
using ColumnLanes = std::uint16_t __attribute__((vector_size(16)));
static_assert(kTotalPlanes <= 16, "a total fits in a lane");

// kSpread[b]: lane j holds bit j of byte b.
struct SpreadBytes {
  std::uint16_t lanes[256][8];
};
constexpr SpreadBytes spread_bytes() {
  SpreadBytes t{};
  for (int b = 0; b < 256; ++b) {
    for (int j = 0; j < 8; ++j) t.lanes[b][j] = static_cast<std::uint16_t>(b >> j & 1);
  }
  return t;
}
alignas(16) constexpr SpreadBytes kSpread = spread_bytes();

// Adds total_planes into direct_count, and clears them. Eight columns at a
// time: each byte of a plane spreads into eight lanes, shifted to the
// plane's weight. A set bit at a time, the one addition at the end of 20 MB
// of 5004 columns at density 0.5 was 3.5% of the grid's instructions
// (callgrind). Only the planes that the flushes since the last addition
// can have reached are read.
void add_totals() {
  if (flushes_untotalled == 0) return;  // the planes are all clear
  const int planes = bits_for(flushes_untotalled * kRowsPerFlush);
  const int words = (columns + 63) / 64;
  for (int k = 0; k < direct; ++k) {
    for (int w = 0; w < words; ++w) {
      ColumnLanes sums[8] = {};
      for (int b = 0; b < planes; ++b) {
        const std::uint64_t bits = total_planes[k][b][w];
        for (int i = 0; i < 8; ++i) {
          ColumnLanes spread;
          std::memcpy(&spread, kSpread.lanes[bits >> (8 * i) & 0xFF], sizeof spread);
          sums[i] += spread << b;
        }
        total_planes[k][b][w] = 0;
      }
      std::int32_t *const counts = direct_count[k] + 64 * w;
      for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) counts[8 * i + j] += sums[i][j];
      }
    }
  }
  flushes_untotalled = 0;
}

// Adds window_planes into total_planes, plane by plane with a carry, and
// clears them.
void add_window_planes() {
  const int words = (columns + 63) / 64;
  for (int k = 0; k < direct; ++k) {
    for (int w = 0; w < words; ++w) {
      std::uint64_t carry = 0;
      for (int b = 0; b < kTotalPlanes; ++b) {
        const std::uint64_t added = b < kWindowPlanes ? window_planes[k][b][w] : 0;
        const std::uint64_t total = total_planes[k][b][w];
        const std::uint64_t sum = added ^ carry;
        total_planes[k][b][w] = total ^ sum;
        carry = (added & carry) | (total & sum);
      }
    }
    std::memset(window_planes[k], 0, sizeof window_planes[k]);
  }
  if (++flushes_untotalled == kFlushesPerTotal) add_totals();
}

void flush_direct() {
  const std::int32_t counted_in_bytes = sliced_windows ? rows_alone : rows_unflushed;
  if (counted_in_bytes > 0) {
    const int cells = (stride + 63) / 64 * 64;  // every position a row's scan wrote
    for (int k = 0; k < direct; ++k) {
      for (int l = 0; l < cells; ++l) direct_count[k][l] += counted_in_bytes - zero_windows[k][l];
      std::memset(zero_windows[k], 0, static_cast<std::size_t>(cells));
    }
  }
  if (sliced_windows) add_window_planes();
  rows_unflushed = 0;
  rows_alone = 0;
}

// Counts rows folded into the direct widths' counters, alone (by record_row)
// or in bulk, which are flushed before they can wrap: callers never pass
// more rows than kRowsPerFlush - rows_unflushed.
void rows_recorded(std::int64_t rows, bool alone) {
  if (direct == 0) return;
  rows_unflushed += static_cast<std::int32_t>(rows);
  if (alone) rows_alone += static_cast<std::int32_t>(rows);
  if (rows_unflushed == kRowsPerFlush) flush_direct();
}

// Entries of the log on each diagonal from logged_from on, as count_logged
// leaves them. Every entry lies there: runs below logged_from are counted
// in cou at once, and raising it empties the entries below.
int entries_on[kMaxColumns];

void count_logged() {
  std::fill(entries_on + logged_from, entries_on + columns, 0);
  for (int i = 0; i < logged; ++i) ++entries_on[run_log[i] >> kStartBits];
}

// Sorts the log's entries on diagonals below `below` by diagonal, a
// counting sort of their starts into sorted_starts, for the sweep
// (sort_log) and for emptying the log (add_logged_below): diagonal d's are
// then sorted_starts[log_first[d] ... log_first[d + 1]), for logged_from <=
// d < below. Moves the other entries, in their order, to the front of the
// log and returns how many there are; the log is left as it was when all
// are below. entries_on must count the log.
int sort_logged_below(int below) {
  // Diagonal d's next start goes to log_first[d + 1], so that after the
  // placing that is where they end, and where diagonal d + 1's begin.
  log_first[logged_from] = 0;
  int at = 0;
  for (int d = logged_from; d < below; ++d) {
    log_first[d + 1] = at;
    at += entries_on[d];
  }
  int kept = 0;
  for (int i = 0; i < logged; ++i) {
    const std::uint32_t entry = run_log[i];
    const int d = static_cast<int>(entry >> kStartBits);
    if (d < below) {
      sorted_starts[log_first[d + 1]++] =
          static_cast<std::uint16_t>(entry & ((1u << kStartBits) - 1));
    } else {
      run_log[kept++] = entry;
    }
  }
  return kept;
}

// Sorts the whole log by run length into sorted_starts and log_first, for
// the sweep; returns the longest diagonal logged, or -1.
int sort_log(int m) {
  count_logged();
  sort_logged_below(m);
  std::fill(log_first, log_first + logged_from, 0);
  log_first[m + 1] = log_first[m];
  int longest = m - 1;
  while (longest >= logged_from && entries_on[longest] == 0) --longest;
  return longest >= logged_from ? longest : -1;
}

// The directly counted diagonals may grow to this many bytes of cou as the
// log fills: a full log emptied into cou would touch its long diagonals all
// over, which on wide dense grids more than doubles the peak memory, while
// the short diagonals most runs fall on stay few.
constexpr std::int64_t kRaisedBytes = std::int64_t{4} << 20;
std::int64_t raised_bytes = kRaisedBytes;

// Adds the log's entries on diagonals from logged_from up to below to cou,
// and keeps the others in the log, in their order; with `touching`, marks
// the chunks they touch and the longest diagonal. entries_on must count
// them. They are added a diagonal at a time, sorted by diagonal: in the
// log's order they fall all over the diagonals' megabytes of cou, and
// nearly every one missed the cache (perf, m = 5004, density 0.99, 200 MB:
// the one emptying of the log took 9 to 15% of the samples, sorted 5%, for
// 2% more instructions).
void add_logged_below(int below, bool touching) {
  logged = sort_logged_below(below);
  for (int d = logged_from; d < below; ++d) {
    std::int32_t *const diagonal = cou + run_cell(d, 0);
    const int begin = log_first[d];
    const int end = log_first[d + 1];
    for (int i = begin; i < end; ++i) ++diagonal[sorted_starts[i]];
    if (touching && end > begin) {
      for (int i = begin; i < end; ++i) touched[d][sorted_starts[i] / kChunk] = 1;
      longest_emptied = std::max(longest_emptied, d);
    }
  }
}

// When the log is full: raises logged_from to the shortest diagonal from
// which a quarter of the log's capacity at most is logged, or as far as
// raised_bytes allow, adds the entries below it to cou and keeps the rest.
// Counting a diagonal directly from now on is right as long as every run on
// it so far is in cou too, which emptying its entries makes so. Returns
// whether the log is then at most half full; if not, it has to be emptied.
// Either way entries_on counts what the log keeps.
bool raise_logged_from() {
  count_logged();
  const int most = static_cast<int>(
      std::min<std::int64_t>(columns, raised_bytes / (std::int64_t{stride} * 4) - 1));
  if (most <= logged_from) return false;
  int from = columns;
  for (int above = 0; from > logged_from && above + entries_on[from - 1] <= kLogCapacity / 4;) {
    above += entries_on[--from];
  }
  const int raised = std::min(most, std::max(from, logged_from + 1));
  request_large_pages(raised);
  add_logged_below(raised, false);
  logged_from = raised;
  return logged <= kLogCapacity / 2;
}

}  // namespace

void empty_log() {
  if (raise_logged_from()) return;
  add_logged_below(columns, true);
}

}  // namespace table

using namespace table;

void plan_from_rows(const char *first, const char *end, std::int64_t rows) {
  offered_first = first;
  offered_end = end;
  offered_rows = rows;
}

namespace {

// Rows at a stride go in fastest. Separators of changing lengths break the
// stride every few rows; below 64 rows at a stride the words that follow are
// found one by one, where the grid's rows are patterns.
constexpr std::int64_t kStridedAtLeast = 64;

std::int64_t record_narrow_rows(const char *first, const char *end, int m, std::int64_t max_rows,
                                const char **after) {
  // Rows in chunks are found word by word where the sample's strides broke;
  // otherwise at the stride, as patterns are, up to a break.
  const bool chunks = narrow::mode == narrow::Mode::chunks;
  if (chunks && !narrow::chunks_at_stride) return words_kernel(first, end, m, max_rows, after);
  std::int64_t rows = strided_kernel(first, end, m, max_rows, after);
  if (rows >= kStridedAtLeast || rows == max_rows || (m > narrow::kPatternsUpTo && !chunks)) {
    return rows;
  }
  const char *words_after = nullptr;
  const std::int64_t more =
      words_kernel(rows > 0 ? *after : first, end, m, max_rows - rows, &words_after);
  if (more > 0) *after = words_after;
  return rows + more;
}

// The starts of a row's runs, and their stops, for bit_runs; and the runs
// of a row that go to the log.
std::int32_t run_firsts[(kMaxColumns + 1) / 2];
std::int32_t run_stops[(kMaxColumns + 1) / 2];
std::int32_t long_firsts[(kMaxColumns + 1) / 2];
std::int32_t long_diagonals[(kMaxColumns + 1) / 2];

// Adds `copies` rows of these cells to the wide table, as the kernels would
// add each of them: a run's windows of the direct widths by its ends, in
// copies_from (see there), and each longer run into cou by its count. The
// runs on logged diagonals are logged once a copy, as the copies one by one
// would be, and the log is emptied before a copy as before a row of the
// kernels.
void record_copies_wide(int m, std::int32_t copies) {
  const int runs = bit_runs(ones, m, run_firsts, run_stops);
  int longs = 0;
  for (int i = 0; i < runs; ++i) {
    const int first = run_firsts[i];
    const int stop = run_stops[i];
    add_run_windows(copies_from, direct, first, stop, copies);
    const int d = stop - first - 1;
    if (d < direct) continue;  // all in the direct widths
    if (d < logged_from) {
      cou[run_cell(d, first)] += copies;
    } else {
      long_firsts[longs] = first;
      long_diagonals[longs++] = d;
    }
  }
  for (std::int32_t copy = 0; longs > 0 && copy < copies; ++copy) {
    if (logged > kLogCapacity - (m + 2)) empty_log();  // which may raise logged_from
    for (int i = 0; i < longs; ++i) {
      const int d = long_diagonals[i];
      if (d < logged_from) {
        ++cou[run_cell(d, long_firsts[i])];
      } else {
        run_log[logged++] = static_cast<std::uint32_t>(d) << kStartBits |
                            static_cast<std::uint32_t>(long_firsts[i]);
      }
    }
  }
}

// Folds in `copies` rows of these cells, from their bits in ones[].
void record_copies(const char *cells, int m, std::int32_t copies) {
  scan_kernel(cells, m);
  if (is_narrow) {
    const int runs = bit_runs(ones, m, run_firsts, run_stops);
    narrow::record_runs(run_firsts, run_stops, runs, static_cast<std::uint32_t>(copies));
  } else {
    record_copies_wide(m, copies);
  }
}

// record_rows without the blocks of copies.
std::int64_t record_usual_rows(const char *first, const char *end, int m, std::int64_t max_rows,
                               const char **after) {
  if (is_narrow) return record_narrow_rows(first, end, m, max_rows, after);
  std::int64_t done = 0;
  const char *p = first;
  while (done < max_rows) {
    std::int64_t batch = max_rows - done;
    if (direct > 0) batch = std::min<std::int64_t>(batch, kRowsPerFlush - rows_unflushed);
    int step = 0;
    const std::int64_t rows = rows_kernel(p, end, m, batch, &step);
    if (rows == 0) break;
    done += rows;
    *after = p + (rows - 1) * step + m;
    p += rows * step;
    rows_recorded(rows, false);
    if (rows < batch) break;
  }
  return done;
}

// The most rows looked at for the start of the next block before the rows
// up to it go the usual way. Where that many rows in a row hold none, the
// blocks the sample saw have ended, and the rest of the grid is taken
// without the compares: on rows of 100 cells at density 0.9 after 40 the
// same, they cost 1.13 of the time (bench/interleave 15, AVX2).
constexpr std::int64_t kCopiesLookAhead = 1024;

// record_rows where blocks of copies are counted (see counts_copies): a row
// and the rows after it whose word and separator are the same bytes are a
// block; so each copy is a row of the layout, and has the row's cells.
std::int64_t record_copied_rows(const char *first, const char *end, int m, std::int64_t max_rows,
                                const char **after) {
  std::int64_t done = 0;
  const char *p = first;
  while (done < max_rows) {
    const long step = row_step(p, end, m);
    if (step == 0) return done + record_usual_rows(p, end, m, max_rows - done, after);
    // Whether the row at q is the same as the one before it.
    const auto repeats = [&](const char *q) {
      return end - q >= step && std::memcmp(q - step, q, static_cast<std::size_t>(step)) == 0;
    };
    std::int64_t block = 1;
    while (done + block < max_rows && repeats(p + block * step)) ++block;
    if (block >= kCopiesFrom) {
      record_copies(p, m, static_cast<std::int32_t>(block));
      rows_since_block = 0;
      done += block;
      *after = p + (block - 1) * step + m;
      // The next word, past the last row's separator, which may be longer.
      p += block * step;
      while (p < end && is_space(*p)) ++p;
      if (p == end) return done;
      continue;
    }
    // The rows up to the next block of kCopiesFrom go the usual way, up to
    // the first that is not at the stride: a separator of another length
    // puts it past whitespace or inside a word. same counts the rows up to
    // `rows` that repeat the one before them, one after another.
    std::int64_t rows = block;
    for (std::int64_t same = 0; done + rows < max_rows && rows < kCopiesLookAhead; ++rows) {
      const char *row = p + rows * step;
      if (end - row < step || is_space(*row) || !is_space(row[-1])) break;
      same = repeats(row) ? same + 1 : 0;
      if (same == kCopiesFrom - 1) {
        rows -= same;
        break;
      }
    }
    const char *usual_after = nullptr;
    const std::int64_t taken = record_usual_rows(p, end, m, rows, &usual_after);
    if (taken == 0) return done;
    done += taken;
    *after = usual_after;
    rows_since_block += taken;
    if (rows_since_block >= kCopiesLookAhead) counts_copies = false;
    if (taken < rows) return done;
    // The next row's word, past the rest of the last one and its separator.
    p = usual_after;
    while (p < end && !is_space(*p)) ++p;
    while (p < end && is_space(*p)) ++p;
    if (p == end) return done;
    if (!counts_copies) return done + record_usual_rows(p, end, m, max_rows - done, after);
  }
  return done;
}

}  // namespace

void record_row(const char *cells, std::int32_t m) {
  if (m <= 0) return;
  if (!planned) plan(cells, m);
  if (is_narrow) {
    narrow::record_row(cells, m);
    return;
  }
  record_kernel(cells, m);
  rows_recorded(1, true);
}

std::int64_t record_rows(const char *first, const char *end, std::int32_t m, std::int64_t max_rows,
                         const char **after) {
  // The first row plans the grid through record_row.
  if (!planned || m <= 0) return 0;
  return counts_copies ? record_copied_rows(first, end, m, max_rows, after)
                       : record_usual_rows(first, end, m, max_rows, after);
}

void accumulate_runs(std::int32_t m) {
  if (m <= 0) return;
  std::fill(widest, widest + m, 0);
  if (!planned) return;  // no row at all
  if (is_narrow) {
    narrow::accumulate(m, widest);
    return;
  }
  flush_direct();
  if (sliced_windows) add_totals();
  for (int k = 0; k < direct; ++k) sum_run_windows(copies_from[k], direct_count[k], m);
  const int top = std::min(m - 1, std::max({logged_from - 1, longest_emptied, sort_log(m)}));
  for (auto &diagonal : sweep) std::fill(diagonal, diagonal + m + 2, 0);
  // Above the diagonals counted in cou, and the direct widths, every run is
  // in the log; where they are few, the longest diagonals are counted from
  // them, and the sweep starts below.
  const int in_cou = std::max({logged_from - 1, longest_emptied, direct - 1});
  const int from = long_runs::sweep_from(log_first, m, in_cou, top);
  if (from < top) {
    std::int32_t *const next[2] = {sweep[(from + 1) % 3] + 1, sweep[(from + 2) % 3] + 1};
    long_runs::count_above(sorted_starts, log_first, m, from, top, widest, next);
  }
  // Diagonal d holds the m - d intervals [l, l + d]. Entries past that stay
  // zero: they are the counts of intervals that end beyond the last column.
  for (int d = from; d >= direct; --d) {
    std::int32_t *cur = sweep[d % 3] + 1;
    const std::int32_t *up = sweep[(d + 1) % 3] + 1;
    const std::int32_t *up2 = sweep[(d + 2) % 3] + 1;
    const int count = m - d;
    const std::int32_t *runs = cou + run_cell(d, 0);
    std::int32_t best = 0;
    for (int c = 0; c * kChunk < count; ++c) {
      const bool counted = d < logged_from || touched[d][c] != 0;
      best = sweep_kernel(cur, up, up2, counted ? runs : nullptr, c * kChunk,
                          std::min(count, (c + 1) * kChunk), best);
    }
    for (int i = log_first[d]; i < log_first[d + 1]; ++i) {
      best = std::max(best, ++cur[sorted_starts[i]]);
    }
    widest[d] = best;
  }
  // The narrowest widths were counted directly; their runs were not.
  for (int d = 0; d < std::min(direct, m); ++d) {
    widest[d] = *std::max_element(direct_count[d], direct_count[d] + (m - d));
  }
}

std::int64_t best_area(std::int32_t m) {
  std::int64_t best = 0;
  for (int d = 0; d < m; ++d) best = std::max(best, std::int64_t{widest[d]} * (d + 1));
  return best;
}

std::int32_t widest_count(int d) {
  return widest[d];
}

std::int64_t run_cell(int d, int a) {
  return std::int64_t{d + 1} * stride + a;
}

TablePlan table_plan() {
  // Kernels that take positions a vector at a time unroll none of them.
  const bool bits = planned && !*kernel_set(kernel_in_use).vector_positions;
  if (planned && is_narrow) {
    const bool zeros = narrow::by_zeros;
    return {true,
            narrow::windows,
            columns,
            zeros,
            false,
            kernel_in_use,
            narrow::mode,
            zeros ? narrow::zeros_unrolled : 0,
            zeros ? narrow::last_zeros_unrolled : 0,
            zeros && narrow::by_marks,
            bits && narrow::mode == narrow::Mode::runs && !zeros ? narrow::ends_unrolled : 0,
            false,
            narrow::mode == narrow::Mode::chunks && narrow::chunks_at_stride,
            narrow::compress_words,
            counts_copies};
  }
  // The wide table takes a row's last word like the others.
  const bool zeros = bits && direct == 0 && by_zeros;
  const int unrolled = zeros ? zeros_unrolled : 0;
  return {planned,
          direct,
          logged_from,
          by_zeros,
          batched,
          kernel_in_use,
          narrow::Mode::none,
          unrolled,
          unrolled,
          false,
          bits && !zeros ? ends_unrolled : 0,
          planned && log_untested,
          false,
          false,
          planned && counts_copies};
}

void force_direct_widths(int widths) {
  forced_direct = std::min(widths, kMaxDirect);
}

void allow_compressed_words(bool allowed) {
  compressed_words_allowed = allowed;
}

void limit_raised_diagonals(std::int64_t bytes) {
  raised_bytes = bytes < 0 ? kRaisedBytes : bytes;
}

int limit_kernels(int set) {
  kernel_limit = set;
  return best_kernel_set(set);
}

void clear_table() {
  if (planned && is_narrow) narrow::clear(columns);
  if (planned && !is_narrow) {
    std::memset(cou, 0, sizeof(cou[0]) * static_cast<std::size_t>(run_cell(logged_from, 0)));
    const std::size_t cells = static_cast<std::size_t>(stride + 63) / 64 * 64;
    for (int k = 0; k < kMaxDirect; ++k) {
      std::memset(zero_windows[k], 0, cells);
      std::fill(direct_count[k], direct_count[k] + cells, 0);
      std::fill(copies_from[k], copies_from[k] + cells, 0);
    }
    std::memset(window_planes, 0, sizeof window_planes);
    std::memset(total_planes, 0, sizeof total_planes);
    flushes_untotalled = 0;
  }
  for (int d = 0; d <= longest_emptied; ++d) {
    for (int c = 0; c < kChunks; ++c) {
      if (touched[d][c] == 0) continue;
      const int length = std::min(kChunk, stride - c * kChunk);
      std::memset(cou + run_cell(d, c * kChunk), 0,
                  sizeof(cou[0]) * static_cast<std::size_t>(length));
      touched[d][c] = 0;
    }
  }
  rows_unflushed = 0;
  rows_alone = 0;
  logged = 0;
  longest_emptied = -1;
  offered_first = nullptr;
  planned = false;
  is_narrow = false;
  counts_copies = false;
  rows_since_block = 0;
}
