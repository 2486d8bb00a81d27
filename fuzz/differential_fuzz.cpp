// A small grid made from the fuzzer's bytes, written with varied whitespace
// and over-long words, through the program's solve(), the reference table and
// the brute-force oracle: all three must agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel_sets.h"
#include "memory_source.h"
#include "oracle.h"
#include "reader.h"
#include "reference_table.h"
#include "run_table.h"
#include "solve.h"
#include "status.h"

namespace {

// Reads the fuzzer's bytes one at a time, then zeros.
class Bytes {
 public:
  Bytes(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  // Zeros past the end let an input of any length describe a whole grid.
  unsigned next() { return at_ < size_ ? data_[at_++] : 0u; }

 private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

const char kSeparators[] = {' ', '\t', '\n', '\v', '\f', '\r'};

std::string separator(Bytes &bytes) {
  const unsigned b = bytes.next();
  std::string sep(1, kSeparators[b % 6]);
  // The top bit asks for a second byte: 0x80 gives a newline (128 % 6 = 2), then a form feed (16 %
  // 6 = 4).
  if (b & 0x80) sep += kSeparators[(b >> 3) % 6];
  return sep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Bytes bytes(data, size);
  // Zero rows can occur, but there is at least one column.
  const int n = static_cast<int>(bytes.next() % 41);
  const int m = 1 + static_cast<int>(bytes.next() % 40);
  const unsigned options = bytes.next();
  const auto sets = static_cast<unsigned>(kernel_set_count());
  // One byte is split into three choices: with 3 sets, 100 gives set 1, width 2 (33 % 6 - 1) and
  // chunk 15 (5 % 7 * 3).
  limit_kernels(static_cast<int>(options % sets));
  force_direct_widths(static_cast<int>(options / sets % 6) - 1);
  const std::size_t chunk = options / sets / 6 % 7 * 3;

  std::vector<std::string> rows;
  std::string text = std::to_string(n) + separator(bytes) + std::to_string(m) + separator(bytes);
  for (int i = 0; i < n; ++i) {
    std::string cells;
    for (int j = 0; j < m; j += 8) {
      const unsigned b = bytes.next();
      // A one is spelled in three ways by its place in the group, so low bits 1, 1, 0, 1 become 1,
      // x, 0, 1.
      for (int k = 0; k < 8 && j + k < m; ++k) cells += (b >> k & 1) ? "1x\x01"[k % 3] : '0';
    }
    // Kept before extra bytes are added, so the oracle sees just the m cells.
    rows.push_back(cells);
    text += cells;
    const unsigned extra = bytes.next();
    if (extra % 4 == 0) text.append(extra % 9, extra & 1 ? '0' : '1');  // a word longer than m
    text += separator(bytes);
  }

  start_memory_input(text.data(), text.size(), chunk);
  std::int64_t fast = -1;
  const int status = solve(&fast);
  clear_table();
  // Started afresh so that the reference reads the same bytes, cut the same way.
  start_memory_input(text.data(), text.size(), chunk);
  std::int64_t slow = -1;
  const int reference_status = reference::solve(&slow);
  reference::clear_table(m);
  // Undone so that the forced width does not outlast this input.
  force_direct_widths(-1);
  // Works from the cells and not the text, so a misread of the text shows up as a difference.
  const std::int64_t expected = oracle_answer(rows, m);
  if (status == kStatusOk && reference_status == kStatusOk && fast == expected &&
      slow == expected) {
    return 0;
  }
  (void)std::fprintf(stderr,
                     "n %d m %d: status %d/%d, answers %lld (program) %lld (reference) %lld "
                     "(oracle); %s\ninput:\n%s\n",
                     n, m, status, reference_status, static_cast<long long>(fast),
                     static_cast<long long>(slow), static_cast<long long>(expected),
                     reader_message(), escaped(text).c_str());
  std::abort();
}
