// The table's inner loops. row_kernels.cpp is compiled twice: for any x86-64
// (SSE2) and for machines with AVX2, BMI1/2 and POPCNT; run_table.cpp picks
// one set at run time.
#pragma once

#include <cstdint>

#define DECLARE_ROW_KERNELS(ns)                                                                \
  namespace ns {                                                                               \
  /* Sets table::ones for the row. */                                                          \
  void scan_row(const char *cells, int m);                                                     \
  /* Folds the row into the table as the plan in table:: says. */                              \
  void record(const char *cells, int m);                                                       \
  /* One diagonal of interval counts over [lo, hi) from the two above it (see run_table.h); */ \
  /* runs is null where no run was counted. Returns max(best, largest count). */               \
  std::int32_t sweep_span(std::int32_t *cur, const std::int32_t *up, const std::int32_t *up2,  \
                          const std::int32_t *runs, int lo, int hi, std::int32_t best);        \
  }

DECLARE_ROW_KERNELS(kernels_sse2)
DECLARE_ROW_KERNELS(kernels_avx2)

#undef DECLARE_ROW_KERNELS
