// The program against the reference table on grids as large as those on which
// its fast paths run: the byte counters of the narrowest widths and their
// flush every few hundred rows, rows taken in bulk from the reader's block,
// the long-run log filled and emptied into the table, and the batching of
// narrow rows. Each grid is built by a seeded generator of one shape kind and
// read through the memory source, with fills that are sometimes odd-sized so
// that bulk batches stop at block boundaries anywhere in a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "run_table.h"
#include "solve_helpers.h"
#include "status.h"
#include "table_state.h"

namespace {

// Each shape is built from this many seeds, 16 s.seed and the next ones; a
// log-filling grid, which costs as much as all the others, from one.
constexpr int kSeedsPerShape = 3;

// A wide table logs runs of this many cells or more instead of counting them.
constexpr int kLoggedRun = 33;

// What the rows after the first look like.
enum class Content {
  kVaryingDensity,   // each row independent cells, its density drawn anew
  kIdenticalBlocks,  // stretches of up to 600 copies of one random row
  kLateLongRuns,     // short runs for two thirds of the rows, then long runs
  kCutoffRuns,       // runs one cell shorter than logged, logged or one cell longer
  kLogFilling,       // copies of the first row, then more logged runs than the log holds
};

// The first row, which chooses how the grid is counted.
enum class First {
  kRandom,       // density 1/2: many runs of 1 to 4 cells, so direct counts
  kOnes,         // no zero: runs are found between zeros
  kZeros,        // no run at all
  kAlternating,  // 1010...: runs of one cell only
  kShortRuns,    // runs of 1, 2, 3 and 4 cells in turn
  kHalfZeros,    // zeros, then ones from m / 2 on: one long run beyond the first chunk
  kOneZero,      // ones but a zero at m / 3: runs between zeros, the longer one beyond
};

// How the rows are written.
enum class Layout {
  kLF,         // each row and a newline, then words past the n rows, which are no rows
  kCRLF,       // each row and \r\n
  kMixed,      // stretches of rows sharing a separator of one to three whitespace
               // bytes; some ones written as other bytes
  kLongWords,  // newlines, and some words go on past their m cells
};

struct Shape {
  const char *name;
  Content content;
  First first;
  int n;
  int m;
  double low, high;  // the range of the rows' densities
  Layout layout;
  std::size_t chunk;  // of the memory source's fills; 0 = as much as asked
  std::uint64_t seed;
};

// clang-format off
const Shape kShapes[] = {
    // Widths around the word, byte-counter, log and batching thresholds.
    {"one column",                 Content::kVaryingDensity, First::kRandom,      20000, 1,    0.3, 1.0, Layout::kLF,        0,     101},
    {"two columns",                Content::kVaryingDensity, First::kRandom,      20000, 2,    0.2, 1.0, Layout::kMixed,     4093,  102},
    {"eight columns",              Content::kVaryingDensity, First::kOnes,        12000, 8,    0.6, 1.0, Layout::kLF,        0,     103},
    {"63 columns",                 Content::kVaryingDensity, First::kRandom,      6000,  63,   0.5, 1.0, Layout::kLF,        65537, 104},
    {"64 columns",                 Content::kVaryingDensity, First::kOnes,        6000,  64,   0.7, 1.0, Layout::kCRLF,      0,     105},
    {"65 columns",                 Content::kVaryingDensity, First::kRandom,      6000,  65,   0.4, 1.0, Layout::kLongWords, 4093,  106},
    {"255 columns",                Content::kVaryingDensity, First::kShortRuns,   3000,  255,  0.3, 0.9, Layout::kCRLF,      0,     107},
    {"256 columns",                Content::kVaryingDensity, First::kRandom,      3000,  256,  0.2, 0.8, Layout::kLF,        0,     108},
    {"257 columns",                Content::kVaryingDensity, First::kShortRuns,   3000,  257,  0.3, 0.9, Layout::kCRLF,      65537, 109},
    {"496 columns",                Content::kVaryingDensity, First::kOnes,        2000,  496,  0.9, 1.0, Layout::kLF,        0,     110},
    {"497 columns",                Content::kVaryingDensity, First::kOnes,        2000,  497,  0.9, 1.0, Layout::kLF,        4093,  111},
    {"511 columns",                Content::kVaryingDensity, First::kOnes,        2000,  511,  0.95, 1.0, Layout::kCRLF,     0,     112},
    {"512 columns",                Content::kVaryingDensity, First::kOnes,        2000,  512,  0.95, 1.0, Layout::kLF,       0,     113},
    {"513 columns",                Content::kVaryingDensity, First::kRandom,      2000,  513,  0.3, 1.0, Layout::kMixed,     0,     114},
    {"5004 columns",               Content::kVaryingDensity, First::kRandom,      600,   5004, 0.5, 1.0, Layout::kLF,        0,     115},
    // Narrow rows whose separators change every few rows: each new layout
    // taken up where the last broke, with runs from marks or windows.
    {"33 columns, mixed",          Content::kVaryingDensity, First::kOnes,        8000,  33,   0.8, 1.0, Layout::kMixed,     0,     116},
    {"100 columns, mixed",         Content::kVaryingDensity, First::kRandom,      5000,  100,  0.4, 1.0, Layout::kMixed,     65537, 117},
    // Many identical rows: counts pass every multiple of the flush period.
    {"blocks of 8",                Content::kIdenticalBlocks, First::kOnes,       20000, 8,    0.5, 1.0, Layout::kCRLF,      0,     209},
    {"blocks of 64",               Content::kIdenticalBlocks, First::kOnes,       20000, 64,   0.5, 1.0, Layout::kLF,        65537, 201},
    {"blocks of 256",              Content::kIdenticalBlocks, First::kRandom,     4000,  256,  0.3, 0.9, Layout::kLF,        0,     202},
    {"blocks of 300",              Content::kIdenticalBlocks, First::kShortRuns,  3000,  300,  0.5, 1.0, Layout::kCRLF,      4093,  203},
    {"blocks of 505",              Content::kIdenticalBlocks, First::kOnes,       3000,  505,  0.9, 1.0, Layout::kLF,        0,     204},
    {"blocks of 5004",             Content::kIdenticalBlocks, First::kRandom,     800,   5004, 0.4, 1.0, Layout::kLongWords, 0,     205},
    // Runs around the length from which a wide table logs them.
    {"runs near the cutoff, 497",  Content::kVaryingDensity, First::kOnes,        3000,  497,  0.96, 0.99, Layout::kLF,      0,     121},
    {"runs near the cutoff, 600",  Content::kVaryingDensity, First::kRandom,      2000,  600,  0.96, 0.98, Layout::kLF,      65537, 122},
    {"runs near the cutoff, 2100", Content::kVaryingDensity, First::kOneZero,     1000,  2100, 0.96, 0.98, Layout::kCRLF,    0,     123},
    {"cutoff runs, 496",           Content::kCutoffRuns,     First::kOnes,        2000,  496,  0.0, 0.0, Layout::kLF,        0,     124},
    {"cutoff runs, 497",           Content::kCutoffRuns,     First::kOnes,        2000,  497,  0.0, 0.0, Layout::kLF,        0,     125},
    {"cutoff runs, 600",           Content::kCutoffRuns,     First::kRandom,      2000,  600,  0.0, 0.0, Layout::kCRLF,      0,     126},
    {"cutoff runs, 1024",          Content::kCutoffRuns,     First::kOneZero,     1000,  1024, 0.0, 0.0, Layout::kLF,        4093,  127},
    {"cutoff runs, 5004",          Content::kCutoffRuns,     First::kHalfZeros,   300,   5004, 0.0, 0.0, Layout::kLF,        0,     128},
    {"blocks near the cutoff, 505",Content::kIdenticalBlocks, First::kOnes,       3000,  505,  0.95, 1.0, Layout::kLF,       0,     206},
    {"blocks near the cutoff, 511",Content::kIdenticalBlocks, First::kOnes,       3000,  511,  0.95, 1.0, Layout::kCRLF,     4093,  207},
    {"blocks near the cutoff, 1500",Content::kIdenticalBlocks, First::kOneZero,   2000,  1500, 0.95, 1.0, Layout::kLF,       0,     208},
    // A first row unlike the rest, so the plan it chooses fits them badly.
    {"alternating, then zeros",    Content::kVaryingDensity, First::kAlternating, 300,   256,  0.0, 0.0, Layout::kLF,        0,     301},
    {"alternating, then sparse",   Content::kVaryingDensity, First::kAlternating, 1000,  257,  0.0, 0.1, Layout::kLF,        0,     302},
    {"alternating, 506 CRLF",      Content::kVaryingDensity, First::kAlternating, 700,   506,  0.3, 0.7, Layout::kCRLF,      0,     303},
    {"zeros, then dense",          Content::kVaryingDensity, First::kZeros,       1500,  300,  0.5, 1.0, Layout::kLF,        4093,  304},
    {"ones, then sparse",          Content::kVaryingDensity, First::kOnes,        1000,  1024, 0.3, 0.9, Layout::kLF,        0,     305},
    {"short runs, 5004",           Content::kVaryingDensity, First::kShortRuns,   500,   5004, 0.0, 0.6, Layout::kMixed,     0,     306},
    // Long runs only after the plan is made.
    {"late long runs, 300",        Content::kLateLongRuns,   First::kAlternating, 2000,  300,  0.3, 0.7, Layout::kLF,        0,     401},
    {"late long runs, 600",        Content::kLateLongRuns,   First::kRandom,      3000,  600,  0.4, 0.6, Layout::kLF,        0,     402},
    {"late long runs, 1100",       Content::kLateLongRuns,   First::kShortRuns,   2000,  1100, 0.3, 0.7, Layout::kCRLF,      65537, 403},
    {"late long runs, 5004",       Content::kLateLongRuns,   First::kRandom,      500,   5004, 0.3, 0.7, Layout::kLF,        0,     404},
    // The log emptied into the table, the best runs among those emptied.
    {"log filled, runs by ends",   Content::kLogFilling,     First::kHalfZeros,   20000, 2100, 0.0, 0.0, Layout::kLF,        0,     501},
    {"log filled, between zeros",  Content::kLogFilling,     First::kOneZero,     28000, 1500, 0.0, 0.0, Layout::kCRLF,      65537, 504},
    {"log filled, rows gathered",  Content::kLogFilling,     First::kOneZero,     8100,  5004, 0.0, 0.0, Layout::kCRLF,      4093,  502},
    {"log filled, narrow batched", Content::kLogFilling,     First::kOnes,        84000, 505,  0.0, 0.0, Layout::kLF,        0,     503},
    {"log filled, direct widths",  Content::kLogFilling,     First::kRandom,      9000,  5004, 0.0, 0.0, Layout::kLF,        0,     505},
};
// clang-format on

const char *content_name(Content c) {
  switch (c) {
    case Content::kVaryingDensity:
      return "varying density";
    case Content::kIdenticalBlocks:
      return "identical blocks";
    case Content::kLateLongRuns:
      return "late long runs";
    case Content::kCutoffRuns:
      return "runs at the log cutoff";
    default:
      return "log filling";
  }
}

// Writes m cells of the given density at row, four cells per draw.
void random_cells(std::mt19937_64 &rng, double density, int m, char *row) {
  const auto threshold = static_cast<std::uint32_t>(density * 65536.0);
  for (int j = 0; j < m; j += 4) {
    std::uint64_t bits = rng();
    for (int k = j; k < std::min(m, j + 4); ++k, bits >>= 16) {
      row[k] = (bits & 0xFFFF) < threshold ? '1' : '0';
    }
  }
}

void first_row(First first, std::mt19937_64 &rng, int m, char *row) {
  std::fill(row, row + m, '1');
  switch (first) {
    case First::kRandom:
      random_cells(rng, 0.5, m, row);
      break;
    case First::kOnes:
      break;
    case First::kZeros:
      std::fill(row, row + m, '0');
      break;
    case First::kAlternating:
      for (int j = 1; j < m; j += 2) row[j] = '0';
      break;
    case First::kShortRuns:  // 1 0 11 0 111 0 1111 0, repeated
      for (int j = 0, run = 1; j < m; j += run + 1, run = run % 4 + 1) {
        if (j + run < m) row[j + run] = '0';
      }
      break;
    case First::kHalfZeros:
      std::fill(row, row + m / 2, '0');
      break;
    case First::kOneZero:
      row[m / 3] = '0';
      break;
  }
}

// A row of runs of kLoggedRun cells between zeros, at a random phase, so
// that no interval is covered by every such row.
void logged_runs_row(std::mt19937_64 &rng, int m, char *row) {
  std::fill(row, row + m, '1');
  for (int j = static_cast<int>(rng() % (kLoggedRun + 1)); j < m; j += kLoggedRun + 1) {
    row[j] = '0';
  }
}

// Runs of kLoggedRun - 1 to kLoggedRun + 1 cells between single zeros.
void cutoff_runs_row(std::mt19937_64 &rng, int m, char *row) {
  std::fill(row, row + m, '1');
  for (int j = -static_cast<int>(rng() % (kLoggedRun + 2)); j < m;) {
    j += kLoggedRun - 1 + static_cast<int>(rng() % 3);
    if (j >= 0 && j < m) row[j] = '0';
    ++j;
  }
}

// One long run somewhere, or all ones but for a few zeros.
void long_run_row(std::mt19937_64 &rng, int m, char *row) {
  if (rng() % 4 == 0) {
    random_cells(rng, 0.999, m, row);
    return;
  }
  std::fill(row, row + m, '0');
  const int length = std::uniform_int_distribution<int>(std::max(1, m / 4), m)(rng);
  const int start = std::uniform_int_distribution<int>(0, m - length)(rng);
  std::fill(row + start, row + start + length, '1');
}

// The grid's cells, row after row.
std::string grid_cells(const Shape &s, std::mt19937_64 &rng) {
  const int n = s.n;
  const auto m = static_cast<std::size_t>(s.m);
  std::string cells(static_cast<std::size_t>(n) * m, '0');
  std::uniform_real_distribution<double> density(s.low, s.high);
  if (n == 0) return cells;
  first_row(s.first, rng, s.m, &cells[0]);
  int block_left = 0;  // copies of the previous row still to write
  for (int i = 1; i < n; ++i) {
    char *row = &cells[static_cast<std::size_t>(i) * m];
    switch (s.content) {
      case Content::kVaryingDensity:
        random_cells(rng, density(rng), s.m, row);
        break;
      case Content::kIdenticalBlocks:
        if (block_left > 0) {
          std::copy(row - m, row, row);
          --block_left;
        } else {
          random_cells(rng, density(rng), s.m, row);
          block_left = std::uniform_int_distribution<int>(0, 599)(rng);
        }
        break;
      case Content::kLateLongRuns:
        if (3 * i < 2 * n) {
          random_cells(rng, density(rng), s.m, row);
        } else {
          long_run_row(rng, s.m, row);
        }
        break;
      case Content::kCutoffRuns:
        cutoff_runs_row(rng, s.m, row);
        break;
      case Content::kLogFilling:
        if (10 * i < n) {
          std::copy(cells.begin(), cells.begin() + s.m, row);
        } else {
          logged_runs_row(rng, s.m, row);
        }
        break;
    }
  }
  return cells;
}

// The runs of at least kLoggedRun cells in the grid.
std::int64_t long_runs(const std::string &cells, int m) {
  std::int64_t count = 0;
  for (std::size_t row = 0; row < cells.size(); row += static_cast<std::size_t>(m)) {
    int run = 0;
    for (int j = 0; j <= m; ++j) {
      if (j < m && cells[row + static_cast<std::size_t>(j)] != '0') {
        ++run;
      } else {
        count += run >= kLoggedRun ? 1 : 0;
        run = 0;
      }
    }
  }
  return count;
}

std::string separator(std::mt19937_64 &rng) {
  static const char kSpaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};
  std::string sep;
  const int count = std::uniform_int_distribution<int>(1, 3)(rng);
  for (int i = 0; i < count; ++i) sep += kSpaces[rng() % sizeof kSpaces];
  return sep;
}

