/*
 * Serves a caller's bytes to the reader through a fill callback whose position, chunk limit and
 * failure countdown are file-wide state. Starting an input resets all of it, so a planned failure
 * has to be set after the start. Both solve wrappers start the input, run one of the two solvers,
 * fetch the reader's message only on failure, and clear the table they filled.
 */
#include "memory_input.h"

#include <cerrno>
#include <cstring>

#include "reader.h"
#include "reference_table.h"
#include "run_table.h"
#include "solve.h"
#include "status.h"

namespace {

const char *next = nullptr;
std::size_t left = 0;
std::size_t chunk_size = 0;
std::size_t failing_after = static_cast<std::size_t>(-1);

long fill_from_memory(char *dst, long cap) {
  if (failing_after == 0) {
    errno = EIO;
    return -1;
  }
  std::size_t give = left < static_cast<std::size_t>(cap) ? left : static_cast<std::size_t>(cap);
  if (chunk_size != 0 && give > chunk_size) give = chunk_size;
  // Bytes before the failure point are still delivered: with 5 left until failure and 8 wanted,
  // this call gives 5 and the next returns -1.
  if (give > failing_after) give = failing_after;
  std::memcpy(dst, next, give);
  next += give;
  left -= give;
  if (failing_after != static_cast<std::size_t>(-1)) failing_after -= give;
  return static_cast<long>(give);
}

}  // namespace

void start_memory_input(const char *data, std::size_t size, std::size_t chunk) {
  next = data;
  left = size;
  chunk_size = chunk;
  failing_after = static_cast<std::size_t>(-1);
  reader_start(fill_from_memory);
}

void fail_memory_input_after(std::size_t fail_after) {
  failing_after = fail_after;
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

std::string kernel_name(const ::testing::TestParamInfo<int> &info) {
  const char *names[] = {"sse2", "avx2", "avx512"};
  return names[info.param];
}
