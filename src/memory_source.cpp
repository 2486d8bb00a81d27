/*
 * Serves one caller-owned buffer at a time to the reader through a callback, keeping its position
 * in file-level variables.
 */
#include "memory_source.h"

#include <cerrno>
#include <cstring>

#include "reader.h"

namespace {

constexpr std::size_t kNever = static_cast<std::size_t>(-1);

const char *next = nullptr;
std::size_t left = 0;
std::size_t chunk_size = 0;
std::size_t failing_after = kNever;

long fill_from_memory(char *dst, long cap) {
  if (failing_after == 0) {
    errno = EIO;
    return -1;
  }
  std::size_t give = left < static_cast<std::size_t>(cap) ? left : static_cast<std::size_t>(cap);
  if (chunk_size != 0 && give > chunk_size) give = chunk_size;
  // With failing_after at 4 and 10 bytes to give, this fill gives 4 and the next fails.
  if (give > failing_after) give = failing_after;
  // Empty input may come with a null pointer, which memcpy need not accept.
  if (give > 0) std::memcpy(dst, next, give);
  next += give;
  left -= give;
  if (failing_after != kNever) failing_after -= give;
  return static_cast<long>(give);
}

}  // namespace

void start_memory_input(const char *data, std::size_t size, std::size_t chunk) {
  next = data;
  left = size;
  chunk_size = chunk;
  // Drops any earlier limit, so fail_memory_input_after must be called afterwards.
  failing_after = kNever;
  reader_start(fill_from_memory);
}

void fail_memory_input_after(std::size_t fail_after) {
  failing_after = fail_after;
}
