// The program's computation against the brute-force oracle on many random
// grids of every shape and density, written with random whitespace, words
// longer than m, and any bytes as ones, read in random fill chunks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "oracle.h"
#include "run_table.h"
#include "solve_helpers.h"
#include "status.h"

namespace {

const char kSeparators[] = {' ', '\t', '\n', '\v', '\f', '\r'};

std::string random_separator(std::mt19937_64 &rng) {
  std::string sep;
  const int count = std::uniform_int_distribution<int>(1, 3)(rng);
  for (int i = 0; i < count; ++i) sep += kSeparators[rng() % sizeof kSeparators];
  return sep;
}

// A non-whitespace byte that is a one.
char random_one(std::mt19937_64 &rng) {
  static const char kOnes[] = {'1', '1', '1', '1', 'x', '\0', '\x7F', '\xFF', '2'};
  return kOnes[rng() % sizeof kOnes];
}

struct Grid {
  int n;
  int m;
  std::vector<std::string> rows;  // the cells only
  std::string text;               // the whole input file
};

Grid random_grid(std::mt19937_64 &rng) {
  Grid g;
  g.n = std::uniform_int_distribution<int>(0, 14)(rng);
  g.m = (rng() % 8 == 0) ? std::uniform_int_distribution<int>(1, 80)(rng)
                         : std::uniform_int_distribution<int>(1, 16)(rng);
  const double density = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
  std::bernoulli_distribution one(density);
  g.text = (rng() % 4 == 0 ? random_separator(rng) : "") + std::to_string(g.n) + " " +
           std::to_string(g.m) + "\n";
  for (int i = 0; i < g.n; ++i) {
    std::string cells;
    for (int j = 0; j < g.m; ++j) cells += one(rng) ? random_one(rng) : '0';
    g.rows.push_back(cells);
    std::string word = cells;
    if (rng() % 5 == 0) {
      const int extra = std::uniform_int_distribution<int>(1, 20)(rng);
      for (int k = 0; k < extra; ++k) word += (rng() % 2) ? '0' : random_one(rng);
    }
    g.text += word;
    g.text += (i + 1 < g.n || rng() % 2) ? random_separator(rng) : "";
  }
  return g;
}

class Differential : public OnEveryKernelSet {};

INSTANTIATE_TEST_SUITE_P(Kernels, Differential, every_kernel_set(), kernel_name);

TEST_P(Differential, RandomGridsMatchTheOracle) {
  std::mt19937_64 rng(20261220);
  for (int iteration = 0; iteration < 4000; ++iteration) {
    const Grid g = random_grid(rng);
    const std::size_t chunk =
        (rng() % 3 == 0) ? 0 : std::uniform_int_distribution<std::size_t>(1, 40)(rng);
    const std::int64_t expected = oracle_answer(g.rows, g.m);
    const SolveResult got = solve_text(g.text, chunk);
    const SolveResult reference = reference_solve_text(g.text, chunk, g.m);
    ASSERT_EQ(got.status, kStatusOk) << got.message << "\ninput:\n" << escaped(g.text);
    ASSERT_EQ(got.answer, expected)
        << "iteration " << iteration << ", fill chunk " << chunk << ", input:\n"
        << escaped(g.text);
    ASSERT_EQ(reference.answer, expected) << "reference, iteration " << iteration;
  }
}

// Wide grids in the usual layouts, so that rows are taken in bulk from the
// block with every counting plan: direct counts, the log, both ways of
// finding runs. The reference table is the oracle here; the brute force
// would be slow at these widths.
TEST_P(Differential, WideGridsMatchTheReference) {
  std::mt19937_64 rng(5005);
  for (const int m : {300, 505, 600, 1500, kMaxColumns}) {
    for (int round = 0; round < 6; ++round) {
      const int n = std::uniform_int_distribution<int>(1, 40)(rng);
      const double density = std::vector<double>{0.3, 0.5, 0.9, 0.97, 0.999, 1.0}[round];
      const char *line_end = round % 2 ? "\r\n" : "\n";
      std::bernoulli_distribution one(density);
      std::string text = std::to_string(n) + " " + std::to_string(m) + line_end;
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) text += one(rng) ? '1' : '0';
        text += line_end;
      }
      const SolveResult got = solve_text(text);
      const SolveResult reference = reference_solve_text(text, 0, m);
      ASSERT_EQ(got.status, kStatusOk) << got.message;
      ASSERT_EQ(got.answer, reference.answer)
          << "m = " << m << ", n = " << n << ", density " << density << ", line end "
          << (round % 2 ? "CRLF" : "LF");
      ASSERT_EQ(got.widest, reference.widest) << "m = " << m << ", n = " << n;
    }
  }
}

}  // namespace
