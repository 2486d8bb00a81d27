// How many positions of a word's set bits the kernels that take them a bit
// at a time write without a branch: fewer waste no work on words with few
// bits, more spare a mispredicted branch on words with many.
#pragma once

// For words of `cells` cells, when a sampled row of m cells holds per_row of
// the bits: 2, 4, 8 or, where most allows, 16. A word's bits (a random
// row's zeros) are nearly Poisson; their mean and half again, and one,
// leaves a few words in a hundred to the branch.
constexpr int unrolled_positions(int per_row, int m, int cells, int most = 8) {
  const int likely = (3 * per_row * cells + 2 * m - 1) / (2 * m) + 1;
  return likely <= 2 ? 2 : likely <= 4 ? 4 : likely <= 8 || most < 16 ? 8 : 16;
}
