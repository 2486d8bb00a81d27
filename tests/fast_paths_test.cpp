// Grids at the sizes where the table's fast paths run, each built so that a
// fault in that path changes the answer: the byte-counter flush, bulk rows,
// the emptying of the long-run log, the batching of rows found by zeros and
// the vector zero-index collection. Every case runs on every kernel set the CPU
// has, and is checked against its known answer and the reference table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "large_pages.h"
#include "memory_source.h"
#include "row_kernels.h"
#include "run_table.h"
#include "solve.h"
#include "solve_helpers.h"
#include "status.h"
#include "whitespace.h"

namespace {

// The text of a grid whose row i is row(i), each followed by line_end.
std::string grid_text(int n, int m, const std::function<std::string(int)> &row,
                      const std::string &line_end = "\n") {
  std::string text = std::to_string(n) + " " + std::to_string(m) + line_end;
  text.reserve(text.size() + static_cast<std::size_t>(n) * (m + line_end.size()));
  for (int i = 0; i < n; ++i) text.append(row(i)).append(line_end);
  return text;
}

// m cells repeating pattern from its start.
std::string repeated(const std::string &pattern, int m) {
  std::string row;
  while (static_cast<int>(row.size()) < m) row += pattern;
  row.resize(static_cast<std::size_t>(m));
  return row;
}

std::string ones(int m) {
  return std::string(static_cast<std::size_t>(m), '1');
}

std::string zeros(int m) {
  return std::string(static_cast<std::size_t>(m), '0');
}

struct FastPathCase {
  const char *name;
  std::function<std::string()> text;
  std::int64_t answer;  // kReference: the reference table's, whatever it is
};

constexpr std::int64_t kReference = -1;

// Rows of random cells of the given density, reproducibly.
std::string random_cells(std::mt19937_64 &rng, int m, double density) {
  std::bernoulli_distribution one(density);
  std::string row;
  for (int j = 0; j < m; ++j) row += one(rng) ? '1' : '0';
  return row;
}

// n random rows of m cells, each followed by separator(i).
std::string random_grid(int n, int m, double density, unsigned seed,
                        const std::function<std::string(int)> &separator) {
  std::mt19937_64 rng(seed);
  std::string text = std::to_string(n) + " " + std::to_string(m) + "\n";
  for (int i = 0; i < n; ++i) text += random_cells(rng, m, density) + separator(i);
  return text;
}

// n random rows of m cells whose separators change at random from row to
// row, some of them after a cell more, which makes the word longer than m
// (where the first row's is, the plan's sample sees no stride at all);
// from row `from` on, the rows before it each followed by a line feed.
std::string mixed_separator_grid(int n, int m, double density, unsigned seed, int from = 0) {
  const char *separators[] = {"\n", "\r\n", " ", "\t", "  ", "1\n", "0 "};
  std::mt19937_64 rng(seed + 1);
  return random_grid(n, m, density, seed,
                     [&](int i) { return i < from ? "\n" : separators[rng() % 7]; });
}

// n random rows of m cells followed by LF or CRLF in stretches of 1 to 70
// rows (drawn from stretch_seed), a stretch's separator LF where the rows
// before it are even in number: two strides that change every few rows.
std::string two_stride_grid(int n, int m, double density, unsigned seed, unsigned stretch_seed) {
  std::mt19937_64 rng(stretch_seed);
  std::vector<std::string> separators;
  while (separators.size() < static_cast<std::size_t>(n)) {
    const std::size_t rows = 1 + rng() % 70;
    separators.insert(separators.end(), rows, separators.size() % 2 == 0 ? "\n" : "\r\n");
  }
  return random_grid(n, m, density, seed,
                     [&separators](int i) { return separators[static_cast<std::size_t>(i)]; });
}

// n random rows of m cells whose separators, all of them whitespace, change
// every 1 to 8 rows: every word is of m cells.
std::string changing_separator_grid(int n, int m, double density, unsigned seed) {
  const char *separators[] = {"\n", "\r\n", " ", "\t", "  "};
  std::mt19937_64 rng(seed + 1);
  const char *separator = "\n";
  std::uint64_t left = 0;  // rows before the separator changes
  return random_grid(n, m, density, seed, [&](int) {
    if (left-- == 0) {
      separator = separators[rng() % 5];
      left = rng() % 8;
    }
    return separator;
  });
}

// The same after rows enough at one stride that the plan, which samples
// the first rows, sees none of the changes: rows of 17 to 64 cells whose
// separators change among those go in chunks (see narrow_state.h), the
// others are gathered.
std::string mixed_after_a_stride(int n, int m, double density, unsigned seed) {
  return mixed_separator_grid(n, m, density, seed, 40);
}

// n random rows of m cells, each followed by `separator` (which may begin
// with cells, for words longer than m), except that one row in 40 breaks
// the layout: its first separator byte a cell (its word longer), the next
// word a cell longer behind a separator a byte shorter, or a separator a
// byte longer.
std::string long_separator_grid(int n, int m, double density, unsigned seed,
                                const std::string &separator) {
  std::mt19937_64 rng(seed + 1);
  const std::string cell = "1";
  return random_grid(n, m, density, seed, [&](int) {
    switch (rng() % 40) {
      case 0:
        return cell + separator.substr(1);
      case 1:
        return separator.substr(0, separator.size() - 1) + cell;
      case 2:
        return separator + " ";
      default:
        return separator;
    }
  });
}

// n random rows of m cells whose words, but the first row's, are `extra`
// bytes longer; every `plain`-th row from the second, if any, has a word
// of m cells too.
std::string long_words_after_the_first(int n, int m, double density, unsigned seed, int extra,
                                       int plain = 0) {
  std::mt19937_64 rng(seed);
  return grid_text(n, m, [&](int i) {
    std::string row = random_cells(rng, m, density);
    if (i > 0 && (plain == 0 || i % plain != 0)) row += random_cells(rng, extra, 0.5);
    return row;
  });
}

// n random rows of m cells whose words go on for two bytes more, "10", and
// for four, "0101", in one row of 1000.
std::string words_longer_than_m(int n, int m, double density, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::string text = std::to_string(n) + " " + std::to_string(m) + "\n";
  for (int i = 0; i < n; ++i) {
    text += random_cells(rng, m, density) + (i % 1000 == 999 ? "0101" : "10") + "\n";
  }
  return text;
}

// The grid text with cells [first, last) set to ones in the rows for which
// in_row() says so, one call a row in order, whatever separates the rows.
std::string with_ones(std::string text, int first, int last, const std::function<bool()> &in_row) {
  const char *const spaces = " \t\r\n";
  for (std::size_t at = text.find_first_not_of(spaces, text.find('\n')); at != std::string::npos;
       at = text.find_first_not_of(spaces, text.find_first_of(spaces, at))) {
    if (!in_row()) continue;
    text.replace(at + static_cast<std::size_t>(first), static_cast<std::size_t>(last - first),
                 static_cast<std::size_t>(last - first), '1');
  }
  return text;
}

// Cells [first, last) of every row ones: a run that most rows share, long
// enough to decide the answer.
std::string with_shared_run(std::string text, int first, int last) {
  return with_ones(std::move(text), first, last, [] { return true; });
}

// Cells [first, last) ones in about a third of the rows, chosen at random:
// a run that decides the answer by how many rows hold it, so that cells of
// one row taken for another's change it.
std::string with_run_in_some_rows(std::string text, int first, int last, unsigned seed) {
  std::mt19937_64 rng(seed);
  return with_ones(std::move(text), first, last, [&] { return rng() % 3 == 0; });
}

const FastPathCase kCases[] = {
    // Byte-counter flushes: more rows than a byte counter holds, with the
    // direct counts deciding the answer.
    {"flush_keeps_a_lone_one",
     [] {
       return grid_text(300, 256, [](int i) { return i == 0 ? repeated("10", 256) : zeros(256); });
     },
     1},
    {"flush_of_alternating_rows",
     [] { return grid_text(300, 256, [](int i) { return repeated(i % 2 ? "01" : "10", 256); }); },
     150},
    {"flush_of_rows_that_zero_every_window",
     [] {
       return grid_text(
           600, 300, [](int i) { return i == 0 ? repeated("10", 300) : zeros(300); }, "\r\n");
     },
     1},
    // The direct counts of the last columns: every row ends in four ones,
    // so the count of each direct width is largest at its last start.
    {"direct_counts_at_the_last_column",
     [] {
       return with_shared_run(random_grid(3000, 600, 0.5, 61, [](int) { return "\n"; }), 596, 600);
     },
     kReference},
    // The direct widths' windows that cross from one 64-bit word of a row
    // to the next: runs of one to four cells, which the direct widths take,
    // placed apart in odd and even rows but for the run of cells 62 to 65,
    // which every row holds.
    {"direct_window_across_a_word",
     [] {
       const std::string pattern = repeated("10110111011110", 620);
       std::string rows[2] = {pattern.substr(0, 600), pattern.substr(7, 600)};
       for (std::string &row : rows) row.replace(60, 7, "0011110");
       return grid_text(400, 600, [&](int i) { return rows[i % 2]; });
     },
     4 * 400},
    // More rows than the bit-sliced totals of the direct widths take between
    // two additions into the counts (64 flushes, 16320 rows), with runs of
    // one to four cells, which the direct widths alone count.
    {"direct_totals_past_their_planes",
     [] { return grid_text(17000, 600, [](int) { return repeated("10110111011110", 600); }); },
     4 * 17000},
    // Bulk rows: a batch after a CRLF gap starts on the next row's first
    // cell, and no batch takes a row past n.
    {"bulk_rows_after_crlf_gaps",
     [] {
       return grid_text(
           300, 506, [](int i) { return i == 299 ? ones(506) : repeated("10", 506); }, "\r\n");
     },
     506},
    {"bulk_rows_stop_at_n", [] { return std::string("2 2\n11\n11\n11\n"); }, 4},
    {"bulk_rows_stop_at_n_wide",
     [] {
       std::string text =
           grid_text(300, 600, [](int i) { return repeated(i % 3 ? "110" : "1", 600); });
       return text + ones(600) + "\n" + ones(600) + "\n";
     },
     600 * 100},
    // Wide rows of words longer than their m cells, all alike, at a
    // stride: the bytes past the cells count for nothing; a change of
    // length ends the stride, and so does n.
    {"bulk_rows_of_long_words",
     [] {
       std::mt19937_64 rng(41);
       return grid_text(600, 600, [&](int) { return random_cells(rng, 637, 0.8); });
     },
     kReference},
    {"bulk_rows_of_long_words_of_two_lengths",
     [] {
       std::mt19937_64 rng(42);
       return grid_text(
           400, 1000, [&](int i) { return random_cells(rng, i < 250 ? 1503 : 1100, 0.9); }, "\r\n");
     },
     kReference},
    {"bulk_rows_of_long_words_first_cell",
     [] { return grid_text(300, 400, [](int) { return "1" + zeros(399) + zeros(20); }); }, 300},
    {"bulk_rows_of_long_words_stop_at_n",
     [] {
       std::string text =
           grid_text(300, 300, [](int i) { return repeated(i % 3 ? "110" : "1", 340); });
       return text + ones(340) + "\n" + ones(340) + "\n";
     },
     300 * 100},
    // The long-run log filled and emptied, with the longest runs among the
    // emptied ones, in a chunk of the table other than the first.
    {"long_runs_emptied_from_the_log",
     [] {
       return grid_text(20000, 2100, [](int i) {
         if (i < 2000) return zeros(1100) + ones(1000);
         std::string row = ones(2100);
         for (int j = 0; j < 2100; j += 34) row[static_cast<std::size_t>(j)] = '0';
         return row;
       });
     },
     2000000},
    // Narrow rows batched across many rows: the batch fills in the middle
    // of a block.
    {"narrow_rows_batched", [] { return grid_text(10000, 8, [](int) { return ones(8); }); }, 80000},
    {"narrow_rows_batched_crlf",
     [] {
       return grid_text(
           30000, 37, [](int i) { return i % 5 ? ones(37) : repeated("1110", 37); }, "\r\n");
     },
     888000},
    // Narrow grids, many rows per vector. Windows: byte counters folded
    // after 255 periods (32 rows of one column each) and when the stride
    // changes between LF and CRLF rows.
    {"narrow_windows_folded",
     [] { return grid_text(20000, 1, [](int i) { return i % 3 ? "1" : "0"; }); }, 13333},
    {"narrow_windows_of_ones_folded", [] { return grid_text(20000, 2, [](int) { return "11"; }); },
     40000},
    {"narrow_windows_across_strides",
     [] {
       return random_grid(30000, 5, 0.8, 1, [](int i) { return (i / 700) % 2 ? "\r\n" : "\n"; });
     },
     kReference},
    // Runs with windows in five strides in turn, 80 rows each (words longer
    // than m, then CRLF): more strides than keep their own byte counters,
    // so that the counters are taken over, and folded, as well as kept.
    // Rows of 17 to 64 cells have their windows at density 0.3, where they
    // are not in chunks but with SSE2, NEON and the portable set, which
    // take any of them at a stride in chunks (see chunks_long_tenths).
    {"narrow_windows_of_many_strides",
     [] {
       const char *after_cells[] = {"\n", "1\n", "01\n", "101\n", "0110\n", "\r\n"};
       return random_grid(30000, 40, 0.3, 12, [&](int i) { return after_cells[(i / 80) % 6]; });
     },
     kReference},
    // Windows in two strides that change after 1 to 70 rows: batches within
    // a period, counted word by word, and longer ones, and folds of the
    // counters inside a batch, after which its rest may be counted word by
    // word from the middle of its period.
    {"narrow_windows_in_short_batches", [] { return two_stride_grid(60000, 33, 0.3, 14, 13); },
     kReference},
    // Windows of rows whose separators change from row to row, which are
    // copied into batches of one layout: at the narrowest width that are,
    // at the widest that each kernel set gathers (64, 128 with SSE2, 320
    // with AVX2 and AVX-512), and at one wider, with a run in some rows up
    // to their last few cells deciding the answer. Full batches, each
    // followed by a try of the next row's layout, and rows across the
    // reader's blocks.
    {"narrow_windows_gathered_17", [] { return mixed_after_a_stride(30000, 17, 0.3, 21); },
     kReference},
    {"narrow_windows_gathered_64", [] { return mixed_after_a_stride(12000, 64, 0.3, 22); },
     kReference},
    // Dense rows whose runs are counted without windows are gathered too,
    // up to 64 columns, or 128 with AVX2 and AVX-512 (narrow_runs_mixed_128
    // and _129 below).
    {"narrow_runs_gathered_20",
     [] { return with_run_in_some_rows(mixed_after_a_stride(20000, 20, 0.97, 38), 2, 18, 6); },
     kReference},
    {"narrow_runs_gathered_64",
     [] { return with_run_in_some_rows(mixed_after_a_stride(8000, 64, 0.9, 39), 10, 61, 7); },
     kReference},
    // Rows whose separators change from the first rows on, in chunks: two
    // to five of 9 to 13 cells, either side of the widths where a row needs
    // a chunk more (26 and 27, 39 and 40, 52 and 53), and of 12 cells or
    // fewer (24, 25, 36, 37, 48, 49); 58 cells and more are too many for
    // one unaligned load of the batch's bits. A run in some rows decides
    // the answer: across one border or several, from the first cell or up
    // to the last (where a row of 64 has no bit past its cells to stop it),
    // or within a chunk. Where the kernels take positions a vector at a
    // time, rows of five chunks are gathered instead (see chunks_pay).
    {"narrow_chunks_17",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 17, 0.9, 61), 2, 17, 11); },
     kReference},
    {"narrow_chunks_24",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 24, 0.9, 62), 5, 23, 12); },
     kReference},
    {"narrow_chunks_25",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 25, 0.9, 63), 7, 25, 13); },
     kReference},
    {"narrow_chunks_26",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 26, 0.9, 81), 6, 26, 13); },
     kReference},
    {"narrow_chunks_27",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 27, 0.9, 82), 8, 20, 14); },
     kReference},
    {"narrow_chunks_39",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 39, 0.9, 83), 11, 39, 15); },
     kReference},
    {"narrow_chunks_40",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 40, 0.9, 84), 0, 31, 16); },
     kReference},
    {"narrow_chunks_52",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 52, 0.9, 85), 12, 52, 17); },
     kReference},
    {"narrow_chunks_53",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 53, 0.9, 86), 20, 47, 18); },
     kReference},
    {"narrow_chunks_36",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 36, 0.9, 64), 10, 30, 14); },
     kReference},
    {"narrow_chunks_37",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 37, 0.9, 100), 0, 20, 15); },
     kReference},
    {"narrow_chunks_48",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 48, 0.9, 66), 25, 48, 16); },
     kReference},
    {"narrow_chunks_49",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 49, 0.9, 75), 15, 45, 17); },
     kReference},
    {"narrow_chunks_57",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 57, 0.9, 100), 20, 45, 18); },
     kReference},
    {"narrow_chunks_58",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 58, 0.9, 68), 40, 58, 19); },
     kReference},
    {"narrow_chunks_61",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 61, 0.9, 76), 30, 61, 20); },
     kReference},
    {"narrow_chunks_64",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 64, 0.9, 100), 44, 64, 21); },
     kReference},
    {"narrow_chunks_of_a_word_64",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 64, 0.9, 101), 0, 64, 20); },
     kReference},
    // At a stride, taken there (see chunks_long_tenths): up to a break, after
    // which the rows are found word by word, the next call taking the stride
    // up again. Stretches of 1 to 70 rows between LF and CRLF, and rows at a
    // stride before the separators change every few rows; a run in some
    // rows decides the answer.
    {"narrow_chunks_at_changing_strides",
     [] { return with_run_in_some_rows(two_stride_grid(20000, 40, 0.8, 16, 15), 9, 31, 24); },
     kReference},
    {"narrow_chunks_mixed_after_a_stride",
     [] { return with_run_in_some_rows(mixed_after_a_stride(20000, 30, 0.8, 17), 2, 27, 25); },
     kReference},
    // At a stride, rows of many long runs; the run in a sixth of them,
    // fewer than elsewhere, leaves the sample those.
    {"narrow_chunks_at_a_stride",
     [] {
       std::mt19937_64 rng(24);
       return with_ones(random_grid(6000, 33, 0.9, 74, [](int) { return "\r\n"; }), 5, 28,
                        [&] { return rng() % 6 == 0; });
     },
     kReference},
    {"narrow_chunks_within_one",
     [] { return with_run_in_some_rows(mixed_separator_grid(8000, 22, 0.5, 71), 3, 7, 21); },
     kReference},
    {"narrow_chunks_across_one",
     [] { return with_run_in_some_rows(mixed_separator_grid(8000, 33, 0.5, 72), 20, 24, 22); },
     kReference},
    {"narrow_chunks_across_the_last",
     [] { return with_run_in_some_rows(mixed_separator_grid(8000, 44, 0.5, 73), 31, 35, 23); },
     kReference},
    {"narrow_runs_mixed_65",
     [] { return with_run_in_some_rows(mixed_separator_grid(8000, 65, 0.9, 40), 10, 62, 8); },
     kReference},
    // A zero every 10 cells: from both ends; every 14 or 20, by zeros (on
    // kernel sets that take positions a bit at a time).
    {"narrow_runs_mixed_65_by_zeros",
     [] { return with_run_in_some_rows(mixed_separator_grid(8000, 65, 0.93, 41), 10, 65, 8); },
     kReference},
    {"narrow_runs_mixed_128",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 128, 0.9, 56), 60, 125, 9); },
     kReference},
    {"narrow_runs_mixed_129",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 129, 0.9, 57), 60, 126, 10); },
     kReference},
    {"narrow_windows_mixed_65",
     [] { return with_run_in_some_rows(mixed_separator_grid(12000, 65, 0.5, 23), 10, 62, 1); },
     kReference},
    {"narrow_windows_mixed_128",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 128, 0.5, 32), 70, 126, 6); },
     kReference},
    {"narrow_windows_mixed_129",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 129, 0.5, 33), 70, 127, 7); },
     kReference},
    {"narrow_windows_mixed_200",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 200, 0.5, 34), 130, 197, 2); },
     kReference},
    {"narrow_windows_mixed_201",
     [] { return with_run_in_some_rows(mixed_separator_grid(6000, 201, 0.5, 35), 130, 198, 3); },
     kReference},
    {"narrow_windows_mixed_320",
     [] { return with_run_in_some_rows(mixed_separator_grid(4000, 320, 0.5, 36), 130, 317, 4); },
     kReference},
    {"narrow_windows_mixed_321",
     [] { return with_run_in_some_rows(mixed_separator_grid(4000, 321, 0.5, 37), 130, 318, 5); },
     kReference},
    // Rows of 256 columns and more, counted with windows, go to the narrow
    // table where the kernel set takes them: a stride, and a few, near the
    // widest (mixed separators, one of them a cell longer), and at 400
    // columns, which AVX2 takes too. A long run that the rows share, counted
    // from its ends past the windows, decides the answer.
    {"narrow_windows_of_wide_rows",
     [] { return with_shared_run(mixed_separator_grid(4000, 509, 0.5, 33), 100, 300); },
     kReference},
    {"narrow_windows_of_400_columns",
     [] { return with_shared_run(mixed_separator_grid(4000, 400, 0.5, 33), 50, 250); }, kReference},
    // Separators of more than two bytes: blank lines, blanks, lines padded
    // with blanks, up to the longest the wide table's bulk loops take and
    // one byte past it, on the wide table and on the narrow one, by windows
    // and by runs, and on the narrow one as far as its strides and past them.
    // A row in 40 breaks the layout, with a word a cell longer or a
    // separator a byte longer.
    {"long_separators_of_wide_rows",
     [] { return long_separator_grid(1500, 1000, 0.8, 40, "\r\n\r\n"); }, kReference},
    {"long_separators_of_dense_wide_rows",
     [] { return long_separator_grid(1500, 700, 0.95, 41, "\n    "); }, kReference},
    {"long_separators_of_batched_wide_rows",
     [] { return long_separator_grid(2000, 400, 0.9, 46, "\n\n\n\n"); }, kReference},
    {"long_separators_after_long_words",
     [] { return long_separator_grid(1500, 600, 0.8, 47, "10110\r\n\r\n"); }, kReference},
    {"long_separators_of_narrow_windows",
     [] { return long_separator_grid(3000, 100, 0.5, 42, "    "); }, kReference},
    {"long_separators_of_narrow_runs",
     [] { return long_separator_grid(6000, 33, 0.9, 43, "\n  \n"); }, kReference},
    {"narrow_runs_with_lines_padded_to_200",
     [] { return long_separator_grid(3000, 100, 0.9, 48, "\n" + std::string(99, ' ')); },
     kReference},
    {"narrow_windows_with_lines_padded_to_300",
     [] { return long_separator_grid(3000, 100, 0.5, 49, "\n" + std::string(199, ' ')); },
     kReference},
    {"narrow_rows_padded_past_the_strides",
     [] {
       return with_run_in_some_rows(
           long_separator_grid(3000, 100, 0.9, 50, "\n" + std::string(449, ' ')), 20, 97, 9);
     },
     kReference},
    {"narrow_rows_padded_past_the_strides_by_zeros",
     [] {
       return with_run_in_some_rows(
           long_separator_grid(3000, 100, 0.95, 51, "\n" + std::string(449, ' ')), 20, 100, 10);
     },
     kReference},
    {"longest_separators_taken_in_bulk",
     [] { return long_separator_grid(2000, 300, 0.9, 44, "\n" + std::string(kMaxGap - 1, ' ')); },
     kReference},
    {"separators_past_the_longest_taken_in_bulk",
     [] { return long_separator_grid(2000, 300, 0.9, 45, "\n" + std::string(kMaxGap, ' ')); },
     kReference},
    // Words too long for the narrow table's strides after a first row of m
    // cells, which chose that table: the rows are gathered, at every width
    // it holds, by windows and, with a long run that the rows share up to
    // their last cell deciding the answer, by runs; and among rows at a
    // stride, and just inside the widest stride.
    {"gathered_long_words_of_20_columns",
     [] { return long_words_after_the_first(3000, 20, 0.7, 50, 600); }, kReference},
    {"gathered_long_words_by_windows",
     [] { return long_words_after_the_first(3000, 100, 0.5, 51, 520); }, kReference},
    {"gathered_long_words_by_runs",
     [] { return with_shared_run(long_words_after_the_first(3000, 200, 0.9, 52, 400), 60, 200); },
     kReference},
    {"gathered_long_words_of_wide_rows",
     [] { return with_shared_run(long_words_after_the_first(2000, 450, 0.5, 53, 100), 250, 450); },
     kReference},
    {"gathered_long_words_among_strided_rows",
     [] {
       return with_shared_run(long_words_after_the_first(3000, 300, 0.5, 54, 300, 3), 100, 300);
     },
     kReference},
    // Words a few bytes longer than m from the first row on, which fit the
    // strides: from 256 columns on, the narrow table takes them where the
    // kernel set counts windows that wide.
    {"narrow_windows_of_longer_words",
     [] {
       std::mt19937_64 rng(56);
       return with_shared_run(
           grid_text(3000, 300,
                     [&](int) { return random_cells(rng, 300, 0.5) + random_cells(rng, 3, 0.5); }),
           100, 300);
     },
     kReference},
    {"long_words_just_inside_the_widest_stride",
     [] { return long_words_after_the_first(3000, 100, 0.5, 55, narrow::kMaxStride - 101); },
     kReference},
    // Rows taken in bulk whatever their separators stop at n, word by word
    // and gathered: the words after the grid, all ones, would decide the
    // answer.
    {"narrow_words_in_bulk_stop_at_n",
     [] {
       std::string text = mixed_separator_grid(30000, 12, 0.7, 26);
       for (int i = 0; i < 2000; ++i) text += ones(12) + (i % 2 == 0 ? "\n" : " ");
       return text;
     },
     kReference},
    {"narrow_gathered_rows_stop_at_n",
     [] {
       std::string text = mixed_separator_grid(3000, 33, 0.5, 24);
       for (int i = 0; i < 2000; ++i) text += ones(33) + (i % 2 == 0 ? "\n" : "\r\n");
       return text;
     },
     kReference},
    {"narrow_windows_every_width",
     [] { return random_grid(40000, 8, 0.9, 2, [](int) { return "\n"; }); }, kReference},
    // Patterns, with the superset sum over all 16 cells.
    {"narrow_patterns", [] { return random_grid(30000, 16, 0.85, 3, [](int) { return "\n"; }); },
     kReference},
    {"narrow_patterns_nine", [] { return random_grid(30000, 9, 0.6, 4, [](int) { return " "; }); },
     kReference},
    // Runs: the windows of the four narrowest widths, and longer runs from
    // one word a row or from several, found between zeros where most cells
    // are ones, and from both ends where zeros outnumber the runs.
    {"narrow_long_runs_among_zeros",
     [] {
       std::mt19937_64 rng(9);
       return grid_text(20000, 100, [&rng](int) {
         std::string row;
         while (row.size() < 108) {
           row += std::string(5 + rng() % 4, '0') + std::string(5 + rng() % 12, '1');
         }
         return row.substr(rng() % 8, 100);
       });
     },
     kReference},
    {"narrow_runs_in_a_word",
     [] { return random_grid(30000, 40, 0.95, 5, [](int) { return "\r\n"; }); }, kReference},
    {"narrow_runs_of_a_word", [] { return grid_text(5000, 64, [](int) { return ones(64); }); },
     5000 * 64},
    {"narrow_runs_in_words",
     [] { return random_grid(20000, 200, 0.97, 6, [](int) { return "\n"; }); }, kReference},
    // A batch breaks at a row of another layout, and takes up again after
    // it: separators of one to three bytes, words longer than m, and a
    // separator too long for a stride.
    {"narrow_separators_mixed",
     [] {
       const char *separators[] = {" ", "\t", "\r\n", "  ", " \t\n", "    "};
       return random_grid(30000, 12, 0.7, 7, [&](int i) { return separators[(i / 5) % 6]; });
     },
     kReference},
    // Wider rows take up each new layout where the last one broke, and stop
    // at n however many layouts they went through: the words after the
    // grid, all ones, would decide the answer.
    {"narrow_layouts_stop_at_n",
     [] {
       const char *separators[] = {"\n", "\r\n", " ", "\t\t"};
       std::string text =
           random_grid(5000, 40, 0.9, 15, [&](int i) { return separators[(i / 3) % 4]; });
       for (int i = 0; i < 100; ++i) text += ones(40) + separators[i % 4];
       return text;
     },
     kReference},
    // Separators that change every row or few rows leave the rows of up to
    // 16 cells to be found word by word, taken as patterns.
    {"narrow_words_of_one_cell",
     [] {
       const char *separators[] = {"\n", "\r\n", " ", "\t", "  "};
       return random_grid(40000, 1, 0.6, 9, [&](int i) { return separators[(i * 7 / 3) % 5]; });
     },
     kReference},
    {"narrow_words_in_windows",
     [] {
       const char *separators[] = {"\n", "\r\n", " ", "\t", "  "};
       return random_grid(40000, 6, 0.8, 10, [&](int i) { return separators[(i * 5 / 2) % 5]; });
     },
     kReference},
    // The rows of up to 5 cells (4 with SSE2, whose popcounts are tallied
    // in vectors; 3 on the portable set) that start in a word of bits,
    // counted at once by interval; the widths on either side of the bounds,
    // and rows past n.
    {"narrow_word_intervals_2", [] { return mixed_separator_grid(40000, 2, 0.7, 27); }, kReference},
    {"narrow_word_intervals_3", [] { return mixed_separator_grid(40000, 3, 0.7, 28); }, kReference},
    {"narrow_word_intervals_4", [] { return mixed_separator_grid(40000, 4, 0.8, 29); }, kReference},
    {"narrow_word_intervals_5", [] { return mixed_separator_grid(40000, 5, 0.8, 30); }, kReference},
    {"narrow_word_intervals_6", [] { return mixed_separator_grid(40000, 6, 0.8, 31); }, kReference},
    // All ones, so that every row sets a bit in every interval: tallies kept
    // too long would wrap their bytes.
    {"narrow_word_intervals_of_ones", [] { return mixed_separator_grid(40000, 1, 1.0, 33); },
     40000},
    {"narrow_word_intervals_of_ones_4", [] { return mixed_separator_grid(40000, 4, 1.0, 34); },
     40000 * 4},
    {"narrow_word_intervals_stop_at_n",
     [] {
       std::string text = mixed_separator_grid(30000, 3, 0.6, 32);
       for (int i = 0; i < 2000; ++i) text += ones(3) + (i % 2 == 0 ? "\n" : " ");
       return text;
     },
     kReference},
    {"narrow_words_stop_at_n", [] { return std::string("5 1\n1 1\t1  0\r\n1 1 1 1 1 1"); }, 4},
    {"narrow_words_of_three_stop_at_n",
     [] { return std::string("4 3\n111 101\t111  111\r\n111 111 111"); }, 9},
    // Words longer than m at a stride: at density 0.9 in chunks where
    // positions come a bit at a time (see chunks_pay), at 0.97 in runs.
    {"narrow_long_words", [] { return words_longer_than_m(30000, 20, 0.9, 8); }, kReference},
    {"narrow_long_words_of_runs", [] { return words_longer_than_m(30000, 20, 0.97, 9); },
     kReference},
    // Runs found from both ends, where the sample leaves a word few marks
    // taken without a branch and later rows hold more, a few past them or
    // many: one run of 60 cells in each sampled row (2 marks), then rows of
    // 5, 18 or 30 marks a word; and, with the direct widths of density 0.8
    // (8 marks), rows of 13 to 21 marks of runs just longer than them. The
    // patterned rows decide the answers.
    {"run_ends_past_few_unrolled_marks",
     [] {
       std::mt19937_64 rng(31);
       return grid_text(300, 600, [&](int i) {
         if (i < 40) return zeros(10 * i) + ones(60) + zeros(540 - 10 * i);
         if (i % 3 == 1) return repeated(ones(20) + "0000", 600);
         return i % 3 == 0 ? repeated("1111110", 600) : random_cells(rng, 600, 0.6);
       });
     },
     kReference},
    {"run_ends_past_many_unrolled_marks",
     [] {
       std::mt19937_64 rng(32);
       return grid_text(300, 1000, [&](int i) {
         if (i < 40 || i % 2 == 0) return random_cells(rng, 1000, 0.8);
         return repeated(i % 4 == 1 ? "111110000" : i % 8 == 3 ? "1111100000" : "111110", 1000);
       });
     },
     kReference},
    // Narrow batches of runs found from both ends, past the marks of a batch
    // word the sample makes the plan take without a branch: 2 after rows
    // whose runs are all as short as the windows, 16 after rows of a run of
    // 5 every 8 cells, then rows of 18 to 33 marks a word.
    {"narrow_run_marks_past_few_unrolled",
     [] {
       std::mt19937_64 rng(33);
       return grid_text(3000, 100, [&](int i) {
         if (i < 40) return repeated("10", 100);
         return i % 2 == 0 ? repeated("111110", 100) : random_cells(rng, 100, 0.7);
       });
     },
     kReference},
    {"narrow_run_marks_past_many_unrolled",
     [] {
       std::mt19937_64 rng(34);
       return grid_text(3000, 72, [&](int i) {
         if (i < 40) return repeated("10111110", 72);
         return i % 2 == 0 ? repeated(i % 4 == 0 ? "111110" : "1111100", 72)
                           : random_cells(rng, 72, 0.8);
       });
     },
     kReference},
    // The same rows throughout, each ending in its one run of 7, which decides
    // the answer: a batch's last run is counted like the others.
    {"narrow_run_marks_last_of_a_batch",
     [] {
       return grid_text(3000, 72, [](int) { return repeated("10111110", 64) + "0" + ones(7); });
     },
     3000 * 7},
    // Zero indexes of a logging grid: only the row's own runs may be logged,
    // never the lanes past them.
    {"zero_indexes_log_only_real_runs",
     [] {
       return grid_text(10, 505, [](int i) {
         if (i == 0) return ones(505);
         if (i == 1) return zeros(10) + ones(495);
         return ones(63) + "0" + ones(441);
       });
     },
     4410},
    // Zero indexes of wide rows, batched across rows: dense random rows,
    // whose few long runs are logged, and runs around the logged length at
    // every place in a vector of indexes, with a block of identical rows
    // whose logged runs decide the answer.
    {"zero_indexes_of_dense_wide_rows",
     [] { return random_grid(300, kMaxColumns, 0.9, 9, [](int) { return "\n"; }); }, kReference},
    // Run marks of dense wide rows, about 8 to a word: taken from the table
    // of byte positions where the kernels have one. Every row is ones from
    // column 200 to an end of its own, so that the answer counts where the
    // runs end, with every byte pattern of marks around those ends.
    {"run_marks_of_dense_wide_rows",
     [] {
       std::mt19937_64 rng(12);
       return grid_text(400, 2000, [&](int) {
         std::string row = random_cells(rng, 2000, 0.83);
         const int last = 300 + static_cast<int>(rng() % 200);
         row.replace(200, static_cast<std::size_t>(last - 200), ones(last - 200));
         return row;
       });
     },
     kReference},
    {"zero_indexes_logged_in_every_lane",
     [] {
       std::mt19937_64 rng(10);
       return grid_text(
           900, 2100,
           [&](int i) {
             std::string row = ones(2100);
             if (i >= 600 && i < 700) {
               for (int j = 40 + i % 7; j < 2100; j += 41) row[static_cast<std::size_t>(j)] = '0';
               return row;
             }
             for (int j = static_cast<int>(rng() % 9); j < 2100;
                  j += 30 + static_cast<int>(rng() % 7)) {
               row[static_cast<std::size_t>(j)] = '0';
             }
             return row;
           },
           "\r\n");
     },
     kReference},
};