// The whole input: header, then the rows in the shape's layout.
std::string grid_text(const Shape &s, const std::string &cells, std::mt19937_64 &rng) {
  const int n = s.n;
  const char *line_end = s.layout == Layout::kCRLF ? "\r\n" : "\n";
  std::string text = std::to_string(n) + " " + std::to_string(s.m) + line_end;
  text.reserve(cells.size() + cells.size() / 4 + 64);
  std::string sep = line_end;
  int stretch = 0;  // rows left before a mixed layout changes its separator
  for (int i = 0; i < n; ++i) {
    const std::size_t start = static_cast<std::size_t>(i) * static_cast<std::size_t>(s.m);
    text.append(cells, start, static_cast<std::size_t>(s.m));
    if (s.layout == Layout::kMixed && rng() % 16 == 0) {
      // Any byte other than '0' is a one.
      static const char kOnes[] = {'x', '\x7F', '\xFF', '2'};
      for (std::size_t j = text.size() - static_cast<std::size_t>(s.m); j < text.size(); ++j) {
        if (text[j] == '1') text[j] = kOnes[rng() % sizeof kOnes];
      }
    }
    if (s.layout == Layout::kLongWords && rng() % 8 == 0) {
      const int extra = std::uniform_int_distribution<int>(1, s.m + 20)(rng);
      for (int k = 0; k < extra; ++k) text += rng() % 2 ? '1' : '0';
    }
    if (s.layout == Layout::kMixed && stretch-- == 0) {
      sep = separator(rng);
      stretch = std::uniform_int_distribution<int>(0, 300)(rng);
    }
    if (i + 1 < n || rng() % 2 == 0) text += sep;
  }
  if (s.layout == Layout::kLF) {
    text += '\n';  // the last row's newline may have been left out
    for (int i = 0; i < 3; ++i) text += std::string(static_cast<std::size_t>(s.m), '1') + '\n';
  }
  return text;
}

