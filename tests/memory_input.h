// Feeds the reader from memory, in chunks of a chosen size, so that tests and
// fuzzers can place block boundaries anywhere in a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

// Starts the reader on bytes [data, data + size), served at most chunk bytes
// per fill (0 = all at once). The bytes must outlive the reading.
void start_memory_input(const char *data, std::size_t size, std::size_t chunk = 0);

// Makes the memory source fail with errno EIO once fail_after bytes are served.
void fail_memory_input_after(std::size_t fail_after);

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
