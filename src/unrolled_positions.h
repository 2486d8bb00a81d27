// How many positions of a word's set bits the kernels that take them a bit
// at a time write without a branch: fewer waste no work on words with few
// bits, more spare a mispredicted branch on words with many.
#pragma once

// Where 16 is worth it, for the likely bits of a word (see below). A batch
// of narrow rows takes 16 from 9 likely bits, a wide row from 10: its 16
// are the table's (see flatten in row_kernels.cpp) with AVX2 and SSE2. At
// 13 (density 0.8 and 1000 columns, about 8 marks a word) they took 0.93
// to 0.95 of the time of 8. From 10, which a random row of density 0.9
// has (about 6 zeros a word), they took 0.92 to 0.97 of it with AVX2 and
// SSE2 on a Zen 3 EPYC at 500 to 5004 columns, and 0.96 and 1.0 at 0.91
// (1000 and 5004 columns), where an earlier measurement, on another
// machine and before the table's positions took a pointer, had found 1.05
// to 1.09; at 9 likely bits (density 0.92) 1.0 to 1.02, so 9 keeps 8
// (bench/interleave 11). The ends of the runs longer than four direct
// widths, 10 to 12 likely at density 0.7 to 0.72, took 0.93 to 0.95 of the
// time with AVX2 and 0.97 to 0.99 with SSE2 at 1000 and 5004 columns
// (interleave 15). NEON and the portable set, whose 16 are taken a bit at
// a time, take the same rule, unmeasured.
constexpr int kBatchSixteenAbove = 8;
constexpr int kRowSixteenAbove = 9;
constexpr int kNeverSixteen = 64;

// For words of `cells` cells, when a sampled row of m cells holds per_row of
// the bits: 2, 4, 8 or, above sixteen_above likely bits, 16. A word's bits
// (a random row's zeros) are nearly Poisson; their mean and half again, and
// one, leaves a few words in a hundred to the branch.
constexpr int unrolled_positions(int per_row, int m, int cells, int sixteen_above = kNeverSixteen) {
  const int likely = (3 * per_row * cells + 2 * m - 1) / (2 * m) + 1;
  return likely <= 2 ? 2 : likely <= 4 ? 4 : likely <= sixteen_above ? 8 : 16;
}
