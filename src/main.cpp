// The solver's entry point: binds .20.in and .20.out in the working directory,
// runs the computation and reports. Success is silent with status 0; every
// failure is one line on standard error and a status that names its cause,
// with .20.out left empty, unless it is .20.in under another name: then both
// are left as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <csignal>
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

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file opened later takes one: with 2 closed, .20.out would become standard
// error and receive the failure message.
bool open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open(2) takes the lowest free descriptor, and those below fd are open.
    if (open("/dev/null", O_RDWR) != fd) return false;
  }
  return true;
}

// Empties .20.out, so that a stale answer never survives a failed run.
// Devices and FIFOs hold nothing to empty and take no ftruncate.
bool empty_output(int fd, const struct stat &info) {
  return !S_ISREG(info.st_mode) || ftruncate(fd, 0) == 0;
}

}  // namespace

int main() {
  if (!open_standard_descriptors())
    return fail_errno(kStatusOsErr, "/dev/null", "cannot open", errno);
  // Under a file-size limit a write then fails with EFBIG and is reported
  // like any failed write, instead of the signal killing the process.
  (void)std::signal(SIGXFSZ, SIG_IGN);

  input_fd = open(kInputName, O_RDONLY | O_CLOEXEC);
  const int open_error = errno;
  // The output is created before anything is read, even when the input is
  // missing, but not truncated by open: it may be .20.in under another name.
  int output_fd = open(kOutputName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  int create_error = errno;
  struct stat output_info {};
  if (output_fd >= 0 && fstat(output_fd, &output_info) != 0) {
    create_error = errno;
    (void)close(output_fd);
    output_fd = -1;
  }
  if (input_fd < 0) {
    // An input that could not be opened is no other name of the output.
    if (output_fd >= 0) (void)empty_output(output_fd, output_info);
    return fail_errno(kStatusNoInput, kInputName, "cannot open", open_error);
  }
  if (output_fd < 0)
    return fail_errno(kStatusCantCreate, kOutputName, "cannot create", create_error);
  struct stat input_info {};
  if (fstat(input_fd, &input_info) != 0)
    return fail_errno(kStatusNoInput, kInputName, "cannot read", errno);
  if (input_info.st_dev == output_info.st_dev && input_info.st_ino == output_info.st_ino) {
    char what[64];
    (void)std::snprintf(what, sizeof what, "is the same file as %s", kInputName);
    return fail(kStatusCantCreate, kOutputName, what);
  }
  if (!empty_output(output_fd, output_info))
    return fail_errno(kStatusCantCreate, kOutputName, "cannot empty", errno);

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
