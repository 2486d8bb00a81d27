// The kernel sets this build has, as listed in kernel_sets.def. The build
// defines SOLVER_ARCH_X86_64 or SOLVER_ARCH_AARCH64 for the architecture it
// targets, so that this list and the objects CMake builds always agree.
#pragma once

// FOR_EACH_KERNEL_SET(X) calls X(name, cpu_check) for every set built here,
// in the order of kernel_sets.def.
#define KERNEL_SET_any(name, check) KERNEL_SET_X(name, check)
#if SOLVER_ARCH_X86_64
#define KERNEL_SET_x86_64(name, check) KERNEL_SET_X(name, check)
#else
#define KERNEL_SET_x86_64(name, check)
#endif
#if SOLVER_ARCH_AARCH64
#define KERNEL_SET_aarch64(name, check) KERNEL_SET_X(name, check)
#else
#define KERNEL_SET_aarch64(name, check)
#endif
#define KERNEL_SET(arch, name, flags, check) KERNEL_SET_##arch(name, check)

// The number of kernel sets built; they are numbered from 0, most portable
// first.
int kernel_set_count();
// The name of set i, as kernel_sets.def spells it ("sse2", "neon", ...).
const char *kernel_set_name(int set);
// The number of the set called name, or -1.
int find_kernel_set(const char *name);