class ScaleDifferential : public OnEveryKernelSet {};

INSTANTIATE_TEST_SUITE_P(Kernels, ScaleDifferential, every_kernel_set(), kernel_name);

TEST_P(ScaleDifferential, LargeGridsMatchTheReference) {
  for (const Shape &s : kShapes) {
    const int seeds = s.content == Content::kLogFilling ? 1 : kSeedsPerShape;
    for (std::uint64_t seed = 16 * s.seed; seed < 16 * s.seed + seeds; ++seed) {
      std::mt19937_64 rng(seed);
      const std::string cells = grid_cells(s, rng);
      if (s.content == Content::kLogFilling) {
        ASSERT_GT(long_runs(cells, s.m), table::kLogCapacity)
            << s.name << ": the log is not filled";
      }
      const std::string text = grid_text(s, cells, rng);
      const SolveResult reference = reference_solve_text(text, s.chunk, s.m);
      const SolveResult got = solve_text(text, s.chunk);
      const std::string what = std::string("shape '") + s.name + "' (" + content_name(s.content) +
                               ", " + std::to_string(s.n) + " x " + std::to_string(s.m) +
                               "), seed " + std::to_string(seed) + ", fill chunk " +
                               std::to_string(s.chunk);
      ASSERT_EQ(reference.status, kStatusOk) << what << ": " << reference.message;
      EXPECT_EQ(got.status, kStatusOk) << what << ": " << got.message;
      EXPECT_EQ(got.answer, reference.answer) << what << ": the program answers " << got.answer
                                              << ", the reference table " << reference.answer;
      EXPECT_EQ(got.widest, reference.widest) << what << ": the count of some width";
    }
  }
}

}  // namespace
