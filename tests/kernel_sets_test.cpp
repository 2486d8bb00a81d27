// The list of kernel sets and the one part of each set that stands apart
// from the grids: its whitespace test, against the scalar one.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "kernel_sets.h"
#include "row_kernels.h"
#include "solve_helpers.h"
#include "whitespace.h"

namespace {

TEST(KernelSets, NamesAreUniqueAndTheFirstRunsAnywhere) {
  std::set<std::string> names;
  for (int i = 0; i < kernel_set_count(); ++i) {
    EXPECT_TRUE(names.insert(kernel_set_name(i)).second) << kernel_set_name(i);
    EXPECT_EQ(find_kernel_set(kernel_set_name(i)), i);
    EXPECT_LE(best_kernel_set(i), i);
  }
  EXPECT_STREQ(kernel_set_name(0), "portable");
  EXPECT_TRUE(kernel_set(0).cpu_has());
  EXPECT_EQ(best_kernel_set(0), 0);
  EXPECT_EQ(find_kernel_set("no such set"), -1);
}

// The item separators, written out byte by byte.
TEST(KernelSets, ScalarWhitespaceIsTheSixBytes) {
  const std::string six = " \t\n\v\f\r";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(is_space(c), six.find(c) != std::string::npos) << "byte " << b;
  }
}

class WhitespaceBits : public OnEveryKernelSet {};

// Every byte value at every position of a word, among neighbours that are
// not whitespace and neighbours that are.
TEST_P(WhitespaceBits, MatchTheScalarTestForEveryByte) {
  const KernelSet &kernels = kernel_set(GetParam());
  for (const char filler : {'1', ' '}) {
    for (int b = 0; b < 256; ++b) {
      for (int at = 0; at < 64; ++at) {
        alignas(64) char word[64];
        std::memset(word, filler, sizeof word);
        word[at] = static_cast<char>(b);
        const std::uint64_t bits = kernels.space_bits_of(word);
        std::uint64_t expected = 0;
        for (int i = 0; i < 64; ++i) expected |= std::uint64_t{is_space(word[i])} << i;
        ASSERT_EQ(bits, expected) << "byte " << b << " at " << at << ", filler '" << filler << "'";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, WhitespaceBits, every_kernel_set(), kernel_name);

}  // namespace