void PrintTo(const FastPathCase &c, std::ostream *os) {
  *os << c.name;
}

// Every case on every kernel set.
class FastPaths : public EveryCaseOnEveryKernelSet<FastPathCase> {};

TEST_P(FastPaths, AgreeWithTheKnownAnswerAndTheReference) {
  const FastPathCase &c = std::get<0>(GetParam());
  const std::string text = c.text();
  const SolveResult reference = reference_solve_text(text, 0, kMaxColumns);
  ASSERT_EQ(reference.status, kStatusOk) << reference.message;
  if (c.answer != kReference) {
    ASSERT_EQ(reference.answer, c.answer) << "the case's own answer";
  }
  // Whole blocks, and fills of an odd size so that batches end anywhere.
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{65537}}) {
    const SolveResult got = solve_text(text, chunk);
    ASSERT_EQ(got.status, kStatusOk) << got.message;
    EXPECT_EQ(got.answer, reference.answer) << "fill chunk " << chunk;
    EXPECT_EQ(got.widest, reference.widest) << "fill chunk " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, FastPaths,
                         ::testing::Combine(::testing::ValuesIn(kCases), every_kernel_set()),
                         FastPaths::name);

// A word shorter than m among rows whose separators change from row to row
// ends the rows taken in bulk before its row, which the reader reports; the
// rows before it count. Rows of up to 16 cells are taken word by word, rows
// of up to 64 in chunks where the separators change from the first rows on,
// and wider ones, or rows after the first at one stride, gathered into a
// batch of one layout, as far as the kernel set gathers them.
class MixedSeparatorRows : public OnEveryKernelSet {};

