/*
 * Runs an input text through either of two solvers and gathers the outcome in one SolveResult. The
 * reader is fed from memory, the solver fills its table, and the header is then parsed a second
 * time to size the per-width counts copied out. Clearing the table comes last, after failed runs
 * too.
 */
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

// The column count of text's header as the reader takes it, or 0 where the
// header is not one or has no columns. Restarts the reader on text.
int header_columns(const std::string &text) {
  start_memory_input(text.data(), text.size());
  std::int32_t n = 0;
  std::int32_t m = 0;
  // A negative m must not get through: callers cast the result to size_t, where -1 would become a
  // huge vector size.
  return read_header(&n, &m) == kStatusOk && m > 0 ? m : 0;
}

SolveResult solve_with(int (*solver)(std::int64_t *), const std::string &text, std::size_t chunk) {
  start_memory_input(text.data(), text.size(), chunk);
  // The answer stays -1 if the solver returns without writing one.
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
    result.widest.resize(static_cast<std::size_t>(header_columns(text)));
    reference::widest_counts(static_cast<std::int32_t>(result.widest.size()), result.widest.data());
  }
  // The bound comes from the caller because header_columns() gives 0 for a bad header.
  reference::clear_table(m_to_clear);
  return result;
}
