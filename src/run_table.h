// The run-count table: rows are folded in as runs of ones, and the final pass
// turns the run counts into the best score of every interval width.
//
// A row is all ones on [l, r] exactly when one of its maximal runs of ones
// begins at or before l and ends at or after r. With R(a, d) the number of
// runs, over all rows, that begin at column a and end at a + d, the number of
// rows that are all ones on [l, r], C(l, r), is a two-dimensional suffix sum:
//
//   C(l, r) = R(l, r - l) + C(l - 1, r) + C(l, r + 1) - C(l - 1, r + 1).
//
// cou stores R by diagonal (run length): cell (d, a) is cou[run_cell(d, a)],
// that is (d + 1) * stride + a. The counters one row touches then lie close
// together, since most runs are short, and the final pass can sweep the
// diagonals from the longest down, keeping just the last two: all intervals
// of a diagonal have the same width, so only its largest count matters.
//
// Two refinements keep the work per row close to the cost of looking at it:
// - When a sample of the first rows shows many very short runs, the counts of the
//   narrowest widths are taken directly, by byte counters over the cells, and
//   runs no longer than those widths are not counted at all: they cannot
//   cover a wider interval.
// - Long runs, whose counters lie far apart, are appended to a log instead,
//   which the final pass sorts by length and applies during the sweep; so
//   is every run of rows whose short runs are too few to keep the short
//   diagonals' counters in the cache. When the log fills, more of the short
//   diagonals are counted directly and their entries leave the log; only
//   when those would take too much memory is a full log emptied into cou.
//   Memory stays bounded whatever the row count.
#pragma once

#include <cstdint>

#include "narrow_state.h"

// The widest row the table holds, and the size of the row buffer t (one more,
// for the terminating NUL of a gathered row).
constexpr int kMaxColumns = 5004;
constexpr int kTableSize = kMaxColumns + 1;

// Vector loads may look at up to this many bytes past a row's last cell, so
// every buffer that holds rows must be followed by that much readable memory.
constexpr int kRowSlack = 128;

// The most whitespace bytes between two row words that the wide table's
// bulk loops take as one layout (see record_rows), and that the sample of
// the first rows passes over: a line end, blank lines, a few blanks, lines
// padded to a width. Wide rows with longer separators go through the
// reader one at a time; narrow rows take any separator within the narrow
// strides, and are gathered past them. (With at most 2, rows separated by
// "\r\n\r\n" or four blanks took 4 to 9 times the floor at 17 to 255
// columns.)
constexpr int kMaxGap = 64;

// The largest diagonal stride: a row's width rounded up to whole cache lines,
// plus one line so that diagonals do not all fall on the same cache sets.
constexpr int kMaxStride = (kMaxColumns + 15) / 16 * 16 + 16;

// One diagonal before the first is spare: increments that count nothing go
// there, so that the row loops need no branch to skip them.
constexpr int kCouSize = (kMaxColumns + 1) * kMaxStride;
extern std::int32_t cou[kCouSize];
// The row buffer for a row whose word crosses a block boundary of the reader.
extern char t[kTableSize + kRowSlack];

// Offers the table a sample of the grid before its first row: the rows laid
// out the usual way (see record_rows) from first on, before end, and how many
// rows the grid has. When the next record_row is of the row at first, the
// plan is chosen from that row and a bounded number of the rows after it;
// otherwise from that row alone. The sample only steers speed: the counts
// are right whatever it holds. Every byte of [first, end) must be followed by
// kRowSlack readable bytes, and stay in place until that record_row.
void plan_from_rows(const char *first, const char *end, std::int64_t rows);

// Folds one row into the table: cells[j] for j < m, a zero exactly when it is
// '0'. Every row of one grid has the same m. cells must be followed by
// kRowSlack readable bytes.
void record_row(const char *cells, std::int32_t m);

