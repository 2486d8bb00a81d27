#include "long_runs.h"

#include <algorithm>

#include "run_table.h"
#include "table_state.h"

namespace long_runs {

namespace {

struct Run {
  std::uint16_t start;
  std::uint16_t diagonal;
};

// The runs above the sweep, ordered by start and by end (start + diagonal):
// the order in which their intervals on a diagonal open and close, the same
// on every diagonal. Only runs the log held are here.
Run by_start[table::kLogCapacity];
Run by_end[table::kLogCapacity];
int cursor[kMaxColumns + 1];

// Orders the runs on diagonals from + 1 ... top into out by key(run), a
// column below m: a counting sort.
template <typename Key>
void order_runs(const std::uint16_t *starts, const int *first, int m, int from, int top, Key key,
                Run *out) {
  std::fill(cursor, cursor + m + 1, 0);
  for (int d = from + 1; d <= top; ++d) {
    for (int i = first[d]; i < first[d + 1]; ++i) {
      ++cursor[key(Run{starts[i], static_cast<std::uint16_t>(d)}) + 1];
    }
  }
  for (int c = 1; c <= m; ++c) cursor[c] += cursor[c - 1];
  for (int d = from + 1; d <= top; ++d) {
    for (int i = first[d]; i < first[d + 1]; ++i) {
      const Run run{starts[i], static_cast<std::uint16_t>(d)};
      out[cursor[key(run)]++] = run;
    }
  }
}

// next = C(l, l + d) for l < m - d and zero beyond, from the runs in
// by_start (all of them on diagonals of at least d - 1): each adds one on
// l = s ... s + e - d, as a difference, then summed along. No difference
// falls at m - d or beyond, so those entries stay zero.
void diagonal_counts(int count, int m, int d, std::int32_t *next) {
  std::fill(next, next + m, 0);
  const int length = m - d;
  if (length <= 0) return;
  for (int i = 0; i < count; ++i) {
    const Run run = by_start[i];
    if (run.diagonal < d) continue;
    ++next[run.start];
    const int after = run.start + run.diagonal - d + 1;
    if (after < length) --next[after];
  }
  for (int l = 1; l < length; ++l) next[l] += next[l - 1];
}

// Keeps the runs of runs[0 ... count) on diagonals of at least d, in order.
int drop_shorter(Run *runs, int count, int d) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (runs[i].diagonal >= d) runs[kept++] = runs[i];
  }
  return kept;
}

}  // namespace

int sweep_from(const int *first, int m, int lowest, int top) {
  // Moving the sweep's start from d to d - 1 spares it m - d steps and costs
  // the runs on diagonals d and above, once more each. Ordering the runs and
  // starting the sweep's diagonals cost a few steps per column.
  const std::int64_t setup = 4 * std::int64_t{m};
  std::int64_t above = 0;  // runs on the diagonals counted from runs
  std::int64_t change = setup;
  std::int64_t best_change = 0;
  int from = top;
  for (int d = top; d > lowest; --d) {
    above += first[d + 1] - first[d];
    change += kRunCost * above - (m - d);
    if (change < best_change) {
      best_change = change;
      from = d - 1;
    }
  }
  return from;
}

void count_above(const std::uint16_t *starts, const int *first, int m, int from, int top,
                 std::int32_t *widest, std::int32_t *const next[2]) {
  const int count = first[top + 1] - first[from + 1];
  order_runs(
      starts, first, m, from, top, [](Run r) { return r.start; }, by_start);
  order_runs(
      starts, first, m, from, top, [](Run r) { return r.start + r.diagonal; }, by_end);
  diagonal_counts(count, m, from + 1, next[0]);
  diagonal_counts(count, m, from + 2, next[1]);
  // Diagonal by diagonal, the runs too short for it dropped: at each start,
  // in order, the intervals that closed before it are dropped from the
  // open count, and this one is added. A closed interval has always been
  // opened, since it starts before it ends.
  int alive = count;
  for (int d = from + 1; d <= top; ++d) {
    if (d > from + 1 && first[d] > first[d - 1]) {  // runs on diagonal d - 1 are too short now
      const int before = alive;
      alive = drop_shorter(by_start, before, d);
      drop_shorter(by_end, before, d);
    }
    int open = 0;
    int most = 0;
    int closed = 0;
    for (int i = 0; i < alive; ++i) {
      const int start = by_start[i].start;
      while (by_end[closed].start + by_end[closed].diagonal - d < start) {
        --open;
        ++closed;
      }
      ++open;
      most = std::max(most, open);
    }
    widest[d] = most;
  }
}

}  // namespace long_runs
