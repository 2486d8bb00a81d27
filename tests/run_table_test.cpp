// The program's run-count table against the reference table, row by row, on
// widths around every word and chunk boundary of its layout.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "reference_table.h"
#include "run_table.h"
#include "solve_helpers.h"

namespace {

// Folds rows into both tables and returns {fast answer, reference answer}.
std::pair<std::int64_t, std::int64_t> both_answers(const std::vector<std::string> &rows, int m) {
  for (const std::string &row : rows) {
    std::memcpy(t, row.data(), static_cast<std::size_t>(m));
    record_row(t, m);
    std::memcpy(reference::t, row.data(), static_cast<std::size_t>(m));
    reference::record_row(m);
  }
  accumulate_runs(m);
  reference::accumulate_runs(m);
  const std::pair<std::int64_t, std::int64_t> answers{best_area(m), reference::best_area(m)};
  clear_table();
  reference::clear_table(m);
  return answers;
}

TEST(RunTable, CountsRunsByLengthAndStart) {
  force_direct_widths(0);  // the table for wide grids, at a width that shows its cells
  const char *rows[] = {"11", "01", "01"};
  for (const char *row : rows) {
    std::memcpy(t, row, 2);
    record_row(t, 2);
  }
  EXPECT_EQ(cou[run_cell(1, 0)], 1);  // the run [0, 1]
  EXPECT_EQ(cou[run_cell(0, 1)], 2);  // the runs [1, 1]
  EXPECT_EQ(cou[run_cell(0, 0)], 0);
  accumulate_runs(2);
  EXPECT_EQ(best_area(2), 3);
  const std::int64_t cell = run_cell(1, 0);
  clear_table();
  force_direct_widths(-1);
  EXPECT_EQ(cou[cell], 0);
}

// A row of the given kind: random cells, or long runs that cross words and
// chunks of the table.
std::string make_row(std::mt19937_64 &rng, int m, int kind) {
  std::string row(static_cast<std::size_t>(m), '1');
  switch (kind) {
    case 0: {  // independent cells of a random density
      std::bernoulli_distribution one(std::uniform_real_distribution<double>(0, 1)(rng));
      for (char &c : row) c = one(rng) ? '1' : '0';
      break;
    }
    case 1: {  // a few zeros, so runs are long
      const int zeros = std::uniform_int_distribution<int>(0, 4)(rng);
      for (int k = 0; k < zeros; ++k) row[rng() % row.size()] = '0';
      break;
    }
    case 2:  // all zeros
      row.assign(row.size(), '0');
      break;
    case 3:  // all ones
      break;
    default:  // alternating, starting with either cell
      for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = ((j + static_cast<std::size_t>(kind)) % 2) ? '1' : '0';
      break;
  }
  return row;
}

// Every way of counting, automatic or forced, with both kernel sets, on
// widths around the word, chunk and table-size boundaries of the layout.
class RunTableKernels : public OnEveryKernelSet {
 protected:
  void TearDown() override {
    OnEveryKernelSet::TearDown();
    force_direct_widths(-1);
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, RunTableKernels, every_kernel_set(), kernel_name);

TEST_P(RunTableKernels, MatchesTheReferenceAcrossBoundaries) {
  std::mt19937_64 rng(5004);
  const int widths[] = {1,   2,   3,   5,    63,   64,   65,   127,        128,
                        129, 500, 513, 1023, 1024, 1025, 2049, kMaxColumns};
  for (const int direct : {-1, 0, 1, 2, 3, 4}) {
    force_direct_widths(direct);
    for (const int m : widths) {
      const int rounds = m > 1000 ? 2 : 25;
      for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> rows;
        const int n = std::uniform_int_distribution<int>(1, 12)(rng);
        rows.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) rows.push_back(make_row(rng, m, static_cast<int>(rng() % 6)));
        const auto [fast, slow] = both_answers(rows, m);
        ASSERT_EQ(fast, slow) << "direct widths " << direct << ", m = " << m << ", round " << round
                              << ", first row " << rows[0];
      }
    }
  }
}

// More rows than the byte counters hold between flushes.
TEST_P(RunTableKernels, DirectCountsSurviveFlushes) {
  std::mt19937_64 rng(255);
  for (const int direct : {1, 4}) {
    force_direct_widths(direct);
    std::vector<std::string> rows;
    rows.reserve(700);
    for (int i = 0; i < 700; ++i) rows.push_back(make_row(rng, 70, i % 2 == 0 ? 3 : 0));
    const auto [fast, slow] = both_answers(rows, 70);
    EXPECT_EQ(fast, slow) << "direct widths " << direct;
  }
}

// Counts near 2^31 rows: the sweep adds two of them before it subtracts, and
// the score is past 32 bits.
TEST_P(RunTableKernels, CountsNearTheLimitOfRows) {
  force_direct_widths(0);
  std::memset(t, '1', 4);
  record_row(t, 4);
  ASSERT_EQ(cou[run_cell(3, 0)], 1);
  cou[run_cell(3, 0)] = 2147483647;  // as if that many rows were all ones
  accumulate_runs(4);
  EXPECT_EQ(best_area(4), std::int64_t{2147483647} * 4);
  clear_table();
}

// Enough long runs to fill the log several times over, so that it is emptied
// into the table and the sweep reads both.
TEST_P(RunTableKernels, LongRunsBeyondTheLogCapacity) {
  std::mt19937_64 rng(33);
  const int m = 1000;
  std::vector<std::string> rows;
  for (int i = 0; i < 80000; ++i) {
    std::string row(m, '1');
    const int offset = static_cast<int>(rng() % 34);
    for (int j = offset; j < m; j += 34) row[static_cast<std::size_t>(j)] = '0';
    if (i % 7 == 0) row[rng() % m] = '0';
    rows.push_back(row);
  }
  const auto [fast, slow] = both_answers(rows, m);
  EXPECT_EQ(fast, slow);
}

}  // namespace
