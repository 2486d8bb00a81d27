// How many positions of a word's set bits the kernels that take them a bit
// at a time write without a branch: fewer waste no work on words with few
// bits, more spare a mispredicted branch on words with many.
#pragma once

// Where 16 is worth it, for the likely bits of a word (see below). A batch
// of narrow rows takes 16 from 9 likely bits. A wide row takes 16 only from
// 13: its 16 are the table's (see flatten in row_kernels.cpp) with AVX2 and
// SSE2, which took 0.93 to 0.95 of the time where 8 would be tried at
// density 0.8 and 1000 columns (about 8 marks a word) but 1.05 to 1.09 at
// density 0.9 (about 6 zeros a word).
constexpr int kBatchSixteenAbove = 8;
constexpr int kRowSixteenAbove = 12;
constexpr int kNeverSixteen = 64;

// For words of `cells` cells, when a sampled row of m cells holds per_row of
// the bits: 2, 4, 8 or, above sixteen_above likely bits, 16. A word's bits
// (a random row's zeros) are nearly Poisson; their mean and half again, and
// one, leaves a few words in a hundred to the branch.
constexpr int unrolled_positions(int per_row, int m, int cells, int sixteen_above = kNeverSixteen) {
  const int likely = (3 * per_row * cells + 2 * m - 1) / (2 * m) + 1;
  return likely <= 2 ? 2 : likely <= 4 ? 4 : likely <= sixteen_above ? 8 : 16;
}
