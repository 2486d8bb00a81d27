// The run-count table's working state, shared by its bookkeeping
// (run_table.cpp) and its per-row kernels (row_kernels.cpp). Everything else
// goes through run_table.h.
#pragma once

#include <cstdint>

#include "run_table.h"

namespace table {

constexpr int kWords = (kMaxColumns + 63) / 64;
constexpr int kMaxDirect = 4;
constexpr int kLogCapacity = 1 << 20;
// A log entry is (d << kStartBits) | a: the start a of a run takes as many
// bits as the widest row needs, d the rest.
constexpr int bits_for(int v) {
  return v == 0 ? 0 : 1 + bits_for(v >> 1);
}
constexpr int kStartBits = bits_for(kMaxColumns - 1);
static_assert(kMaxColumns - 1 < (1 << kStartBits) && kStartBits <= 16,
              "a column fits in a log entry and in a sorted start");
static_assert(kStartBits + bits_for(kMaxColumns - 1) <= 32, "a log entry fits in 32 bits");

// How the grid is counted, chosen from a sample of its first rows.
extern int direct;  // widths 1 ... direct are counted directly
// Runs on diagonals d < logged_from are counted in cou at once, longer ones
// are logged; logged_from == m logs nothing. A run-length cutoff, chosen by
// whether the table fits in the L2 cache, and raised when the log fills.
extern int logged_from;
extern int stride;     // of the diagonals in cou: run (d, a) is at (d + 1) * stride + a
extern bool by_zeros;  // runs are found between consecutive zeros, not from their ends
// Rows found by zeros take this many positions of a word's zeros without a
// branch (see unrolled_positions.h), where positions come a bit at a time.
extern int zeros_unrolled;
// Rows whose runs are found from both of their ends take this many positions
// of a word's marks (two a run the direct widths leave) without a branch.
extern int ends_unrolled;
// Rows whose runs are found by zeros, with no direct widths, have their
// counter increments batched across rows (see row_kernels.cpp).
constexpr int kBatchedBelow = 512;  // columns
constexpr int kBatchedZeros = 8;    // zeros a row, from kBatchedBelow columns on
extern bool batched;
// Vectors of counter indexes log their long runs without a test for any:
// see plan in run_table.cpp.
extern bool log_untested;

// The current row: bit j of ones[w] is set when cell 64 w + j is a one; the
// word after the row is zero.
extern std::uint64_t ones[kWords + 1];

// The direct widths' counts since the last flush, in one of two forms, as
// the kernel set keeps them (slices_windows in row_kernels.h); either holds
// up to kRowsPerFlush rows.
// - zero_windows[k][l] counts the rows in which cells l ... l + k hold a
//   zero. Positions with l + k >= m hold junk.
// - Bit l % 64 of window_planes[k][b][l / 64] is bit b of the count of rows
//   in which cells l ... l + k are all ones: the counters bit-sliced, so
//   that one operation on a word adds to 64 of them (see row_kernels.cpp).
constexpr int kWindowPlanes = 8;
constexpr int kRowsPerFlush = (1 << kWindowPlanes) - 1;
static_assert(kRowsPerFlush <= 255, "a byte counter holds the rows of a flush");
alignas(64) extern std::uint8_t zero_windows[kMaxDirect][kWords * 64 + 64];
alignas(64) extern std::uint64_t window_planes[kMaxDirect][kWindowPlanes][kWords + 1];

// Long runs, in the order they were seen; when full, those below a raised
// logged_from, or all of them, are emptied into cou. A vector of runs logs
// its long ones with one whole store, which may write this many entries
// past the last one kept.
constexpr int kLogSlack = 16;
extern std::uint32_t run_log[kLogCapacity + kLogSlack];
extern int logged;
void empty_log();

}  // namespace table
