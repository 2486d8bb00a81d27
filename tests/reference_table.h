// The reference run-count table: the plain loops that the program's fast
// table is checked against. One increment per one-cell, a 5005 x 5005 table
// walked whole; slow, but simple enough to trust.
//
// cou[l][r] counts, while rows are recorded, the rows in which column r holds a
// one and the run of ones through r begins at column l. accumulate_runs turns
// that into the number of rows that are all ones on [l, r]: a row counts for
// [l, r] exactly when its run through r begins at or before l, so a running sum
// over l gives the interval count. Only cells with l <= r < m are touched.
#pragma once

#include <cstdint>

#include "run_table.h"

namespace reference {

extern std::int32_t cou[kTableSize][kTableSize];
// The row being recorded; cell j is t[j], a zero exactly when it is '0'.
extern char t[kTableSize];

void record_row(std::int32_t m);
void accumulate_runs(std::int32_t m);
// Scores are counts times widths and can exceed 32 bits when n * m >= 2^31.
std::int64_t best_area(std::int32_t m);
// After accumulate_runs: widest[d], for d < m, is the most rows all ones on
// an interval of d + 1 cells.
void widest_counts(std::int32_t m, std::int32_t *widest);

// Zeroes every cell a grid of m columns can have touched. The program never
// needs it; tests and fuzzers that solve many grids in one process do.
void clear_table(std::int32_t m);

// solve() with this table in place of the program's: the same reader, the
// same errors.
int solve(std::int64_t *answer);

}  // namespace reference