INSTANTIATE_TEST_SUITE_P(Kernels, MixedSeparatorRows, every_kernel_set(), kernel_name);

TEST_P(MixedSeparatorRows, StopAtAShortWord) {
  constexpr int n = 3000;
  for (const auto &[m, density] : std::vector<std::pair<int, double>>{{2, 0.5},
                                                                      {5, 0.5},
                                                                      {12, 0.5},
                                                                      {16, 0.5},
                                                                      {17, 0.5},
                                                                      {33, 0.5},
                                                                      {33, 0.9},
                                                                      {64, 0.5},
                                                                      {64, 0.9},
                                                                      {130, 0.5},
                                                                      {200, 0.5},
                                                                      {320, 0.5}}) {
    for (const bool stride_first : {false, true}) {
      const std::string grid = stride_first ? mixed_after_a_stride(n, m, density, 25)
                                            : mixed_separator_grid(n, m, density, 25);
      // One short word of each length deep in a batch, after the first full
      // one; 0 stands for words of one cell from early in the first batch on,
      // which fill it: 32 of them start in 64 bytes, more than any rows of m
      // cells, and a batch holds no more of them than of rows.
      for (const int cells : std::set<int>{1, m / 2, m - 1, 0}) {
        const int cut = cells == 0 ? 500 : 2100;
        // Row `cut` is the word after the cut-th separator of the grid's rows.
        std::size_t at = grid.find('\n');
        for (int i = 0; i < cut; ++i) {
          at = grid.find_first_not_of(" \t\r\n", grid.find_first_of(" \t\r\n", at + 1));
        }
        std::string text = grid;
        if (cells == 0) {
          text.resize(at);
          for (int i = 0; i < 3000; ++i) text += "1 ";
        } else {
          text[at + static_cast<std::size_t>(cells)] = '\t';
        }
        const int found = cells == 0 ? 1 : cells;
        const std::string where = "m = " + std::to_string(m) + ", density " +
                                  std::to_string(density) + ", " + std::to_string(found) +
                                  " cells" + (cells == 0 ? " to the end" : "") +
                                  (stride_first ? ", after rows at one stride" : "");
        const SolveResult got = solve_text(text);
        ASSERT_EQ(got.status, kStatusDataErr) << where;
        EXPECT_EQ(got.message, "row " + std::to_string(cut + 1) + " has " + std::to_string(found) +
                                   " cells, expected " + std::to_string(m))
            << where;
      }
    }
  }
}

