#include "solve_helpers.h"

#include "reader.h"
#include "reference_table.h"
#include "run_table.h"
#include "solve.h"
#include "status.h"

std::string kernel_name(const ::testing::TestParamInfo<int> &info) {
  return kernel_set_name(info.param);
}

namespace {

SolveResult solve_with(int (*solver)(std::int64_t *), const std::string &text, std::size_t chunk) {
  start_memory_input(text.data(), text.size(), chunk);
  SolveResult result{kStatusOk, -1, ""};
  result.status = solver(&result.answer);
  if (result.status != kStatusOk) result.message = reader_message();
  return result;
}

}  // namespace

SolveResult solve_text(const std::string &text, std::size_t chunk) {
  SolveResult result = solve_with(solve, text, chunk);
  clear_table();
  return result;
}

SolveResult reference_solve_text(const std::string &text, std::size_t chunk, int m_to_clear) {
  SolveResult result = solve_with(reference::solve, text, chunk);
  reference::clear_table(m_to_clear);
  return result;
}
