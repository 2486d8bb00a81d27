// Shortcuts for tests: whole inputs through solve(), and test names.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "memory_source.h"

#include "kernel_sets.h"
#include "run_table.h"

// Every kernel set built here, as test parameters, named by kernel_name.
inline ::testing::internal::ParamGenerator<int> every_kernel_set() {
  return ::testing::Range(0, kernel_set_count());
}
std::string kernel_name(const ::testing::TestParamInfo<int> &info);

// Makes the next grids use kernel set `set`, or skips the test, saying which
// set this CPU lacks. In SetUp or a test body.
#define USE_KERNEL_SET_OR_SKIP(set) \
  if (limit_kernels(set) != (set))  \
  GTEST_SKIP() << "this CPU lacks the " << kernel_set_name(set) << " kernels"

// Tests run once on every kernel set; the widest is restored afterwards.
class OnEveryKernelSet : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { USE_KERNEL_SET_OR_SKIP(GetParam()); }
  void TearDown() override { limit_kernels(kernel_set_count() - 1); }
};

// The same for a table of cases, each run on every kernel set: the
// parameter is (case, set), from ::testing::Combine(cases, every_kernel_set()).
template <class Case>
class EveryCaseOnEveryKernelSet : public ::testing::TestWithParam<std::tuple<Case, int>> {
 protected:
  void SetUp() override { USE_KERNEL_SET_OR_SKIP(std::get<1>(this->GetParam())); }
  void TearDown() override { limit_kernels(kernel_set_count() - 1); }

 public:
  // Test names: the case's name, then the kernel set's.
  static std::string name(const ::testing::TestParamInfo<std::tuple<Case, int>> &info) {
    return std::string(std::get<0>(info.param).name) + "_" +
           kernel_set_name(std::get<1>(info.param));
  }
};

struct SolveResult {
  int status;
  std::int64_t answer;
  std::string message;  // the reader's message when status is not kStatusOk
  // For a grid solved, the most rows all ones on an interval of d + 1 cells,
  // at [d]: every width's count, which the answer alone may not show.
  std::vector<std::int32_t> widest;
};

// The table's largest count of each width, as in SolveResult::widest, for
// the grid of text that solve() has just solved, before the table is cleared.
std::vector<std::int32_t> widest_counts(const std::string &text);

// Runs the program's solve() on text and clears the table afterwards.
SolveResult solve_text(const std::string &text, std::size_t chunk = 0);

// The same with the reference table; m_to_clear bounds the columns the grid
// can have touched.
SolveResult reference_solve_text(const std::string &text, std::size_t chunk, int m_to_clear);
