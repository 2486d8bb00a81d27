#include "solve_helpers.h"

#include <algorithm>
#include <cstdlib>

#include "reader.h"
#include "reference_table.h"
#include "run_table.h"
#include "solve.h"
#include "status.h"

std::string kernel_name(const ::testing::TestParamInfo<int> &info) {
  return kernel_set_name(info.param);
}

namespace {

// The column count of text's header, or 0 where it has none in range.
// (strtoll, not sscanf, which measures the whole text first.)
int header_columns(const std::string &text) {
  char *after_n = nullptr;
  const long long n = std::strtoll(text.c_str(), &after_n, 10);
  char *after_m = nullptr;
  const long long m = std::strtoll(after_n, &after_m, 10);
  if (after_n == text.c_str() || n < 0 || after_m == after_n || m < 1 || m > kMaxColumns) return 0;
  return static_cast<int>(m);
}

SolveResult solve_with(int (*solver)(std::int64_t *), const std::string &text, std::size_t chunk) {
  start_memory_input(text.data(), text.size(), chunk);
  SolveResult result{kStatusOk, -1, "", {}};
  result.status = solver(&result.answer);
  if (result.status != kStatusOk) result.message = reader_message();
  return result;
}

}  // namespace

std::vector<std::int32_t> widest_counts(const std::string &text) {
  std::vector<std::int32_t> widest(static_cast<std::size_t>(header_columns(text)));
  for (std::size_t d = 0; d < widest.size(); ++d) widest[d] = widest_count(static_cast<int>(d));
  return widest;
}

SolveResult solve_text(const std::string &text, std::size_t chunk) {
  SolveResult result = solve_with(solve, text, chunk);
  if (result.status == kStatusOk) result.widest = widest_counts(text);
  clear_table();
  return result;
}

SolveResult reference_solve_text(const std::string &text, std::size_t chunk, int m_to_clear) {
  SolveResult result = solve_with(reference::solve, text, chunk);
  if (result.status == kStatusOk) {
    const int m = header_columns(text);
    result.widest.assign(static_cast<std::size_t>(m), 0);
    // Along the rows of the table, which lie one after another in memory.
    for (int l = 0; l < m; ++l) {
      for (int r = l; r < m; ++r) {
        std::int32_t &most = result.widest[static_cast<std::size_t>(r - l)];
        most = std::max(most, reference::cou[l][r]);
      }
    }
  }
  reference::clear_table(m_to_clear);
  return result;
}
