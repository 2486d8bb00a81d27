// The table's bookkeeping for narrow grids (see narrow_state.h): what
// run_table.cpp calls when its plan says the grid is narrow.
#pragma once

#include <cstdint>

#include "narrow_state.h"

namespace narrow {

// What the plan's sampled rows hold, in all.
struct SampledRows {
  int rows;
  int long_runs;   // of more than kRunWindows cells
  int short_runs;  // of at most kRunWindows cells
  int zeros;
};

// Chooses how a grid of m columns is counted, from the sampled rows, whether
// its runs are best found by zeros, whether the wide table would take every
// run between zeros (with no direct widths), whether the kernels take
// positions a vector at a time, below how many columns they take a grid
// whose runs are counted with windows (from kAllNarrowBelow on), and
// whether the sample found rows after the first off its stride, and the
// kernels' share of long runs a chunk from which rows at one stride go in
// chunks (chunks_long_tenths in row_kernels.h); Mode::none when it is not
// narrow, or when the narrow ways are not allowed.
Mode plan(int m, bool allowed, const SampledRows &sample, bool few_zeros, bool wide_by_zeros,
          bool vector_positions, int windows_below, bool strides_break, int chunks_long_tenths);

// Folds one row into the narrow table, cell by cell: the way of rows that
// are not at a fixed stride, and of the first row.
void record_row(const char *cells, int m);

// Folds in `copies` rows whose runs of ones are [firsts[i], stops[i]) for
// i < runs, in order (see bit_runs.h); only where the table counts runs.
void record_runs(const std::int32_t *firsts, const std::int32_t *stops, int runs,
                 std::uint32_t copies);

// Sets widest[d], for d < m, to the largest number of rows that are all ones
// on an interval of d + 1 columns.
void accumulate(int m, std::int32_t *widest);

// Forgets every row recorded so far.
void clear(int m);

}  // namespace narrow
