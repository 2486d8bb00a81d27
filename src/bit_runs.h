// The runs of ones of a row's bits, found a 64-bit word at a time, and the
// windows they hold: where rows are counted by their copies
// (run_table.cpp), each block's row once.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the columns where the runs of ones of bits[0 ...], m cells, start
// to firsts and the columns just past them (the zero after each, or m) to
// stops, in order, and returns how many runs there are. Bits past the m
// cells must be zero; firsts and stops hold (m + 1) / 2 entries each. The
// loops end once a word, not once a run: a run at a time, from the cells,
// their mispredicted ends cost a row of 5004 columns at density 0.5 more
// than the kernels take for several rows.
inline int bit_runs(const std::uint64_t *bits, int m, std::int32_t *firsts, std::int32_t *stops) {
  int runs = 0;
  int stopped = 0;
  std::uint64_t carry = 0;  // the last cell of the word before
  for (int w = 0; 64 * w < m; ++w) {
    const std::uint64_t o = bits[w];
    const std::uint64_t before = o << 1 | carry;
    carry = o >> 63;
    for (std::uint64_t starts = o & ~before; starts != 0; starts &= starts - 1) {
      firsts[runs++] = 64 * w + __builtin_ctzll(starts);
    }
    // A run up to the last cell stops at m: in this word, past the cells,
    // or after the words when m is whole words.
    for (std::uint64_t ends = ~o & before; ends != 0; ends &= ends - 1) {
      stops[stopped++] = 64 * w + __builtin_ctzll(ends);
    }
  }
  if (carry != 0) stops[stopped] = m;
  return runs;
}

// Adds `copies` to the windows of 1 ... widths cells that lie within the
// run [first, stop), by the run's ends: from[k] is a difference array whose
// sums from column 0 to l (sum_run_windows) count the windows of k + 1 cells
// at l. Without a branch: a run's width is as random as the input.
template <std::size_t N>
inline void add_run_windows(std::int32_t (*from)[N], int widths, int first, int stop,
                            std::int32_t copies) {
  for (int k = 0; k < widths; ++k) {
    const bool holds = stop - first > k;  // a window of k + 1 cells
    from[k][first] += holds ? copies : 0;
    from[k][holds ? stop - k : first] -= holds ? copies : 0;
  }
}

// Adds the windows that from, as add_run_windows left it, counts at columns
// 0 ... m - 1 into counts.
inline void sum_run_windows(const std::int32_t *from, std::int32_t *counts, int m) {
  std::int32_t windows = 0;
  for (int l = 0; l < m; ++l) counts[l] += windows += from[l];
}