// Wide rows taken in bulk see a whitespace byte anywhere in a row's m cells,
// in its whole 64-byte words and in its last word: the row is cut short
// there. Bytes as low as whitespace that are not whitespace are ones. Rows
// of ones are found by zeros: batched at 256 and 300 columns, and row by
// row at 600, as wide rows with so few zeros are.
class BulkRowBytes : public OnEveryKernelSet {};

INSTANTIATE_TEST_SUITE_P(Kernels, BulkRowBytes, every_kernel_set(), kernel_name);

TEST_P(BulkRowBytes, EndARowOnlyAtWhitespace) {
  constexpr int n = 200;
  constexpr int cut = 120;  // the row that holds the byte, deep in a batch
  for (const int m : {256, 300, 600}) {
    for (const int column : {5, 71, 255, m - 3}) {
      for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        if (b == '0') continue;
        const std::string text = grid_text(n, m, [&](int i) {
          std::string row = ones(m);
          if (i == cut) row[static_cast<std::size_t>(column)] = byte;
          return row;
        });
        const SolveResult got = solve_text(text);
        const std::string where = "m = " + std::to_string(m) + ", byte " + std::to_string(b) +
                                  " at column " + std::to_string(column);
        if (is_space(byte)) {
          ASSERT_EQ(got.status, kStatusDataErr) << where;
          EXPECT_EQ(got.message, "row " + std::to_string(cut + 1) + " has " +
                                     std::to_string(column) + " cells, expected " +
                                     std::to_string(m))
              << where;
        } else {
          ASSERT_EQ(got.status, kStatusOk) << where << ": " << got.message;
          EXPECT_EQ(got.answer, std::int64_t{n} * m) << where;
        }
      }
    }
  }
}

// Words longer than their m cells end at whitespace too: a whitespace byte
// past a row's cells, deep in a batch of wide rows of such words, ends that
// word, and what follows it is the next row, short of cells. Rows of ones,
// and rows of runs of one to four cells, which wide rows take in groups
// with direct widths.
TEST_P(BulkRowBytes, EndALongWordAtWhitespace) {
  constexpr int n = 200;
  constexpr int cut = 120;
  struct Rows {
    int m;
    std::string cells;
    int widest;  // of a row's runs
  };
  const Rows kinds[] = {
      {256, ones(256), 256}, {300, ones(300), 300}, {600, repeated("10110111011110", 600), 4}};
  for (const Rows &kind : kinds) {
    const int m = kind.m;
    for (const int extra : {1, 40, 100}) {
      for (const int at : std::set<int>{0, extra / 2, extra - 1}) {
        const std::string text = grid_text(n, m, [&](int i) {
          std::string word = kind.cells + ones(extra);
          if (i == cut) word[static_cast<std::size_t>(m) + static_cast<std::size_t>(at)] = ' ';
          return word;
        });
        const std::string where = "m = " + std::to_string(m) + ", " + std::to_string(extra) +
                                  " more bytes, a blank at " + std::to_string(at);
        const SolveResult got = solve_text(text);
        const int rest = extra - at - 1;  // the bytes after the blank: the next row's cells
        if (rest == 0) {                  // a shorter word, and two whitespace bytes after it
          ASSERT_EQ(got.status, kStatusOk) << where << ": " << got.message;
          EXPECT_EQ(got.answer, std::int64_t{n} * kind.widest) << where;
          continue;
        }
        ASSERT_EQ(got.status, kStatusDataErr) << where;
        EXPECT_EQ(got.message, "row " + std::to_string(cut + 2) + " has " + std::to_string(rest) +
                                   " cells, expected " + std::to_string(m))
            << where;
      }
    }
  }
}

// What a first row recorded with no sample offered tells the plan: that is
// what decides which of the paths above a grid takes.
struct PlanCase {
  const char *name;
  int m;
  std::function<std::string(int m)> first_row;
  int direct_widths;
  bool logs;  // whether any run is logged
  bool by_zeros;
  bool batched;
  narrow::Mode narrow = narrow::Mode::none;
  // When found by zeros, with no direct widths, by kernels that take
  // positions a bit at a time: the positions of a word's zeros taken
  // without a branch, and the same for a row's last word.
  int zeros_unrolled = 0;
  int last_zeros_unrolled = 0;
  // The direct widths of kernels that take positions a vector at a time,
  // where they differ.
  int vector_direct_widths = -1;
  // The first diagonal logged, where it is neither m nor the only choice.
  int logged_from = -1;
  // A narrow grid by zeros takes them from the marks of whole batches.
  bool narrow_marks = false;
  // Found from both ends on a wide grid, by kernels that take positions a bit
  // at a time: the positions of a word's run marks taken without a branch,
  // where the case checks it.
  int ends_unrolled = -1;
  // Logged, with a long run in so many vectors of counter indexes that the
  // kernels that log a vector with one shuffle log every vector untested.
  bool log_untested = false;
};

std::string random_row(int m, double density, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::bernoulli_distribution one(density);
  std::string row;
  for (int j = 0; j < m; ++j) row += one(rng) ? '1' : '0';
  return row;
}

const PlanCase kPlans[] = {
    // Short runs everywhere: all four narrowest widths are counted directly.
    {"random_wide_row", 5000, [](int m) { return random_row(m, 0.5, 1); }, 4, true, false, false,
     narrow::Mode::none, 0, 0, -1, 32, false, 4},
    {"alternating_wide_row", 5000, [](int m) { return repeated("10", m); }, 1, true, true, false},
    // A third of the cells are zeros, about 21 a word: all 16 without a branch.
    {"runs_of_two", 3000, [](int m) { return repeated("110", m); }, 0, true, true, true,
     narrow::Mode::none, 16, 16},
    {"zeros_half_again_the_runs", 3000, [](int m) { return repeated("10100", m); }, 1, true, true,
     false},
    // Wide rows with few zeros take fewer of their positions without a
    // branch; their short runs are too few to keep the short diagonals
    // cached, so every run is logged. Batched from 8 zeros a row, row by row
    // below.
    {"few_zeros", 5000, [](int m) { return random_row(m, 0.995, 2); }, 0, true, true, true,
     narrow::Mode::none, 2, 2, -1, 0, false, -1, true},
    {"fewest_zeros", 5000,
     [](int m) {
       std::string row = ones(m);
       for (int z = 1; z <= 7; ++z) row[static_cast<std::size_t>(z * m / 8)] = '0';
       return row;
     },
     0, true, true, false, narrow::Mode::none, 2, 2, -1, 0, false, -1, true},
    // Found by zeros, the runs of dense random rows cost less than the four
    // direct widths and the ends of the runs they leave; not so at density
    // 0.8, nor where nearly every run is as short as the direct widths. About
    // one run in 30 is longer than 32 cells, so runs of up to 64 are counted
    // at once, and too few are longer to log vectors of counter indexes
    // untested. At density 0.95 one in 27 is longer than 64, and 5000
    // columns take no more short diagonals: those runs are logged, from many
    // of the vectors, 8 or 16 runs, which are logged untested. At 0.9 the
    // table takes 16 zeros a word without a branch, at 0.95 8 (about 3).
    {"dense_random_row", 5000, [](int m) { return random_row(m, 0.9, 5); }, 0, true, true, true,
     narrow::Mode::none, 16, 16, -1, 64},
    {"denser_random_row", 5000, [](int m) { return random_row(m, 0.95, 5); }, 0, true, true, true,
     narrow::Mode::none, 8, 8, -1, 64, false, -1, true},
    // Runs of 32 cells are counted at once where the table does not fit in
    // L2, and these are many; rows of runs of 33, or of 64 between runs of
    // 10, count up to 64 at once, and rows of runs of 65 between runs of 10
    // up to 128 where those diagonals take at most 1.5 MiB (3056 columns,
    // not 3057). Rows that hold no run short enough log every run.
    {"runs_of_32", 5000, [](int m) { return repeated(ones(32) + "0", m); }, 0, true, true, true,
     narrow::Mode::none, 4, 4, -1, 32},
    {"runs_of_33", 5000, [](int m) { return repeated(ones(33) + "0", m); }, 0, true, true, true,
     narrow::Mode::none, 4, 4, -1, 64},
    {"runs_of_64", 5000, [](int m) { return repeated(ones(64) + "0" + ones(10) + "0", m); }, 0,
     true, true, true, narrow::Mode::none, 4, 4, -1, 64},
    {"runs_of_65", 5000, [](int m) { return repeated(ones(65) + "0", m); }, 0, true, true, true,
     narrow::Mode::none, 4, 4, -1, 0, false, -1, true},
    {"runs_of_65_on_3056", 3056, [](int m) { return repeated(ones(65) + "0" + ones(10) + "0", m); },
     0, true, true, true, narrow::Mode::none, 4, 4, -1, 128},
    {"runs_of_65_on_3057", 3057, [](int m) { return repeated(ones(65) + "0" + ones(10) + "0", m); },
     0, true, true, true, narrow::Mode::none, 4, 4, -1, 64, false, -1, true},
    {"runs_of_129", 1000, [](int m) { return repeated(ones(129) + "0", m); }, 0, true, true, false,
     narrow::Mode::none, 2, 2, -1, 0, false, -1, true},
    // Short diagonals to 64 from one counted run in 128 longer than 32,
    // where 64 diagonals keep small pages: a run of 41 cells, then runs of
    // 18, 128 runs in all on 2455 columns (65 diagonals of 9920 bytes), 129
    // on 2474.
    {"long_runs_one_in_128", 2455,
     [](int m) { return ones(41) + "0" + repeated(ones(18) + "0", m - 42); }, 0, true, true, true,
     narrow::Mode::none, 8, 8, -1, 64},
    {"long_runs_under_one_in_128", 2474,
     [](int m) { return ones(41) + "0" + repeated(ones(18) + "0", m - 42); }, 0, true, true, true,
     narrow::Mode::none, 8, 8, -1, 32},
    // Where 64 diagonals take large pages (1.3 MB here) and 32 do not, from
    // one in 2048: two runs of 41 cells, then runs of 18 (the last one of
    // 16), 256 runs in all on 4907 columns, 257 on 4926; and one run of 41
    // in 257 on 4906.
    {"long_runs_one_in_128_to_large_pages", 4907,
     [](int m) { return repeated(ones(41) + "0", 84) + repeated(ones(18) + "0", m - 84); }, 0, true,
     true, true, narrow::Mode::none, 8, 8, -1, 64},
    {"long_runs_under_one_in_128_to_large_pages", 4926,
     [](int m) { return repeated(ones(41) + "0", 84) + repeated(ones(18) + "0", m - 84); }, 0, true,
     true, true, narrow::Mode::none, 8, 8, -1, LARGE_PAGES_AVAILABLE ? 64 : 32},
    {"long_run_one_in_257_to_large_pages", 4906,
     [](int m) { return ones(41) + "0" + repeated(ones(18) + "0", m - 42); }, 0, true, true, true,
     narrow::Mode::none, 8, 8, -1, LARGE_PAGES_AVAILABLE ? 64 : 32},
    {"runs_of_20", 5000, [](int m) { return repeated(ones(20) + "0", m); }, 0, true, true, true,
     narrow::Mode::none, 8, 8, -1, 32},
    // Runs the direct widths take are counted nowhere else, and keep no
    // diagonal cached.
    {"runs_the_direct_widths_take", 5000, [](int m) { return repeated("10110111011110", m); }, 4,
     true, true, false, narrow::Mode::none, 0, 0, -1, 0},
    // Found from both ends, as many of a word's run marks taken without a
    // branch as are likely: about 8 a word here (so 16), 2 a row of one run.
    {"less_dense_random_row", 5000, [](int m) { return random_row(m, 0.8, 6); }, 4, true, true,
     false, narrow::Mode::none, 0, 0, -1, -1, false, 16},
    {"one_run_among_many_zeros", 600, [](int m) { return zeros(100) + ones(m - 200) + zeros(100); },
     0, true, false, false, narrow::Mode::none, 0, 0, -1, 0, false, 2, true},
    // Below 256 columns the narrow table takes the grid: every width counted
    // in windows up to 8 columns, patterns up to 16, then runs by length,
    // with windows for the four narrowest widths when runs are short.
    {"one_column", 1, [](int m) { return ones(m); }, 1, false, false, false, narrow::Mode::windows},
    {"widest_windows", 8, [](int m) { return repeated("10", m); }, 8, false, false, false,
     narrow::Mode::windows},
    {"narrowest_patterns", 9, [](int m) { return ones(m); }, 0, false, false, false,
     narrow::Mode::patterns},
    {"widest_patterns", 16, [](int m) { return zeros(m); }, 0, false, false, false,
     narrow::Mode::patterns},
    // Without windows, runs are found by zeros unless zeros far outnumber them:
    // from the marks of whole batches where rows are short or their zeros
    // few, as many marks to a word taken without a branch as are likely;
    // row by row where the rows' words hold many zeros, fewer of them
    // without a branch in a last word of few cells.
    {"narrowest_runs", 17, [](int m) { return ones(m); }, 0, false, true, false, narrow::Mode::runs,
     8, 8, -1, -1, true},
    // Rows of 17 to 64 cells with fewer zeros than chunks stay with the runs.
    {"few_zeros_narrow_runs", 40, [](int m) { return ones(m / 2) + "0" + ones(m - m / 2 - 1); }, 0,
     false, true, false, narrow::Mode::runs, 8, 8, -1, -1, true},
    {"rare_zeros_narrow", 200, [](int m) { return random_row(m, 0.98, 8); }, 0, false, true, false,
     narrow::Mode::runs, 4, 4, -1, -1, true},
    {"dense_narrow_runs", 100, [](int m) { return random_row(m, 0.9, 7); }, 0, false, true, false,
     narrow::Mode::runs, 8, 8},
    {"dense_past_a_word", 65, [](int m) { return random_row(m, 0.9, 9); }, 0, false, true, false,
     narrow::Mode::runs, 8, 2},
    // Rows of 65 to 127 cells are found by zeros row by row only where a
    // zero comes every 12 cells or less often, and otherwise from both
    // ends; wider rows by zeros.
    {"zeros_of_rows_past_a_word", 100, [](int m) { return repeated("111111111110", m); }, 0, false,
     true, false, narrow::Mode::runs, 8, 8},
    {"ends_of_rows_past_a_word", 100, [](int m) { return repeated("11111111110", m); }, 0, false,
     false, false, narrow::Mode::runs},
    {"ends_of_rows_just_past_a_word", 65, [](int m) { return repeated("11111110", m); }, 0, false,
     false, false, narrow::Mode::runs},
    {"zeros_of_rows_past_two_words", 129, [](int m) { return repeated("11111111110", m); }, 0,
     false, true, false, narrow::Mode::runs, 8, 2},
    {"long_runs_among_zeros", 100, [](int m) { return repeated("1111100000", m); }, 0, false, false,
     false, narrow::Mode::runs, 0, 0, -1, -1, false, 16},
    // From both ends, a batch word's marks of the runs the windows leave: 16
    // of them here, none where every run is as short as the windows.
    {"marks_of_runs_past_the_windows", 72, [](int m) { return repeated("10111110", m); }, 4, false,
     false, false, narrow::Mode::runs, 0, 0, 0, -1, false, 16},
    {"runs_with_windows", 65, [](int m) { return repeated("10", m); }, 4, false, false, false,
     narrow::Mode::runs},
    // A short run per 10 cells: windows only where runs cost more.
    {"windows_where_positions_cost", 70, [](int m) { return repeated("1000000000", m); }, 4, false,
     false, false, narrow::Mode::runs, 0, 0, 0},
    {"widest_narrow", 255, [](int m) { return repeated("10", m); }, 4, false, false, false,
     narrow::Mode::runs, 0, 0, -1, -1, false, 2},
    {"narrowest_wide", 256, [](int m) { return repeated("10", m); }, 1, false, true, false},
    // The table stops fitting in L2, and long runs start to be logged,
    // between 496 and 497 columns.
    {"widest_unlogged", 496, [](int m) { return random_row(m, 0.99, 3); }, 0, false, true, true,
     narrow::Mode::none, 2, 2},
    {"narrowest_logged", 497, [](int m) { return random_row(m, 0.99, 3); }, 0, true, true, true,
     narrow::Mode::none, 2, 2, -1, -1, false, -1, true},
    // Rows found by zeros are batched at every width.
    {"widest_batched", kMaxColumns, [](int m) { return random_row(m, 0.98, 4); }, 0, true, true,
     true, narrow::Mode::none, 4, 4, -1, -1, false, -1, true},
};

