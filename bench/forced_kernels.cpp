// Linked into a copy of the solver's own main.cpp to make a bench-only driver
// that runs with a kernel set forced: before main runs, it limits the table
// to the kernels of FORCED_KERNEL_LEVEL (set per driver by
// bench/CMakeLists.txt). The solver itself reads no environment and no
// arguments, so this is the one way to time a narrower set on a CPU that
// has a wider one.
//
// A driver whose set this CPU lacks refuses to run (status 69, with a line on
// standard error) rather than quietly timing a narrower set under its name;
// bench/matrix.sh skips such a set.
#include <unistd.h>

#include <cstdio>

#include "run_table.h"

#ifndef FORCED_KERNEL_LEVEL
#error "FORCED_KERNEL_LEVEL must name the kernel level to force"
#endif

namespace {

constexpr int kStatusUnavailable = 69;

bool force_kernels() {
  // limit_kernels asks the CPU for its features; a static initializer may run
  // before the runtime's own CPU probe.
  __builtin_cpu_init();
  if (limit_kernels(FORCED_KERNEL_LEVEL) != FORCED_KERNEL_LEVEL) {
    (void)std::fprintf(stderr, "solver: this CPU lacks the kernel set this driver forces\n");
    _exit(kStatusUnavailable);
  }
  return true;
}

const bool forced = force_kernels();

}  // namespace
