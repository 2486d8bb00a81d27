// The reference counting functions on their own: the table's state after
// recording and after accumulating, and the scores of small grids.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reference_table.h"

namespace {

using reference::accumulate_runs;
using reference::best_area;
using reference::clear_table;
using reference::cou;
using reference::record_row;
using reference::t;

class ReferenceTable : public ::testing::Test {
 protected:
  void TearDown() override { clear_table(kMaxColumns); }

  static void record(const std::vector<std::string> &rows) {
    for (const std::string &row : rows) {
      std::memcpy(t, row.data(), row.size());
      t[row.size()] = '\0';
      record_row(static_cast<std::int32_t>(row.size()));
    }
  }

  static std::int64_t score(const std::vector<std::string> &rows) {
    const auto m = static_cast<std::int32_t>(rows.empty() ? 0 : rows[0].size());
    record(rows);
    accumulate_runs(m);
    return best_area(m);
  }
};

TEST_F(ReferenceTable, WorkedExampleStates) {
  record({"11", "01", "01"});
  EXPECT_EQ(cou[0][0], 1);
  EXPECT_EQ(cou[0][1], 1);
  EXPECT_EQ(cou[1][1], 2);
  accumulate_runs(2);
  EXPECT_EQ(cou[0][0], 1);
  EXPECT_EQ(cou[0][1], 1);
  EXPECT_EQ(cou[1][1], 3);
  EXPECT_EQ(best_area(2), 3);
}

TEST_F(ReferenceTable, SmallGrids) {
  struct Case {
    std::vector<std::string> rows;
    std::int64_t expected;
  };
  const Case cases[] = {
      {{"1"}, 1},
      {{"0"}, 0},
      {{"1", "0", "1", "1"}, 3},  // m = 1: the rows whose only cell is a one
      {{"11", "01", "01"}, 3},
      {{"110", "011"}, 2},
      {{"101", "111"}, 3},
      {{"000", "000"}, 0},
      {{"1111", "1111", "1111"}, 12},
      {{"10", "10"}, 2},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(score(c.rows), c.expected) << "first row " << c.rows[0];
    clear_table(kMaxColumns);
  }
}

TEST_F(ReferenceTable, RowEndingInZeroTouchesNoColumnM) {
  record({"10", "110"});
  // Only the runs' own cells change; the start index m left by the final
  // zero is never used.
  for (int l = 0; l < 8; ++l) {
    for (int r = 0; r < 8; ++r) {
      const int expected = (l == 0 && r == 0) ? 2 : (l == 0 && r == 1) ? 1 : 0;
      EXPECT_EQ(cou[l][r], expected) << "cou[" << l << "][" << r << "]";
    }
  }
}

TEST_F(ReferenceTable, ScoresBeyond32Bits) {
  // 600000 rows of 4000 ones: one interval count times the full width.
  for (int r = 0; r < 4000; ++r) cou[0][r] = 600000;
  accumulate_runs(4000);
  EXPECT_EQ(best_area(4000), 2400000000);
}

TEST_F(ReferenceTable, NonPositiveWidthDoesNothing) {
  accumulate_runs(0);
  EXPECT_EQ(best_area(0), 0);
  EXPECT_EQ(best_area(-7), 0);
}

}  // namespace
