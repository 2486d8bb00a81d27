#include "kernel_sets.h"

#include <cstring>

#if SOLVER_ARCH_X86_64
#include <cpuid.h>
#endif

#include "row_kernels.h"

namespace {

#if SOLVER_ARCH_X86_64
// LZCNT, which AMD calls ABM: CPUID leaf 0x80000001, bit 5 of ECX. Clang 14
// knows neither name in __builtin_cpu_supports.
bool cpu_has_lzcnt() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
}
#endif

#define KERNEL_SET_X(name, check)                  \
  {#name,                                          \
   +[]() -> bool { return check; },                \
   kernels_##name::scan_row,                       \
   kernels_##name::record,                         \
   kernels_##name::record_rows,                    \
   kernels_##name::sweep_span,                     \
   kernels_##name::space_bits_of,                  \
   kernels_##name::record_strided,                 \
   kernels_##name::record_words,                   \
   &kernels_##name::vector_positions,              \
   &kernels_##name::shuffled_log_lanes,            \
   &kernels_##name::windows_narrow_below,          \
   &kernels_##name::breaking_windows_narrow_below, \
   &kernels_##name::chunks_long_tenths,            \
   &kernels_##name::zeros_over_direct_tenths,      \
   &kernels_##name::compresses_words,              \
   &kernels_##name::slices_windows},
const KernelSet kSets[] = {
#include "kernel_sets.def"
};
#undef KERNEL_SET_X

constexpr int kSetCount = static_cast<int>(sizeof kSets / sizeof kSets[0]);
static_assert(kSetCount >= 1, "the portable set is built everywhere");

}  // namespace

int kernel_set_count() {
  return kSetCount;
}

const char *kernel_set_name(int set) {
  return kSets[set].name;
}

int find_kernel_set(const char *name) {
  for (int i = 0; i < kSetCount; ++i) {
    if (std::strcmp(kSets[i].name, name) == 0) return i;
  }
  return -1;
}

const KernelSet &kernel_set(int set) {
  return kSets[set];
}

int best_kernel_set(int limit) {
#if SOLVER_ARCH_X86_64
  // The CPU checks may run from a static initializer, before the runtime's
  // own probe of the CPU.
  __builtin_cpu_init();
#endif
  int best = 0;
  // Set 0 is taken unchecked, even for a negative limit. A later supported set replaces an earlier
  // one: with 1 and 3 supported, limit 2 gives 1.
  for (int i = 1; i < kSetCount && i <= limit; ++i) {
    if (kSets[i].cpu_has()) best = i;
  }
  return best;
}

bool bit_extract_is_fast() {
#if SOLVER_ARCH_X86_64
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return false;
  char vendor[13] = {};
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  // The family as CPUID reports it: the base family, plus the extended
  // one where the base is 0xf.
  const unsigned base = (eax >> 8) & 0xf;
  const unsigned family = base == 0xf ? base + ((eax >> 20) & 0xff) : base;
  // AMD microcoded PEXT and PDEP up to Zen 2 (family 0x17), at up to a few
  // hundred cycles each; Hygon's CPUs are Zen 1 (family 0x18). Zen 3
  // (0x19) and later, and Intel's CPUs from Haswell on, run them in about
  // three cycles.
  if (std::strcmp(vendor, "AuthenticAMD") == 0) return family >= 0x19;
  return std::strcmp(vendor, "HygonGenuine") != 0;
#else
  return false;
#endif
}
