#include "solve.h"

#include <cstring>

#include "reader.h"
#include "run_table.h"
#include "status.h"

int solve(std::int64_t *answer) {
  std::int32_t n = 0;
  std::int32_t m = 0;
  int status = read_header(&n, &m);
  if (status != kStatusOk) return status;
  // With no rows or no columns every interval is empty: no row word is needed.
  if (n > 0 && m > 0) {
    for (std::int32_t i = 0; i < n; ++i) {
      const char *cells = nullptr;
      status = read_row(m, &cells);
      if (status != kStatusOk) return status;
      if (cells != t) std::memcpy(t, cells, static_cast<std::size_t>(m));
      record_row(m);
    }
  }
  accumulate_runs(m);
  *answer = best_area(m);
  return kStatusOk;
}
