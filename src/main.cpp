// The solver's entry point: binds .20.in and .20.out in the working directory,
// runs the computation and reports. Success is silent with status 0; every
// failure is one line on standard error and a status that names its cause,
// with .20.out left empty.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "reader.h"
#include "solve.h"
#include "status.h"

namespace {

constexpr const char *kInputName = ".20.in";
constexpr const char *kOutputName = ".20.out";

int input_fd = -1;

long read_input(char *dst, long cap) {
  for (;;) {
    const ssize_t got = read(input_fd, dst, static_cast<std::size_t>(cap));
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

int fail(int status, const char *file, const char *what) {
  // A message that cannot be written has nowhere else to go; the status still tells.
  (void)std::fprintf(stderr, "solver: %s: %s\n", file, what);
  return status;
}

int fail_errno(int status, const char *file, const char *action, int error) {
  char what[160];
  (void)std::snprintf(what, sizeof what, "%s: %s", action, std::strerror(error));  // may cut
  return fail(status, file, what);
}

bool write_all(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

int main() {
  input_fd = open(kInputName, O_RDONLY | O_CLOEXEC);
  const int open_error = errno;
  // The output is created or emptied before anything is read, so a stale
  // answer never survives a failed run.
  const int output_fd = open(kOutputName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const int create_error = errno;
  if (input_fd < 0) return fail_errno(kStatusNoInput, kInputName, "cannot open", open_error);
  if (output_fd < 0)
    return fail_errno(kStatusCantCreate, kOutputName, "cannot create", create_error);

  reader_start(read_input);
  std::int64_t answer = 0;
  const int status = solve(&answer);
  close(input_fd);
  if (status != kStatusOk) return fail(status, kInputName, reader_message());

  char line[32];
  const int length = std::snprintf(line, sizeof line, "%" PRId64 "\n", answer);
  if (!write_all(output_fd, line, static_cast<std::size_t>(length))) {
    const int error = errno;
    if (ftruncate(output_fd, 0) != 0) {
      // Nothing more can be done for a file that takes neither data nor truncation.
    }
    return fail_errno(kStatusIoErr, kOutputName, "cannot write", error);
  }
  if (close(output_fd) != 0) return fail_errno(kStatusIoErr, kOutputName, "cannot write", errno);
  return kStatusOk;
}
