// Linked into a copy of the solver's own main.cpp to make a bench-only driver
// that runs with a kernel set forced: before main runs, it limits the table
// to the kernel set named FORCED_KERNEL_SET (set per driver by
// bench/CMakeLists.txt). The solver itself reads no environment and no
// arguments, so this is the one way to time a narrower set on a CPU that
// has a wider one.
//
// A driver whose set this CPU lacks refuses to run (status 69, with a line on
// standard error) rather than quietly timing a narrower set under its name;
// bench/matrix.sh skips such a set.
#include <unistd.h>

#include <cstdio>

#include "kernel_sets.h"
#include "run_table.h"

#ifndef FORCED_KERNEL_SET
#error "FORCED_KERNEL_SET must name the kernel set to force"
#endif

namespace {

constexpr int kStatusUnavailable = 69;

bool force_kernels() {
  const int set = find_kernel_set(FORCED_KERNEL_SET);
  if (set < 0 || limit_kernels(set) != set) {
    (void)std::fprintf(stderr, "solver: this CPU lacks the kernel set this driver forces\n");
    _exit(kStatusUnavailable);
  }
  return true;
}

const bool forced = force_kernels();

}  // namespace