void PrintTo(const PlanCase &c, std::ostream *os) {
  *os << c.name;
}

class Plans : public EveryCaseOnEveryKernelSet<PlanCase> {};

TEST_P(Plans, FirstRowChoosesThePlan) {
  const PlanCase &c = std::get<0>(GetParam());
  const std::string row = c.first_row(c.m) + std::string(kRowSlack, '\0');
  record_row(row.data(), c.m);
  const TablePlan plan = table_plan();
  clear_table();
  EXPECT_TRUE(plan.planned);
  const bool vector_positions = *kernel_set(plan.kernel_set).vector_positions;
  EXPECT_EQ(plan.direct_widths, vector_positions && c.vector_direct_widths >= 0
                                    ? c.vector_direct_widths
                                    : c.direct_widths);
  EXPECT_EQ(plan.logged_from < c.m, c.logs) << "logged from diagonal " << plan.logged_from;
  if (c.logged_from >= 0) {
    EXPECT_EQ(plan.logged_from, c.logged_from);
  }
  // Narrow rows are found by zeros only by kernels that take positions a bit
  // at a time.
  const bool narrow_by_zeros = c.by_zeros && c.narrow != narrow::Mode::none && !vector_positions;
  EXPECT_EQ(plan.by_zeros, c.by_zeros && (c.narrow == narrow::Mode::none || narrow_by_zeros));
  const bool unrolled = c.by_zeros && c.direct_widths == 0 && !vector_positions;
  EXPECT_EQ(plan.zeros_unrolled, unrolled ? c.zeros_unrolled : 0);
  EXPECT_EQ(plan.last_zeros_unrolled, unrolled ? c.last_zeros_unrolled : 0);
  EXPECT_EQ(plan.narrow_marks, c.narrow_marks && narrow_by_zeros);
  if (c.ends_unrolled >= 0) {
    EXPECT_EQ(plan.ends_unrolled, vector_positions ? 0 : c.ends_unrolled);
  }
  EXPECT_EQ(plan.batched, c.batched);
  EXPECT_EQ(plan.narrow, c.narrow);
  EXPECT_EQ(plan.log_untested,
            c.log_untested && *kernel_set(plan.kernel_set).shuffled_log_lanes > 0);
  EXPECT_FALSE(table_plan().planned) << "clear_table forgets the plan";
}

INSTANTIATE_TEST_SUITE_P(FirstRows, Plans,
                         ::testing::Combine(::testing::ValuesIn(kPlans), every_kernel_set()),
                         Plans::name);

// The plan solve() leaves for text, the answer and every width's count
// checked on the way against the reference table when asked to; the table
// is cleared afterwards.
TablePlan plan_of_solving(const std::string &text, std::size_t chunk = 0, bool check = false) {
  start_memory_input(text.data(), text.size(), chunk);
  std::int64_t answer = -1;
  EXPECT_EQ(solve(&answer), kStatusOk);
  const TablePlan plan = table_plan();
  const std::vector<std::int32_t> widest = widest_counts(text);
  clear_table();
  if (check) {
    const SolveResult reference = reference_solve_text(text, 0, kMaxColumns);
    EXPECT_EQ(answer, reference.answer);
    EXPECT_EQ(widest, reference.widest);
  }
  return plan;
}

void expect_same_plan(const TablePlan &got, const TablePlan &want) {
  EXPECT_TRUE(got.planned);
  EXPECT_EQ(got.direct_widths, want.direct_widths);
  EXPECT_EQ(got.logged_from, want.logged_from);
  EXPECT_EQ(got.by_zeros, want.by_zeros);
  EXPECT_EQ(got.batched, want.batched);
}

// Where the table does not fit in the L2 cache, its first rows choose the
// diagonal from which runs are logged: 32, 64 or 128 cells and more, by how
// many of their runs are longer. Later rows hold runs of one cell fewer
// than are logged, as many, and one more, at random places: each is counted
// once, at once in the table or from the log, whichever side it falls.
struct CutoffCase {
  const char *name;
  int m;
  std::string first_runs;  // the first rows: this pattern, at a random phase
  int logged_from;         // the first logged diagonal: runs of logged_from + 1 cells
};

void PrintTo(const CutoffCase &c, std::ostream *os) {
  *os << c.name;
}

const CutoffCase kCutoffs[] = {
    {"runs_of_10_log_past_32", 2100, ones(10) + "0", 32},
    {"runs_of_40_log_past_64", 2100, ones(40) + "0", 64},
    {"runs_of_40_log_past_64_widest", kMaxColumns, ones(40) + "0", 64},
    {"runs_of_70_log_past_128", 2100, ones(70) + "0" + ones(5) + "0", 128},
};

class LogCutoffs : public EveryCaseOnEveryKernelSet<CutoffCase> {};

TEST_P(LogCutoffs, CountEveryRunOnceEitherSide) {
  const CutoffCase &c = std::get<0>(GetParam());
  std::mt19937_64 rng(static_cast<std::uint64_t>(c.m + c.logged_from));
  const std::string &first_runs = c.first_runs;
  const std::string text = grid_text(300, c.m, [&](int i) {
    if (i < 40) {
      const std::size_t phase = rng() % first_runs.size();
      return repeated(first_runs.substr(phase) + first_runs.substr(0, phase), c.m);
    }
    std::string row = ones(c.m);
    for (int j = -static_cast<int>(rng() % 40); j < c.m;) {
      j += c.logged_from + static_cast<int>(rng() % 3);  // a run of logged_from + 0 ... 2 cells
      if (j >= 0 && j < c.m) row[static_cast<std::size_t>(j)] = '0';
      ++j;
    }
    return row;
  });
  EXPECT_EQ(plan_of_solving(text, 0, true).logged_from, c.logged_from);
  EXPECT_EQ(plan_of_solving(text, 65537, true).logged_from, c.logged_from);
}

INSTANTIATE_TEST_SUITE_P(FirstRows, LogCutoffs,
                         ::testing::Combine(::testing::ValuesIn(kCutoffs), every_kernel_set()),
                         LogCutoffs::name);

// A grid is planned from a sample of its first rows: a first row unlike the
// rest gets the plan of the rest, which it would not get alone.
struct SampleCase {
  const char *name;
  int m;
  std::function<std::string(int m)> first_row;
  double density;  // of the random rows after it
};

const SampleCase kSamples[] = {
    {"all_ones_then_random", 5000, ones, 0.5},
    {"all_zeros_then_random", 5000, zeros, 0.5},
    {"alternating_then_random", 5000, [](int m) { return repeated("10", m); }, 0.5},
    {"all_ones_then_dense", 1000, ones, 0.8},
    {"alternating_then_dense", 1000, [](int m) { return repeated("10", m); }, 0.9},
    {"all_zeros_then_sparse", 300, zeros, 0.2},
    // Where the rows' own plan is near a threshold, the odd row is left out of
    // the sample's totals rather than diluted in them: these went to direct
    // widths with it. The second has the most zeros of the sample, but
    // neither the most runs nor the fewest.
    {"all_zeros_then_dense_near_the_threshold", 3000, zeros, 0.9},
    {"most_zeros_then_dense_near_the_threshold", 3000,
     [](int m) { return repeated("11110000000", m); }, 0.9},
};

void PrintTo(const SampleCase &c, std::ostream *os) {
  *os << c.name;
}

// On every kernel set, since each takes its own census of the sample.
class SampledPlans : public EveryCaseOnEveryKernelSet<SampleCase> {};

TEST_P(SampledPlans, FirstRowUnlikeTheRestGetsTheirPlan) {
  const SampleCase &c = std::get<0>(GetParam());
  const int n = 40;
  auto rest = [&](int i) { return random_row(c.m, c.density, 100u + static_cast<unsigned>(i)); };
  const TablePlan typical = plan_of_solving(grid_text(n, c.m, rest));
  const std::string first_row = c.first_row(c.m);
  auto first = [&](int) -> const std::string & { return first_row; };
  // The first row alone plans otherwise, or the case shows nothing.
  const TablePlan alone = plan_of_solving(grid_text(1, c.m, first));
  EXPECT_TRUE(alone.direct_widths != typical.direct_widths || alone.by_zeros != typical.by_zeros ||
              alone.batched != typical.batched)
      << "the first row alone already gets the typical plan";
  for (const char *line_end : {"\n", "\r\n"}) {
    SCOPED_TRACE(line_end[0] == '\r' ? "CRLF" : "LF");
    const std::string text = grid_text(
        n, c.m, [&](int i) { return i == 0 ? first(0) : rest(i); }, line_end);
    expect_same_plan(plan_of_solving(text, 0, true), typical);
  }
  // A lone first row plans from itself: the grid has one row, though more
  // words follow it...
  const std::string one_row = grid_text(1, c.m, first) + rest(1) + "\n";
  expect_same_plan(plan_of_solving(one_row), alone);
  // ... or the next row is not in the block of the first.
  const std::string text = grid_text(n, c.m, [&](int i) { return i == 0 ? first(0) : rest(i); });
  const std::size_t header = text.find('\n') + 1;
  expect_same_plan(plan_of_solving(text, header + static_cast<std::size_t>(c.m) + 1, true), alone);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampledPlans,
                         ::testing::Combine(::testing::ValuesIn(kSamples), every_kernel_set()),
                         SampledPlans::name);

