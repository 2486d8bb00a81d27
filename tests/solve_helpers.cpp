#include "solve_helpers.h"

#include "reader.h"
#include "reference_table.h"
#include "run_table.h"
#include "solve.h"
#include "status.h"

std::string kernel_name(const ::testing::TestParamInfo<int> &info) {
  const char *names[] = {"sse2", "avx2", "avx512"};
  return names[info.param];
}

SolveResult solve_text(const std::string &text, std::size_t chunk) {
  start_memory_input(text.data(), text.size(), chunk);
  SolveResult result{kStatusOk, -1, ""};
  result.status = solve(&result.answer);
  if (result.status != kStatusOk) result.message = reader_message();
  clear_table();
  return result;
}

SolveResult reference_solve_text(const std::string &text, std::size_t chunk, int m_to_clear) {
  start_memory_input(text.data(), text.size(), chunk);
  SolveResult result{kStatusOk, -1, ""};
  result.status = reference::solve(&result.answer);
  if (result.status != kStatusOk) result.message = reader_message();
  reference::clear_table(m_to_clear);
  return result;
}
