// The whole computation, from the header to the answer, on the input that the
// reader was started on.
#pragma once

#include <cstdint>

#include "reader.h"
#include "status.h"

// Reads the header and then every row, handing each to on_row(cells, m) as
// soon as it is read. Sets *m; returns kStatusOk or the reader's failure.
// With no rows or no columns every interval is empty: no row word is read.
template <typename OnRow>
int read_grid(OnRow on_row, std::int32_t *m) {
  std::int32_t n = 0;
  int status = read_header(&n, m);
  if (status != kStatusOk || n <= 0 || *m <= 0) return status;
  for (std::int32_t i = 0; i < n; ++i) {
    const char *cells = nullptr;
    status = read_row(*m, &cells);
    if (status != kStatusOk) return status;
    on_row(cells, *m);
  }
  return kStatusOk;
}

// Reads the grid, folding every row into the run-count table; sets *answer
// and returns kStatusOk, or returns the reader's failure status.
int solve(std::int64_t *answer);