// Narrow rows of more than 64 cells without windows are found by zeros,
// where kernels take positions a bit at a time, unless they have 65 to 127
// cells with a zero in 12 cells or more: then from both ends, from the
// bits of whole batches, at one stride or where separators change. The
// answers agree with the reference either way. (Rows whose separators
// change are planned from their first row alone; this seed's holds 13
// zeros at 129 and 140 columns, fewer than the 7 a word from which such
// rows go to the wide table.)
class ZerosPastAWord : public OnEveryKernelSet {};

INSTANTIATE_TEST_SUITE_P(Kernels, ZerosPastAWord, every_kernel_set(), kernel_name);

TEST_P(ZerosPastAWord, AtOneStrideOnlyWhereZerosAreFew) {
  const bool bits = !*kernel_set(GetParam()).vector_positions;
  for (const int m : {65, 80, 129, 140}) {
    SCOPED_TRACE("m = " + std::to_string(m));
    for (const double density : {0.9, 0.95}) {
      SCOPED_TRACE("density " + std::to_string(density));
      const TablePlan strided =
          plan_of_solving(random_grid(3000, m, density, 90, [](int) { return "\n"; }), 0, true);
      EXPECT_EQ(strided.narrow, narrow::Mode::runs);
      EXPECT_EQ(strided.by_zeros, bits && (density > 0.92 || m >= 128));
      const std::string text = mixed_separator_grid(3000, m, density, 93);
      const std::string first_row = text.substr(text.find('\n') + 1, static_cast<std::size_t>(m));
      const auto first_zeros = std::count(first_row.begin(), first_row.end(), '0');
      const TablePlan mixed = plan_of_solving(text, 0, true);
      EXPECT_EQ(mixed.narrow, narrow::Mode::runs);
      EXPECT_EQ(mixed.by_zeros, bits && (12 * first_zeros < m || m >= 128))
          << first_zeros << " zeros in the first row";
    }
  }
}

// Rows that the wide table would take by zeros, every run between them, go
// to it from 150 columns on where the narrow table would take their zeros
// row by row (kernels that take positions a bit at a time, a zero in about
// 10 cells), from 128 where those are 7 a word or more, and from 208
// where it would take them from its batches' marks (a zero in 50 cells),
// from both ends of their runs (kernels that take positions a vector at a
// time) or with windows (runs of 3, which no direct width counts on the
// wide table, and random rows of density 0.8 with positions a bit at a
// time). Rows that the wide table would take
// otherwise stay narrow: six runs of one cell and two long ones, where it
// would count a direct width, and runs of 8 between as many zeros, which
// it would find from both ends. The answers agree with the reference
// either way.
struct DenseReach {
  int m;
  double density;
  bool mixed;  // separators that change every few rows
  // Whether the grid stays narrow with positions a bit at a time, and a
  // vector at a time.
  bool narrow_bits;
  bool narrow_vectors;
  std::string (*row)(int m) = nullptr;  // every row, in place of random cells
};

const DenseReach kDenseReach[] = {
    {149, 0.9, false, true, true},
    {150, 0.9, false, false, true},
    {150, 0.9, true, false, true},
    {207, 0.98, false, true, true},
    {208, 0.98, false, false, false},
    {208, 0.9, true, false, false},
    {255, 0.8, false, false, false},
    {207, 0.8, false, true, true},
    {255, 0, false, true, true,
     [](int m) { return repeated("10", 12) + "000" + ones(118) + "0" + ones(m - 134); }},
    {255, 0, false, true, true, [](int m) { return repeated("1111111100000000", m); }},
    {207, 0, false, true, true, [](int m) { return repeated("1110", m); }},
    {208, 0, false, false, false, [](int m) { return repeated("1110", m); }},
    // Zeros row by row, 7 a word or more, from 128 columns: 14 zeros in 128
    // cells go wide, 13 stay, and so do random rows of 127 cells, whose two
    // words the narrow table takes from both ends. (Mixed separators are planned from
    // the first row alone: this one holds 15 zeros in 130 cells.)
    {128, 0.86, false, false, true},
    {130, 0.88, true, false, true},
    {149, 0.86, false, false, true},
    {127, 0.86, false, true, true},
    {128, 0, false, false, true,
     [](int m) { return repeated(ones(8) + "0", 14 * 9) + ones(m - 126); }},
    {128, 0, false, true, true,
     [](int m) { return repeated(ones(8) + "0", 13 * 9) + ones(m - 117); }},
};

class DenseRowsReach : public OnEveryKernelSet {};

INSTANTIATE_TEST_SUITE_P(Kernels, DenseRowsReach, every_kernel_set(), kernel_name);

TEST_P(DenseRowsReach, TheWideTableFromTheirWidths) {
  const bool bits = !*kernel_set(GetParam()).vector_positions;
  for (const DenseReach &c : kDenseReach) {
    SCOPED_TRACE("m = " + std::to_string(c.m) + ", density " + std::to_string(c.density) +
                 (c.mixed ? ", mixed separators" : "") +
                 (c.row != nullptr ? ", rows of " + c.row(c.m) : ""));
    const unsigned seed = 60u + static_cast<unsigned>(c.m);
    const std::string text =
        c.row != nullptr ? grid_text(
                               3000, c.m, [&](int) { return c.row(c.m); }, "\n")
        : c.mixed ? mixed_separator_grid(3000, c.m, c.density, seed)
                  : random_grid(3000, c.m, c.density, seed, [](int) { return "\n"; });
    const TablePlan plan = plan_of_solving(text, 0, true);
    EXPECT_EQ(plan.narrow != narrow::Mode::none, bits ? c.narrow_bits : c.narrow_vectors);
  }
}

// Wide rows found by zeros take no direct widths where twice their runs
// longer than the widths, weighed by the kernel set, reach their zeros:
// by 1.2 with AVX2 and 1.4 with the others, a third more below 768
// columns. Random rows, where that share is 2 p^5 at density p: 0.66 at
// 0.8, 0.79 at 0.83, 0.39 at 0.72. The answers agree with the reference
// either way.
struct ZerosOrDirect {
  int m;
  double density;
  bool zeros_avx2;  // found by zeros with no direct widths, with AVX2
  bool zeros;       // the same with the other kernel sets
};

const ZerosOrDirect kZerosOrDirect[] = {
    {600, 0.8, true, true},    {600, 0.72, false, false}, {1000, 0.8, false, false},
    {2000, 0.83, false, true}, {2000, 0.8, false, false}, {2000, 0.9, true, true},
};

class WideZeros : public OnEveryKernelSet {};

INSTANTIATE_TEST_SUITE_P(Kernels, WideZeros, every_kernel_set(), kernel_name);

TEST_P(WideZeros, WhereTheRunsTheDirectWidthsLeaveWeighMore) {
  const bool avx2 = std::string(kernel_set(GetParam()).name) == "avx2";
  for (const ZerosOrDirect &c : kZerosOrDirect) {
    SCOPED_TRACE("m = " + std::to_string(c.m) + ", density " + std::to_string(c.density));
    const std::string text = random_grid(200, c.m, c.density, 70u + static_cast<unsigned>(c.m),
                                         [](int) { return "\n"; });
    const TablePlan plan = plan_of_solving(text, 0, true);
    EXPECT_EQ(plan.narrow, narrow::Mode::none);
    EXPECT_TRUE(plan.by_zeros);
    EXPECT_EQ(plan.direct_widths == 0, avx2 ? c.zeros_avx2 : c.zeros);
  }
}

// From 256 columns on, a grid whose runs are counted with windows goes to
// the narrow table as far as the kernel set takes such grids, when its
// first row's word is its cells; rows of long runs, and words longer than
// m, stay on the wide table. So do rows of more than 16 cells whose words
// are too long for the narrow table's strides (up to 512 bytes). The
// answers agree with the reference either way, through batches of many
// rows at strides up to the widest.
class NarrowReach : public OnEveryKernelSet {};

INSTANTIATE_TEST_SUITE_P(Kernels, NarrowReach, every_kernel_set(), kernel_name);

TEST_P(NarrowReach, WindowsOfWideRowsAsFarAsTheSetTakesThem) {
  const int below = *kernel_set(GetParam()).windows_narrow_below;
  for (const int m : {16, 17, 100, 255, 256, 300, 319, 320, 447, 448, 495, 496, 511}) {
    for (const int extra : {0, 20, 510 - m, 511 - m}) {  // bytes of a word past its cells
      for (const double density : {0.5, 0.9}) {
        if (extra < 0) continue;
        SCOPED_TRACE("m = " + std::to_string(m) + ", density " + std::to_string(density) +
                     ", words of " + std::to_string(extra) + " bytes more");
        const std::string text = grid_text(
            400, m,
            [&](int i) { return random_row(m + extra, density, 40u + static_cast<unsigned>(i)); },
            "\r\n");
        const TablePlan plan = plan_of_solving(text, 0, true);
        const bool windows = density < 0.7;
        const bool strides_fit = m + extra + 2 <= narrow::kMaxStride || m <= 16;
        // Dense rows of 255 cells are past both of DenseRowsReach's widths.
        const bool narrow = strides_fit && (windows ? m < std::max(256, below) : m < 255);
        EXPECT_EQ(plan.narrow != narrow::Mode::none, narrow);
        if (narrow && m >= 256) {
          EXPECT_EQ(plan.narrow, narrow::Mode::runs);
          EXPECT_EQ(plan.direct_widths, narrow::kRunWindows);
        }
      }
    }
  }
}

// Where the sampled rows' separators change, the SSE2 set takes no grid of
// 256 columns or more to the narrow table, AVX2 none of 448 or more, and
// the others take them as far as rows at one stride; the answers agree
// with the reference either way.
TEST_P(NarrowReach, WithChangingSeparatorsAsFarAsTheSetTakesThem) {
  const std::string set = kernel_set_name(GetParam());
  const int below = set == "sse2"   ? 256
                    : set == "avx2" ? 448
                                    : *kernel_set(GetParam()).windows_narrow_below;
  for (const int m : {255, 256, 300, 319, 320, 447, 448, 495}) {
    SCOPED_TRACE("m = " + std::to_string(m));
    // A new separator every row or two, so that the few rows the sample
    // holds at these widths see one.
    const char *separators[] = {"\n", "\r\n", " ", "\t", "  "};
    const TablePlan plan =
        plan_of_solving(random_grid(2000, m, 0.5, 30u + static_cast<unsigned>(m),
                                    [&](int i) { return separators[(i * 7 / 3) % 5]; }),
                        0, true);
    EXPECT_EQ(plan.narrow != narrow::Mode::none, m < std::max(256, below));
  }
}

// Rows of 17 to 64 cells go in chunks where their separators change among
// the rows the plan samples, but for five or six chunks where the kernels
// take positions a vector at a time. At one stride, where a row has about
// as many zeros as chunks, and where the runs' kernel would count windows,
// as many runs longer than them a chunk as the kernel set needs
// (chunks_long_tenths): none with vectors as narrow as SSE2's, a few with
// AVX2, more with AVX-512, whose rows of five or six chunks never go in
// chunks; without windows, about a run a chunk. Never up to 16 cells or
// from 65. The answers agree with the reference either way.
class ChunkedRows : public OnEveryKernelSet {};

INSTANTIATE_TEST_SUITE_P(Kernels, ChunkedRows, every_kernel_set(), kernel_name);

