// The table's inner loops. row_kernels.cpp is compiled once for each kernel
// set of kernel_sets.def, into namespace kernels_<name>; run_table.cpp picks
// one set at run time.
#pragma once

#include <cstdint>

#include "kernel_sets.h"

#define KERNEL_SET_X(name, check)                                                                \
  namespace kernels_##name {                                                                     \
    /* Sets table::ones for the row. */                                                          \
    void scan_row(const char *cells, int m);                                                     \
    /* Folds the row into the table as the plan in table:: says. */                              \
    void record(const char *cells, int m);                                                       \
    /* Folds in the rows laid out from p on, up to max_rows of them: see record_rows in */       \
    /* run_table.h. Sets *step to the bytes from one row's start to the next one's. */           \
    std::int64_t record_rows(const char *p, const char *end, int m, std::int64_t max_rows,       \
                             int *step);                                                         \
    /* One diagonal of interval counts over [lo, hi) from the two above it (see run_table.h); */ \
    /* runs is null where no run was counted. Returns max(best, largest count). */               \
    std::int32_t sweep_span(std::int32_t *cur, const std::int32_t *up, const std::int32_t *up2,  \
                            const std::int32_t *runs, int lo, int hi, std::int32_t best);        \
    /* Bit i is set when p[i] is one of the whitespace bytes, for i < 64. */                     \
    std::uint64_t space_bits_of(const char *p);                                                  \
    /* record_rows for the narrow table (narrow_state.h): rows at a fixed stride. */             \
    std::int64_t record_strided(const char *p, const char *end, int m, std::int64_t max_rows,    \
                                const char **after);                                             \
    /* The same for rows of at most 64 cells whatever separates them, from p at a word or */     \
    /* at whitespace: as patterns up to 16 cells, then in chunks (see narrow_state.h). */        \
    std::int64_t record_words(const char *p, const char *end, int m, std::int64_t max_rows,      \
                              const char **after);                                               \
    /* Whether positions of set bits are taken from a vector at a time, at a cost that */        \
    /* hardly grows with their number, not one bit at a time. */                                 \
    extern const bool vector_positions;                                                          \
    /* How many runs' counter indexes a vector takes where it logs their long runs with one */   \
    /* shuffle; 0 where the long runs go one by one. */                                          \
    extern const int shuffled_log_lanes;                                                         \
    /* Grids of narrow::kAllNarrowBelow columns or more, but fewer than this, go to the */       \
    /* narrow table where their runs are counted with windows. */                                \
    extern const int windows_narrow_below;                                                       \
    /* The same for grids whose sampled rows' strides break (separators that change). */         \
    extern const int breaking_windows_narrow_below;                                              \
    /* Rows of 17 to 64 cells at one stride whose runs are counted with windows go in chunks */  \
    /* from this many runs longer than the windows a chunk in the sampled rows, in tenths. */    \
    extern const int chunks_long_tenths;                                                         \
    /* Wide rows found by zeros take no direct widths where twice their runs longer than the */  \
    /* widths, times this in tenths, are as many as their zeros (see run_table.cpp). */          \
    extern const int zeros_over_direct_tenths;                                                   \
    /* Whether record_words can find rows from their cells packed by a bit extract, which */     \
    /* the plan asks for where the CPU runs it fast (narrow::compress_words). */                 \
    extern const bool compresses_words;                                                          \
    /* Whether the wide table's direct widths are counted in table::window_planes, rather */     \
    /* than in table::zero_windows. */                                                           \
    extern const bool slices_windows;                                                            \
  }
#include "kernel_sets.def"
#undef KERNEL_SET_X

// One kernel set: its name, whether the CPU has it, and its entry points.
struct KernelSet {
  const char *name;
  bool (*cpu_has)();
  void (*scan_row)(const char *cells, int m);
  void (*record)(const char *cells, int m);
  std::int64_t (*record_rows)(const char *p, const char *end, int m, std::int64_t max_rows,
                              int *step);
  std::int32_t (*sweep_span)(std::int32_t *cur, const std::int32_t *up, const std::int32_t *up2,
                             const std::int32_t *runs, int lo, int hi, std::int32_t best);
  std::uint64_t (*space_bits_of)(const char *p);
  std::int64_t (*record_strided)(const char *p, const char *end, int m, std::int64_t max_rows,
                                 const char **after);
  std::int64_t (*record_words)(const char *p, const char *end, int m, std::int64_t max_rows,
                               const char **after);
  const bool *vector_positions;
  const int *shuffled_log_lanes;
  const int *windows_narrow_below;
  const int *breaking_windows_narrow_below;
  const int *chunks_long_tenths;
  const int *zeros_over_direct_tenths;
  const bool *compresses_words;
  const bool *slices_windows;
};

// Set number i of kernel_set_count(), as kernel_sets.def lists them.
const KernelSet &kernel_set(int set);

// The widest set, numbered at most limit, that the CPU has; the portable set,
// number 0, runs anywhere.
int best_kernel_set(int limit);

// Whether this CPU runs a 64-bit bit extract (BMI2's PEXT) and deposit in a
// few cycles: false where they are microcoded, at a cost that grows with
// the bits they move (AMD before Zen 3), and on CPUs without them.
bool bit_extract_is_fast();
