// The whole computation, from the header to the answer, on the input that the
// reader was started on.
#pragma once

#include <cstdint>

// Reads the grid, folding every row into the run-count table; sets *answer
// and returns kStatusOk, or returns the reader's failure status.
int solve(std::int64_t *answer);