TEST_P(ChunkedRows, WhereTheSampledStridesBreakOrLongRunsAreMany) {
  const KernelSet &set = kernel_set(GetParam());
  const bool vector_positions = *set.vector_positions;
  // Which of a case's expectations holds for this set.
  enum Kind { narrow_vectors, avx2, avx512 };
  const Kind kind = vector_positions ? avx512 : *set.chunks_long_tenths > 0 ? avx2 : narrow_vectors;
  for (const int m : {16, 17, 48, 49, 56, 64, 65}) {
    SCOPED_TRACE("m = " + std::to_string(m));
    for (const double density : {0.5, 0.9}) {
      SCOPED_TRACE("density " + std::to_string(density));
      const bool in_chunks = m > 16 && m <= 64 && (m <= 48 || !vector_positions);
      const TablePlan mixed = plan_of_solving(mixed_separator_grid(3000, m, density, 80), 0, true);
      EXPECT_EQ(mixed.narrow == narrow::Mode::chunks, in_chunks);
      EXPECT_FALSE(mixed.chunks_at_stride);
    }
    // After rows at one stride the plan sees no change of separator. At
    // density 0.3 nearly every run is within the windows.
    const TablePlan after_a_stride =
        plan_of_solving(mixed_after_a_stride(3000, m, 0.3, 81), 0, true);
    const bool in_chunks = m > 16 && m <= 64 && kind == narrow_vectors;
    EXPECT_EQ(after_a_stride.narrow == narrow::Mode::chunks, in_chunks);
    EXPECT_EQ(after_a_stride.chunks_at_stride, in_chunks);
  }
  // A first word longer than m: the sample follows its layout instead,
  // which the changing separators break, and words that all go on as long
  // keep it.
  for (const int m : {20, 40}) {
    SCOPED_TRACE("a first word longer than m = " + std::to_string(m));
    std::string mixed = mixed_separator_grid(3000, m, 0.3, 83);
    mixed.insert(mixed.find('\n') + 1 + static_cast<std::size_t>(m), "01");
    const TablePlan broken = plan_of_solving(mixed, 0, true);
    EXPECT_EQ(broken.narrow, narrow::Mode::chunks);
    EXPECT_FALSE(broken.chunks_at_stride);
    const std::string longer = random_grid(3000, m, 0.3, 84, [](int) { return "01\n"; });
    const TablePlan kept = plan_of_solving(longer, 0, true);
    EXPECT_EQ(kept.narrow == narrow::Mode::chunks, kind == narrow_vectors);
    EXPECT_EQ(kept.chunks_at_stride, kind == narrow_vectors);
  }
  struct AtAStride {
    int m;
    double density;
    bool in_chunks[3];  // by Kind
  };
  for (const AtAStride &c : {
           AtAStride{24, 0.8, {true, true, true}},      // 1.6 long runs a row, 4.8 zeros
           AtAStride{40, 0.9, {true, true, false}},     // no windows, 3.6 runs a row, 2.1 long
           AtAStride{48, 0.7, {true, true, false}},     // 2.4 long runs a row, windows
           AtAStride{64, 0.65, {true, true, false}},    // 2.6
           AtAStride{64, 0.8, {true, true, false}},     // six chunks
           AtAStride{33, 0.5, {true, false, false}},    // 0.5 long runs a row
           AtAStride{48, 0.3, {true, false, false}},    // 0.08
           AtAStride{33, 0.97, {false, false, false}},  // a zero a row
           AtAStride{20, 0.99, {false, false, false}},
       }) {
    SCOPED_TRACE("at one stride, m = " + std::to_string(c.m) + ", density " +
                 std::to_string(c.density));
    const std::string crlf = random_grid(3000, c.m, c.density, 82, [](int) { return "\r\n"; });
    const TablePlan plan = plan_of_solving(crlf, 0, true);
    EXPECT_EQ(plan.narrow == narrow::Mode::chunks, c.in_chunks[kind]);
    EXPECT_EQ(plan.chunks_at_stride, c.in_chunks[kind]);
  }
  // Rows of one long run among zeros, at a random place: the runs' kernel
  // finds one run a row, fewer than chunks.
  std::mt19937_64 rng(85);
  const std::string one_run = grid_text(3000, 64, [&](int) {
    const int at = static_cast<int>(rng() % 32);
    return zeros(at) + ones(32) + zeros(32 - at);
  });
  EXPECT_EQ(plan_of_solving(one_run, 0, true).narrow, narrow::Mode::runs);
}

// Wide rows found by zeros take the first few zeros of a word without a
// branch, as many as the sampled rows make likely, and the rest in a loop.
// Here the sampled rows hold `sampled` zeros each, evenly spaced, and the
// rows after them a zero every `period` cells, more to a word than the plan
// takes without a branch, or just as many. Those rows decide the answer
// with runs that are all period - 1 cells long, but for the row's last:
// a zero lost or moved in either part lengthens one, and changes it.
struct CrowdedCase {
  const char *name;
  int m;
  int sampled;   // zeros of each of the first 32 rows
  int period;    // of the zeros of the rows after them
  int unrolled;  // the zeros of a word the sample makes the plan take without a branch
};

const CrowdedCase kCrowded[] = {
    // Batched below 512 columns, nothing logged.
    {"narrowest_two_then_three", 300, 2, 21, 2},
    // Row by row for their few zeros, the sample's long runs logged.
    {"row_by_row_two_then_two", 1000, 5, 32, 2},
    {"row_by_row_two_then_thirteen", 1000, 5, 5, 2},
    {"row_by_row_four_then_six", 512, 7, 11, 4},
    // Batched for their many zeros, and logged.
    {"batched_two_then_three", kMaxColumns, 45, 21, 2},
    {"batched_four_then_six", kMaxColumns, 100, 11, 4},
    {"batched_eight_then_nine", kMaxColumns, 300, 7, 8},
};

void PrintTo(const CrowdedCase &c, std::ostream *os) {
  *os << c.name;
}

std::string crowded_grid(const CrowdedCase &c) {
  constexpr int kSampled = 32;
  return grid_text(kSampled + 600, c.m, [&](int i) {
    std::string row = ones(c.m);
    if (i < kSampled) {
      for (int z = 0; z < c.sampled; ++z) {
        row[static_cast<std::size_t>((z * c.m + i) / c.sampled)] = '0';
      }
    } else {
      for (int j = c.period - 1; j < c.m; j += c.period) row[static_cast<std::size_t>(j)] = '0';
    }
    return row;
  });
}

class CrowdedWords : public EveryCaseOnEveryKernelSet<CrowdedCase> {};