// Folds in, one after another, the rows laid out the usual way from first on:
// each word of one length of at least m, its first m bytes the row's cells,
// and followed by the same whitespace bytes (at most kMaxGap of them on the
// wide table), the next word right after them, all before end. Stops before
// the first row that breaks that layout, or after max_rows rows, and sets
// *after just past the cells of the last row it took, or anywhere in the
// rest of its word. Returns how many rows it took, each folded in exactly as record_row
// would; 0 before the first row of a grid, which goes through record_row.
// Every byte of [first, end) must be followed by kRowSlack readable bytes.
std::int64_t record_rows(const char *first, const char *end, std::int32_t m, std::int64_t max_rows,
                         const char **after);

// Turns the run counts into interval counts, keeping for every width the
// largest count. Called once, after the last row.
void accumulate_runs(std::int32_t m);

// The best count times width; 64-bit, since it can reach n * m.
std::int64_t best_area(std::int32_t m);

// For tests: after accumulate_runs, the largest number of rows that are all
// ones on an interval of d + 1 cells, for d < m.
std::int32_t widest_count(int d);

// The offset in cou of cell (d, a), in the layout the plan chose.
std::int64_t run_cell(int d, int a);

// How the table counts the grid now being recorded, as the sample of its
// first rows chose (see plan_from_rows); a read-only view for tests and tools.
struct TablePlan {
  bool planned;       // false until the first row of a grid
  int direct_widths;  // widths 1 ... direct_widths are counted with byte counters
  int logged_from;    // runs of more than logged_from cells are logged; m logs none;
                      // raised as the log fills
  bool by_zeros;      // runs are found between consecutive zeros
  bool batched;       // bulk rows' counter increments are batched across rows
  int kernel_set;     // the kernels in use, numbered as in kernel_sets.h
  // How a narrow grid is counted (narrow_state.h), or none for the table
  // described above; for a narrow grid direct_widths is its window widths.
  narrow::Mode narrow;
  // For a grid by zeros, the positions of a word's zeros taken without a
  // branch, in a row's whole words and in its last word (the same on a wide
  // grid), where positions come a bit at a time; otherwise 0.
  int zeros_unrolled;
  int last_zeros_unrolled;
  // For a narrow grid by zeros: they are taken from the marks of whole
  // batches, not row by row (narrow_state.h).
  bool narrow_marks;
  // For a grid whose runs are found from both ends (by kernels that take
  // positions a bit at a time), the positions of a word's run marks taken
  // without a branch, a row's word or, for a narrow grid, a batch's;
  // otherwise 0.
  int ends_unrolled;
  // For a wide grid with a log: its vectors of counter indexes log their
  // long runs without a test for any, as where many of them hold one.
  bool log_untested;
  // For a narrow grid in chunks: its rows are taken at their stride up to a
  // break, not all word by word.
  bool chunks_at_stride;
  // For a narrow grid of narrow::kCompressedWordsFrom to
  // narrow::kCompressedWordsUpTo cells: the rows that the kernel finds word
  // by word are found from their cells packed by a bit extract (see
  // narrow_state.h).
  bool compressed_words;
  // Rows that repeat the row before them are taken in blocks, each block's
  // row folded in once by its count (see record_rows).
  bool copies;
};
TablePlan table_plan();

// For tests: -1 lets the sample choose how many narrow widths are counted
// directly (the program's way); 0 to 4 forces that many, and with them the
// table for wide grids whatever the width.
void force_direct_widths(int widths);

// For tests: false makes the next grids find their rows word by word from
// their word starts, as on a CPU whose bit extract is slow; true restores
// the program's way.
void allow_compressed_words(bool allowed);

// For tests: as the long-run log fills, the directly counted diagonals may
// grow to this many bytes of cou before a full log is emptied into cou
// instead; -1 restores the program's bound.
void limit_raised_diagonals(std::int64_t bytes);

// For tests and tools: the next grid uses the widest kernel set numbered at
// most set (see kernel_sets.h) that the CPU has; returns the number of that
// set. The program itself always takes the widest.
int limit_kernels(int set);

// Forgets every row recorded so far. The program never needs it; tests and
// fuzzers that solve many grids in one process do.
void clear_table();
