#include "solve.h"

#include "reader.h"
#include "run_table.h"
#include "status.h"

int solve(std::int64_t *answer) {
  std::int32_t n = 0;
  std::int32_t m = 0;
  int status = read_header(&n, &m);
  if (status != kStatusOk) return status;
  // With no rows or no columns every interval is empty: no row word is read.
  if (n <= 0 || m <= 0) n = 0;
  // Rows in the usual layout are taken in place, many at a time; any other
  // row, and every error, goes through read_row.
  for (std::int64_t done = 0; done < n;) {
    const char *block_end = nullptr;
    const char *word = next_word_in_block(&block_end);
    // The rows that follow the first one in its block steer the plan.
    if (done == 0 && word != nullptr) plan_from_rows(word, block_end, n);
    const char *after = nullptr;
    const std::int64_t rows = word ? record_rows(word, block_end, m, n - done, &after) : 0;
    if (rows > 0) {
      took_rows(after, rows);
      done += rows;
      continue;
    }
    const char *cells = nullptr;
    status = read_row(m, &cells);
    if (status != kStatusOk) return status;
    record_row(cells, m);
    ++done;
  }
  accumulate_runs(m);
  *answer = best_area(m);
  return kStatusOk;
}
