// The table's inner loops. row_kernels.cpp is compiled three times: for any
// x86-64 (SSE2), for machines with AVX2, BMI1/2 and POPCNT, and for those
// that also have AVX-512 BW and VBMI2; run_table.cpp picks one set at run
// time.
#pragma once

#include <cstdint>

#define DECLARE_ROW_KERNELS(ns)                                                                \
  namespace ns {                                                                               \
  /* Sets table::ones for the row. */                                                          \
  void scan_row(const char *cells, int m);                                                     \
  /* Folds the row into the table as the plan in table:: says. */                              \
  void record(const char *cells, int m);                                                       \
  /* Folds in the rows laid out from p on, up to max_rows of them: see record_rows in */       \
  /* run_table.h. Sets *gap to the whitespace between them. */                                 \
  std::int64_t record_rows(const char *p, const char *end, int m, std::int64_t max_rows,       \
                           int *gap);                                                          \
  /* One diagonal of interval counts over [lo, hi) from the two above it (see run_table.h); */ \
  /* runs is null where no run was counted. Returns max(best, largest count). */               \
  std::int32_t sweep_span(std::int32_t *cur, const std::int32_t *up, const std::int32_t *up2,  \
                          const std::int32_t *runs, int lo, int hi, std::int32_t best);        \
  }

DECLARE_ROW_KERNELS(kernels_sse2)
DECLARE_ROW_KERNELS(kernels_avx2)
DECLARE_ROW_KERNELS(kernels_avx512)

#undef DECLARE_ROW_KERNELS
