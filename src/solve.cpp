#include "solve.h"

#include "run_table.h"

int solve(std::int64_t *answer) {
  std::int32_t m = 0;
  const int status = read_grid(record_row, &m);
  if (status != kStatusOk) return status;
  accumulate_runs(m);
  *answer = best_area(m);
  return kStatusOk;
}
