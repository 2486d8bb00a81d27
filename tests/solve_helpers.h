// Shortcuts for tests: whole inputs through solve(), and test names.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "memory_source.h"

// Test names for the kernel levels of limit_kernels.
std::string kernel_name(const ::testing::TestParamInfo<int> &info);

struct SolveResult {
  int status;
  std::int64_t answer;
  std::string message;  // the reader's message when status is not kStatusOk
};

// Runs the program's solve() on text and clears the table afterwards.
SolveResult solve_text(const std::string &text, std::size_t chunk = 0);

// The same with the reference table; m_to_clear bounds the columns the grid
// can have touched.
SolveResult reference_solve_text(const std::string &text, std::size_t chunk, int m_to_clear);
