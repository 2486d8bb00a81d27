#include "oracle.h"

#include <algorithm>
#include <cstdio>

std::int64_t oracle_answer(const std::vector<std::string> &rows, int m) {
  std::int64_t best = 0;
  std::vector<std::int64_t> count(static_cast<std::size_t>(m));
  for (int l = 0; l < m; ++l) {
    // count[r]: the rows that are all ones on [l, r], found by walking each
    // row right from l until its first zero.
    std::fill(count.begin(), count.end(), 0);
    for (const std::string &row : rows) {
      for (int r = l; r < m && row[static_cast<std::size_t>(r)] != '0'; ++r) {
        ++count[static_cast<std::size_t>(r)];
      }
    }
    for (int r = l; r < m; ++r) {
      best = std::max(best, count[static_cast<std::size_t>(r)] * (r - l + 1));
    }
  }
  return best;
}

std::string escaped(const std::string &bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n\n";
    } else if (u >= 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      char hex[8];
      (void)std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}
