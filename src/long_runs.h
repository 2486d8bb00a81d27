// The interval counts of the longest diagonals from their runs alone.
//
// A run of ones [s, s + e] lies on diagonal e, and an interval [l, l + d] is
// all ones in a row when one of the row's runs holds it. The table sweeps the
// diagonals from the longest run down, each in m - d steps, which is a fixed
// cost of about m^2 / 2 steps once one row has a run of m cells (an all-ones
// first row: 30% of the instructions of a 20 MB grid of 5004 columns with
// SSE2, callgrind).
// Above the diagonals that hold most runs, few runs are left; for those the
// largest count of each diagonal comes from the runs themselves:
// C(l, l + d) counts the runs with s <= l <= s + e - d, so its largest value
// is the most of the intervals [s, s + e - d] that share a point.
#pragma once

#include <cstdint>

namespace long_runs {

// A run looked at on one diagonal costs about this many steps of the sweep.
constexpr int kRunCost = 16;

// The diagonal from which the sweep takes over: diagonals from + 1 ... top
// are counted from their runs, and the sweep takes the rest. The runs on
// diagonal d are first[d] ... first[d + 1], as for count_above; lowest is the
// lowest diagonal the sweep may start from (diagonals at and below it hold
// runs the sweep alone sees). Returns top when the sweep costs less
// everywhere.
int sweep_from(const int *first, int m, int lowest, int top);

// Sets widest[d], for d = from + 1 ... top, to the most rows all ones on an
// interval of d + 1 columns, and next[0][l] and next[1][l] to the counts
// C(l, l + from + 1) and C(l, l + from + 2) for l < m - from - 1 and
// l < m - from - 2, the diagonals the sweep starts from, zero beyond. Every
// run on a diagonal above from is in starts: those on diagonal d are
// starts[first[d] ... first[d + 1]). m <= kMaxColumns.
void count_above(const std::uint16_t *starts, const int *first, int m, int from, int top,
                 std::int32_t *widest, std::int32_t *const next[2]);

}  // namespace long_runs
