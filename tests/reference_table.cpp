#include "reference_table.h"

#include <cstring>

#include "reader.h"
#include "status.h"

namespace reference {

std::int32_t cou[kTableSize][kTableSize];
char t[kTableSize];

void record_row(std::int32_t m) {
  std::int32_t s = 0;  // first column of the run of ones through column j
  for (std::int32_t j = 0; j < m; ++j) {
    if (t[j] == '0') {
      s = j + 1;
    } else {
      ++cou[s][j];
    }
  }
}

void accumulate_runs(std::int32_t m) {
  // Within a column, l must increase: each step adds the count the step
  // before has just completed, a prefix sum over the run start.
  for (std::int32_t r = 1; r < m; ++r) {
    for (std::int32_t l = 1; l <= r; ++l) cou[l][r] += cou[l - 1][r];
  }
}

std::int64_t best_area(std::int32_t m) {
  std::int64_t best = 0;
  for (std::int32_t l = 0; l < m; ++l) {
    for (std::int32_t r = l; r < m; ++r) {
      const std::int64_t candidate = std::int64_t{cou[l][r]} * (r - l + 1);
      if (candidate > best) best = candidate;
    }
  }
  return best;
}

void widest_counts(std::int32_t m, std::int32_t *widest) {
  for (std::int32_t d = 0; d < m; ++d) widest[d] = 0;
  for (std::int32_t l = 0; l < m; ++l) {
    for (std::int32_t r = l; r < m; ++r) {
      if (cou[l][r] > widest[r - l]) widest[r - l] = cou[l][r];
    }
  }
}

void clear_table(std::int32_t m) {
  if (m > kTableSize) m = kTableSize;
  for (std::int32_t l = 0; l < m; ++l)
    std::memset(cou[l], 0, sizeof(cou[l][0]) * static_cast<std::size_t>(m));
}

int solve(std::int64_t *answer) {
  std::int32_t n = 0;
  std::int32_t m = 0;
  int status = read_header(&n, &m);
  if (status != kStatusOk) return status;
  // With no rows or no columns every interval is empty: no row word is read.
  for (std::int32_t i = 0; n > 0 && m > 0 && i < n; ++i) {
    const char *cells = nullptr;
    status = read_row(m, &cells);
    if (status != kStatusOk) return status;
    std::memcpy(t, cells, static_cast<std::size_t>(m));
    record_row(m);
  }
  accumulate_runs(m);
  *answer = best_area(m);
  return kStatusOk;
}

}  // namespace reference
