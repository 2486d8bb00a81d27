#include "oracle.h"

#include <cstdio>

std::int64_t oracle_answer(const std::vector<std::string> &rows, int m) {
  std::int64_t best = 0;
  for (int l = 0; l < m; ++l) {
    for (int r = l; r < m; ++r) {
      std::int64_t count = 0;
      for (const std::string &row : rows) {
        bool all_ones = true;
        for (int j = l; j <= r; ++j) all_ones = all_ones && row[static_cast<std::size_t>(j)] != '0';
        count += all_ones ? 1 : 0;
      }
      const std::int64_t area = count * (r - l + 1);
      if (area > best) best = area;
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
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}