TEST_P(CrowdedWords, AgreeWithTheReference) {
  const CrowdedCase &c = std::get<0>(GetParam());
  const std::string text = crowded_grid(c);
  const SolveResult reference = reference_solve_text(text, 0, kMaxColumns);
  ASSERT_EQ(reference.status, kStatusOk) << reference.message;
  start_memory_input(text.data(), text.size(), 0);
  std::int64_t answer = -1;
  ASSERT_EQ(solve(&answer), kStatusOk);
  const TablePlan plan = table_plan();
  clear_table();
  EXPECT_EQ(answer, reference.answer);
  // The grid takes the path it is for.
  EXPECT_TRUE(plan.by_zeros);
  EXPECT_EQ(plan.direct_widths, 0);
  if (!*kernel_set(plan.kernel_set).vector_positions) {
    EXPECT_EQ(plan.zeros_unrolled, c.unrolled);
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, CrowdedWords,
                         ::testing::Combine(::testing::ValuesIn(kCrowded), every_kernel_set()),
                         CrowdedWords::name);

// Rows of 2100 cells with a zero every `spacing` cells from the first: runs
// of spacing - 1 cells, all at the same starts in every such row.
std::string spaced_zeros(int spacing) {
  std::string row = ones(2100);
  for (std::size_t j = 0; j < row.size(); j += static_cast<std::size_t>(spacing)) row[j] = '0';
  return row;
}

// Grids that fill the long-run log, each with its answer, so that raising
// logged_from, keeping the longer runs in the log, and emptying a full log
// into cou each decide it.
struct LogGrid {
  const char *name;
  std::string text;
  std::int64_t answer;
};

const std::vector<LogGrid> &log_grids() {
  static const std::vector<LogGrid> grids = [] {
    std::vector<LogGrid> g;
    // Runs of 33 and 49 cells, 3 rows in 8 and 5 in 8, after rows with one
    // run of 1000: the best interval, [1157, 1189], is covered by runs of
    // all three lengths, and the runs of 49 cells take more than half the
    // log.
    g.push_back({"runs_of_33_and_49",
                 grid_text(24000, 2100,
                           [](int i) {
                             if (i < 200) return zeros(1100) + ones(1000);
                             return spaced_zeros(i % 8 < 3 ? 34 : 50);
                           }),
                 std::int64_t{24000} * 33});
    // The same after sampled rows of many short runs, which keep the short
    // diagonals counted at once while the log fills.
    g.push_back({"short_runs_sampled_then_33_and_49",
                 grid_text(24000, 2100,
                           [](int i) {
                             if (i < 32) return spaced_zeros(7);
                             if (i < 232) return zeros(1100) + ones(1000);
                             return spaced_zeros(i % 8 < 3 ? 34 : 50);
                           }),
                 std::int64_t{24000 - 32} * 33});
    // Runs of 1000 cells, which stay in the log, decide the answer.
    g.push_back(
        {"runs_of_1000_kept",
         grid_text(20500, 2100,
                   [](int i) { return i < 1500 ? zeros(1100) + ones(1000) : spaced_zeros(34); }),
         1500000});
    return g;
  }();
  return grids;
}

// As the log fills: the program's bound on raising logged_from (raised, the
// rest kept in the log), one that stops it at diagonal 48, where the runs of
// 49 cells lie (raised, then the log is emptied all the same), and none
// (emptied at once).
class LogRaising : public OnEveryKernelSet {
 protected:
  void TearDown() override {
    OnEveryKernelSet::TearDown();
    limit_raised_diagonals(-1);
  }
};

TEST_P(LogRaising, AgreesWithTheKnownAnswerAndTheReference) {
  const int stride = (2100 + 15) / 16 * 16 + 16;  // run_cell(0, 0): one diagonal
  for (const LogGrid &grid : log_grids()) {
    ASSERT_EQ(reference_solve_text(grid.text, 0, 2100).answer, grid.answer) << grid.name;
    for (const std::int64_t bytes :
         {std::int64_t{-1}, std::int64_t{49} * stride * 4, std::int64_t{0}}) {
      limit_raised_diagonals(bytes);
      const SolveResult got = solve_text(grid.text);
      ASSERT_EQ(got.status, kStatusOk) << got.message;
      EXPECT_EQ(got.answer, grid.answer) << grid.name << ", raised up to " << bytes << " bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, LogRaising, every_kernel_set(), kernel_name);

// Rows that repeat the row before them, in blocks of 1 to longest_block
// rows, each block's row random at the density. Where the sample shows
// long blocks, each is folded in once by its count, and the rows between
// blocks go the usual way: every width's count must stay that of the rows
// one by one.
struct CopiesCase {
  const char *name;
  int n;
  int m;
  double density;
  int longest_block;
  const char *line_end;
  int extra;          // bytes of each word past its cells, the same in a block
  std::size_t chunk;  // the reader's fill chunk; 0 fills it at once
  int forced_direct;  // -1: the plan's direct widths
  int words_past_n;   // row words after the n rows, which are not read
  // Whether the plan takes the blocks by their count, where the table is
  // wide or counts runs; the narrow table's chunks and patterns never do.
  bool copies;
  // Whitespace after each block's last row, which lengthens its separator
  // alone: the next block starts past it.
  const char *after_block = "";
};

void PrintTo(const CopiesCase &c, std::ostream *os) {
  *os << c.name;
}

const CopiesCase kCopies[] = {
    // The wide table: direct widths, the widest rows, dense rows whose long
    // runs are logged, rows by zeros with no direct widths.
    {"wide_direct_widths", 3000, 1000, 0.5, 60, "\n", 0, 0, -1, 0, true},
    {"widest_crlf", 700, kMaxColumns, 0.5, 40, "\r\n", 0, 0, -1, 0, true},
    {"wide_dense_logged", 3000, 2100, 0.93, 60, "\n", 0, 0, -1, 0, true},
    {"wide_by_zeros", 3000, 600, 0.85, 60, "\n", 0, 0, -1, 0, true},
    {"wide_words_longer", 3000, 700, 0.6, 30, "\n", 9, 0, -1, 0, true},
    {"wide_in_small_fills", 3000, 300, 0.5, 60, " ", 0, 4096, 0, 0, true},
    {"wide_forced_at_128", 20000, 128, 0.8, 60, "\n", 0, 0, 3, 0, true},
    {"wide_one_direct_width_at_64", 20000, 64, 0.8, 60, "\t", 0, 0, 1, 0, true},
    {"wide_rows_past_n", 2000, 1000, 0.5, 200, "\n", 0, 0, -1, 300, true},
    {"wide_blank_line_after_blocks", 3000, 1000, 0.5, 60, "\n", 0, 0, -1, 0, true, "\n"},
    // The narrow table where it counts runs, with windows and without.
    {"narrow_windows", 40000, 100, 0.5, 60, "\n", 0, 0, -1, 0, true},
    {"narrow_dense", 40000, 100, 0.9, 60, "\r\n", 0, 0, -1, 0, true},
    {"narrow_65_words_longer", 40000, 65, 0.7, 60, "\n", 5, 0, -1, 0, true},
    {"narrow_255", 20000, 255, 0.6, 60, "  ", 0, 0, -1, 0, true},
    {"narrow_in_small_fills", 20000, 130, 0.9, 60, "\n", 0, 1000, -1, 0, true},
    {"narrow_rows_past_n", 20000, 80, 0.5, 200, "\n", 0, 0, -1, 5000, true},
    {"narrow_blanks_after_blocks", 20000, 100, 0.9, 60, "\r\n", 0, 0, -1, 0, true, "  \r\n"},
    // Rows that some kernel sets take in chunks, and the widest those
    // take; dense rows, which every set takes in chunks, the usual way.
    {"narrow_40", 40000, 40, 0.5, 60, "\n", 0, 0, -1, 0, true},
    {"narrow_64_dense", 40000, 64, 0.9, 60, "\n", 0, 0, -1, 0, true},
    {"chunks_17", 60000, 17, 0.9, 60, "\n", 0, 0, -1, 0, true},
    {"chunks_33_words_longer", 60000, 33, 0.9, 60, "\r\n", 4, 0, -1, 0, true},
    {"chunks_50_in_small_fills", 40000, 50, 0.9, 60, " ", 0, 4000, -1, 0, true},
    {"chunks_rows_past_n", 40000, 26, 0.9, 200, "\n", 0, 0, -1, 3000, true},
    // Rows of up to 16 cells are patterns, one increment each, and go the
    // usual way too.
    {"patterns", 60000, 16, 0.5, 60, "\n", 0, 0, -1, 0, false},
    // Blocks too short to pay go the usual way.
    {"short_blocks", 20000, 1000, 0.5, 3, "\n", 0, 0, -1, 0, false},
};

std::string copies_text(const CopiesCase &c) {
  std::mt19937_64 rng(static_cast<unsigned>(c.m) * 7919u + static_cast<unsigned>(c.n));
  std::string text = std::to_string(c.n) + " " + std::to_string(c.m) + "\n";
  std::string word;
  for (int i = 0, left = 0; i < c.n + c.words_past_n; ++i) {
    if (left == 0) {
      word = random_cells(rng, c.m, c.density) + random_cells(rng, c.extra, 0.5) + c.line_end;
      left = std::uniform_int_distribution<int>(1, c.longest_block)(rng);
    }
    text += word;
    if (--left == 0) text += c.after_block;
  }
  return text;
}

class CopiedRows : public EveryCaseOnEveryKernelSet<CopiesCase> {
 protected:
  void TearDown() override {
    EveryCaseOnEveryKernelSet<CopiesCase>::TearDown();
    force_direct_widths(-1);
  }
};

TEST_P(CopiedRows, CountLikeTheRowsOneByOne) {
  const CopiesCase &c = std::get<0>(GetParam());
  force_direct_widths(c.forced_direct);
  const std::string text = copies_text(c);
  const TablePlan plan = plan_of_solving(text, c.chunk, true);
  const bool counts_runs = plan.narrow == narrow::Mode::none || plan.narrow == narrow::Mode::runs;
  EXPECT_EQ(plan.copies, c.copies && counts_runs);
  if (c.forced_direct >= 0) {
    EXPECT_EQ(plan.direct_widths, c.forced_direct);
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, CopiedRows,
                         ::testing::Combine(::testing::ValuesIn(kCopies), every_kernel_set()),
                         CopiedRows::name);

// Blocks in the sampled rows only: once a stretch of rows holds none, the
// rest of the grid goes the usual way, and rows past n are still not read.
// The grid ends soon after the blocks stop, or long after; wide and narrow.
class CopiesEnd : public OnEveryKernelSet {};

TEST_P(CopiesEnd, WhereTheBlocksEnd) {
  for (const int m : {1000, 100}) {
    for (const int n : {1150, 1200, 6000}) {
      std::mt19937_64 rng(77);
      std::string text = std::to_string(n) + " " + std::to_string(m) + "\n";
      const std::string block = random_cells(rng, m, 0.5) + "\n";
      for (int i = 0; i < 100; ++i) text += block;
      for (int i = 100; i < n + 50; ++i) text += random_cells(rng, m, 0.5) + "\n";
      const TablePlan plan = plan_of_solving(text, 0, true);
      EXPECT_FALSE(plan.copies) << "m = " << m << ", n = " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, CopiesEnd, every_kernel_set(), kernel_name);

// Blocks whose long runs fill the log: a block's runs are logged once a
// copy, through a full log that is raised or emptied on the way. The rows
// are those of runs_of_33_and_49 in log_grids, in blocks of 50: a block's
// logged runs taken once, not once a copy, change the widths' counts, and
// a full log not emptied overruns it.
TEST_P(LogRaising, TakesBlocksOfCopiesThroughAFullLog) {
  const int stride = (2100 + 15) / 16 * 16 + 16;
  const std::string text = grid_text(24000, 2100, [](int i) {
    if (i < 200) return zeros(1100) + ones(1000);
    return spaced_zeros((i / 50) % 8 < 3 ? 34 : 50);
  });
  const SolveResult reference = reference_solve_text(text, 0, 2100);
  ASSERT_EQ(reference.answer, std::int64_t{24000} * 33);
  for (const std::int64_t bytes :
       {std::int64_t{-1}, std::int64_t{49} * stride * 4, std::int64_t{0}}) {
    limit_raised_diagonals(bytes);
    EXPECT_TRUE(plan_of_solving(text).copies);
    const SolveResult got = solve_text(text);
    ASSERT_EQ(got.status, kStatusOk) << got.message;
    EXPECT_EQ(got.answer, reference.answer) << "raised up to " << bytes << " bytes";
    EXPECT_EQ(got.widest, reference.widest) << "raised up to " << bytes << " bytes";
  }
}

// After the first row, record_rows takes every further row of a grid in the
// usual layouts in one call, and of words all longer than m alike.
class BulkRows : public OnEveryKernelSet {};

TEST_P(BulkRows, TakeEveryRowOfTheUsualLayouts) {
  for (const char *line_end : {"\n", "\r\n"}) {
    for (const int m : {1, 8, 100, 300, 511, 600, kMaxColumns}) {
      for (const int extra : {0, 37}) {  // bytes of a word past its cells
        for (const double density : {0.5, 0.97}) {
          SCOPED_TRACE(std::string("m = ") + std::to_string(m) + ", density " +
                       std::to_string(density) + (line_end[0] == '\r' ? ", CRLF" : ", LF") +
                       ", words of " + std::to_string(extra) + " bytes more");
          const int n = m >= 1000 ? 300 : 2000;
          const std::size_t step = static_cast<std::size_t>(m + extra) + std::strlen(line_end);
          std::string rows;
          for (int i = 0; i < n; ++i) {
            rows.append(random_row(m + extra, density, 10u + i)).append(line_end);
          }
          const std::string text = std::to_string(n) + " " + std::to_string(m) + "\n" + rows;
          rows.append(kRowSlack, '\0');
          record_row(rows.data(), m);
          const char *p = rows.data() + step;
          const char *end = rows.data() + static_cast<std::size_t>(n) * step;
          const char *after = nullptr;
          // One call takes them all, through as many batches as it needs.
          const std::int64_t taken = record_rows(p, end, m, n - 1, &after);
          EXPECT_EQ(taken, n - 1);
          // Just past the last row's cells, or anywhere in the rest of its word.
          EXPECT_GE(after, end - step + m);
          EXPECT_LE(after, end - step + m + extra);
          accumulate_runs(m);
          const std::int64_t answer = best_area(m);
          clear_table();
          EXPECT_EQ(answer, reference_solve_text(text, 0, m).answer);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BulkRows, every_kernel_set(), kernel_name);

// Rows of 4 to 12 cells found word by word, where separators change every
// few rows, are found from their cells packed by a bit extract on a kernel
// set that has one and a CPU that runs it fast, and counted in groups of
// up to 12 cells; otherwise from their word starts, or up to 5 cells by
// interval, as rows of 3 and 13 cells always are. Either way they
// agree with the reference: across batches and fills of any size, past
// words longer than m, which end a stretch of packed rows in a batch, and
// before words past the n-th, all ones, which would decide the answer; and
// a short word deep in a batch ends the rows before it.
class PackedWords : public OnEveryKernelSet {
 protected:
  void TearDown() override {
    allow_compressed_words(true);
    OnEveryKernelSet::TearDown();
  }

  static bool packs(const TablePlan &plan, int m, bool allowed) {
    return allowed && m >= 4 && m <= 12 && *kernel_set(plan.kernel_set).compresses_words &&
           bit_extract_is_fast();
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, PackedWords, every_kernel_set(), kernel_name);

TEST_P(PackedWords, AgreeWithTheReferenceEitherWay) {
  for (const int m : {3, 4, 5, 6, 7, 8, 9, 11, 12, 13}) {
    const unsigned seed = 40u + static_cast<unsigned>(m);
    std::string past_n = changing_separator_grid(20000, m, 0.6, seed + 100);
    for (int i = 0; i < 3000; ++i) past_n += ones(m) + (i % 3 == 0 ? "\t" : "\n");
    const std::pair<const char *, std::string> grids[] = {
        {"whitespace separators", changing_separator_grid(30000, m, 0.7, seed)},
        {"words longer than m", mixed_separator_grid(20000, m, 0.8, seed + 50)},
        {"ones past n", past_n}};
    for (const bool allowed : {true, false}) {
      allow_compressed_words(allowed);
      for (const auto &[name, text] : grids) {
        for (const std::size_t chunk : {std::size_t{0}, std::size_t{65537}}) {
          SCOPED_TRACE("m = " + std::to_string(m) + ", " + name + ", fill chunk " +
                       std::to_string(chunk) + (allowed ? "" : ", packing not allowed"));
          const TablePlan plan = plan_of_solving(text, chunk, true);
          EXPECT_EQ(plan.compressed_words, packs(plan, m, allowed));
        }
      }
    }
  }
}

// The packed rows are counted in the pattern lanes, one row an entry from
// 7 cells on; rows at a stride are counted there only up to 10 cells. So
// rows of 11 and 12 cells in the lanes were found packed, and with
// separators that change every few rows nearly all of them are.
TEST_P(PackedWords, TakeTheRowsFoundWordByWord) {
  constexpr int n = 30000;
  for (const int m : {11, 12, 13}) {
    const std::string text = changing_separator_grid(n, m, 0.7, 90u + static_cast<unsigned>(m));
    for (const bool allowed : {true, false}) {
      allow_compressed_words(allowed);
      SCOPED_TRACE("m = " + std::to_string(m) + (allowed ? "" : ", packing not allowed"));
      start_memory_input(text.data(), text.size());
      std::int64_t answer = -1;
      ASSERT_EQ(solve(&answer), kStatusOk);
      const TablePlan plan = table_plan();
      std::int64_t in_lanes = 0;
      if (m <= narrow::kLaneBits) {
        for (const auto &lane : narrow::pattern_lanes) {
          for (int p = 0; p < 1 << m; ++p) in_lanes += lane[p];
        }
      }
      clear_table();
      if (packs(plan, m, allowed)) {
        EXPECT_GE(in_lanes, n / 2);
      } else {
        EXPECT_EQ(in_lanes, 0);
      }
    }
  }
}

// Past a word longer than m the rest of the batch is taken from its word
// starts in the same call: one call takes most of a batch's rows, of 32 KiB,
// however many such words it holds (about one row in 3.5 here).
TEST_P(PackedWords, TakeABatchPastWordsLongerThanM) {
  for (const int m : {4, 6, 9, 12}) {
    std::string text = mixed_separator_grid(8000, m, 0.8, 80u + static_cast<unsigned>(m));
    const std::size_t first = text.find('\n') + 1;
    const std::size_t second =
        text.find_first_not_of(" \t\r\n", text.find_first_of(" \t\r\n", first));
    const std::size_t size = text.size();
    text.append(kRowSlack, '\0');
    for (const bool allowed : {true, false}) {
      allow_compressed_words(allowed);
      SCOPED_TRACE("m = " + std::to_string(m) + (allowed ? "" : ", packing not allowed"));
      record_row(text.data() + first, m);
      const char *after = nullptr;
      const std::int64_t taken =
          record_rows(text.data() + second, text.data() + size, m, 8000 - 1, &after);
      clear_table();
      EXPECT_GE(taken, 32768 / (2 * (m + 3)));
    }
  }
}

TEST_P(PackedWords, StopAtAShortWord) {
  constexpr int cut = 2100;  // the row that is cut short, deep in a batch
  for (const int m : {4, 5, 6, 9, 12}) {
    const std::string grid = changing_separator_grid(3000, m, 0.5, 70u + static_cast<unsigned>(m));
    // Row `cut` is the word after the cut-th separator of the grid's rows.
    std::size_t at = grid.find('\n');
    for (int i = 0; i < cut; ++i) {
      at = grid.find_first_not_of(" \t\r\n", grid.find_first_of(" \t\r\n", at + 1));
    }
    for (const int cells : {1, m / 2, m - 1}) {
      std::string text = grid;
      text[at + static_cast<std::size_t>(cells)] = ' ';
      for (const bool allowed : {true, false}) {
        allow_compressed_words(allowed);
        SCOPED_TRACE("m = " + std::to_string(m) + ", " + std::to_string(cells) + " cells" +
                     (allowed ? "" : ", packing not allowed"));
        const SolveResult got = solve_text(text);
        ASSERT_EQ(got.status, kStatusDataErr);
        EXPECT_EQ(got.message, "row " + std::to_string(cut + 1) + " has " + std::to_string(cells) +
                                   " cells, expected " + std::to_string(m));
      }
    }
  }
}

}  // namespace
