// The longest diagonals counted from their runs, against a count of every
// interval by hand, and the choice of where the sweep takes over.
#include "long_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "run_table.h"

namespace {

struct Run {
  int start;
  int diagonal;  // the run is [start, start + diagonal]
};

struct RunsCase {
  const char *name;
  int m;
  int from;
  std::vector<Run> runs;  // each on a diagonal above from
};

// The rows all ones on [l, l + d]: the runs that hold it.
std::int32_t holding(const std::vector<Run> &runs, int l, int d) {
  std::int32_t count = 0;
  for (const Run &r : runs) count += r.start <= l && l + d <= r.start + r.diagonal;
  return count;
}

// count_above on c's runs, checked interval by interval.
void check(const RunsCase &c) {
  int top = c.from;
  for (const Run &r : c.runs) top = std::max(top, r.diagonal);
  ASSERT_GT(top, c.from) << c.name;
  // The runs by diagonal, as the table's sorted log holds them.
  std::vector<std::uint16_t> starts;
  std::vector<int> first(static_cast<std::size_t>(c.m) + 1, 0);
  for (int d = 0; d < c.m; ++d) {
    first[static_cast<std::size_t>(d)] = static_cast<int>(starts.size());
    for (const Run &r : c.runs) {
      if (r.diagonal == d) starts.push_back(static_cast<std::uint16_t>(r.start));
    }
  }
  first[static_cast<std::size_t>(c.m)] = static_cast<int>(starts.size());

  std::vector<std::int32_t> widest(static_cast<std::size_t>(c.m), -1);
  // One spare entry on each side: count_above writes neither.
  std::vector<std::int32_t> next0(static_cast<std::size_t>(c.m) + 2, -7);
  std::vector<std::int32_t> next1(static_cast<std::size_t>(c.m) + 2, -7);
  std::int32_t *const next[2] = {next0.data() + 1, next1.data() + 1};
  long_runs::count_above(starts.data(), first.data(), c.m, c.from, top, widest.data(), next);

  for (int d = c.from + 1; d <= top; ++d) {
    std::int32_t most = 0;
    for (int l = 0; l + d < c.m; ++l) most = std::max(most, holding(c.runs, l, d));
    EXPECT_EQ(widest[static_cast<std::size_t>(d)], most) << c.name << ", diagonal " << d;
  }
  for (int k = 0; k < 2; ++k) {
    const int d = c.from + 1 + k;
    const std::vector<std::int32_t> &spared = k == 0 ? next0 : next1;
    EXPECT_EQ(spared.front(), -7) << c.name;
    EXPECT_EQ(spared.back(), -7) << c.name;
    for (int l = 0; l < c.m; ++l) {
      const std::int32_t expected = l + d < c.m ? holding(c.runs, l, d) : 0;
      ASSERT_EQ(next[k][l], expected) << c.name << ", diagonal " << d << ", l = " << l;
    }
  }
}

class CountAbove : public ::testing::TestWithParam<RunsCase> {};

TEST_P(CountAbove, MatchesEveryInterval) {
  check(GetParam());
}

const RunsCase kCases[] = {
    // An all-ones first row above short runs.
    {"one_row_of_ones", 300, 31, {{0, 299}}},
    {"widest_table", kMaxColumns, 31, {{0, kMaxColumns - 1}, {100, 40}}},
    // Intervals that close exactly where the next opens, or one cell after.
    {"touching_runs", 60, 3, {{0, 9}, {10, 9}, {9, 9}, {19, 9}}},
    {"nested_at_one_start", 50, 4, {{5, 40}, {5, 20}, {5, 5}, {5, 40}}},
    {"nested_at_one_end", 50, 4, {{0, 45}, {20, 25}, {40, 5}}},
    {"ending_at_the_last_column", 40, 10, {{0, 39}, {19, 20}, {28, 11}}},
    // The sweep starts from nothing: every diagonal from 0 on.
    {"from_nothing", 12, -1, {{0, 0}, {3, 2}, {0, 11}, {11, 0}}},
    // Only the top diagonal holds runs; the two below it are counted anyway.
    {"only_the_top", 30, 20, {{2, 23}, {5, 23}}},
    // Diagonals from + 1 and from + 2 reach past the last column.
    {"next_diagonals_past_the_end", 10, 8, {{0, 9}}},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, CountAbove, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RunsCase> &param) {
                           return std::string(param.param.name);
                         });

TEST(CountAbove, RandomRunsMatchEveryInterval) {
  std::mt19937_64 rng(20261220);
  for (int iteration = 0; iteration < 300; ++iteration) {
    RunsCase c{"random", std::uniform_int_distribution<int>(2, 120)(rng), 0, {}};
    c.from = std::uniform_int_distribution<int>(-1, c.m - 2)(rng);
    const int runs = std::uniform_int_distribution<int>(1, 30)(rng);
    for (int i = 0; i < runs; ++i) {
      const int d = std::uniform_int_distribution<int>(c.from + 1, c.m - 1)(rng);
      c.runs.push_back({std::uniform_int_distribution<int>(0, c.m - 1 - d)(rng), d});
    }
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    check(c);
    if (HasFailure()) return;
  }
}

// Where the sweep takes over: below a lone run of every cell, whose
// diagonals the sweep would take m^2 / 2 steps for; at the top when runs
// crowd every diagonal; never below the lowest diagonal it must sweep.
TEST(SweepFrom, SparesTheSweepOnlyFewRuns) {
  constexpr int m = 5004;
  // first[d] ... first[d + 1] are the runs on diagonal d.
  std::vector<int> first(m + 1, 0);
  first[m] = 1;  // one run, of every cell
  EXPECT_EQ(long_runs::sweep_from(first.data(), m, 31, m - 1), 31);
  EXPECT_EQ(long_runs::sweep_from(first.data(), m, 700, m - 1), 700);
  for (int d = 0; d <= m; ++d) first[static_cast<std::size_t>(d)] = 1000 * d;
  EXPECT_EQ(long_runs::sweep_from(first.data(), m, 31, m - 1), m - 1);
  // Short grids: the setup costs more than the sweep it spares.
  const std::vector<int> few = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(long_runs::sweep_from(few.data(), 8, 3, 7), 7);
}

}  // namespace
