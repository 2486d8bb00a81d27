// Writes one benchmark grid as .20.in text, deterministically from its kind,
// size and seed:
//
//   make_input KIND N M SEED OUT_FILE
//
// KIND is "rand:P" (each cell a one with probability P) or "blocks" (each row
// the union of three runs of ones at random places with random lengths).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 6) {
    (void)std::fprintf(stderr, "usage: make_input rand:P|blocks N M SEED OUT_FILE\n");
    return 2;
  }
  const std::string kind = argv[1];
  const long n = std::strtol(argv[2], nullptr, 10);
  const int m = static_cast<int>(std::strtol(argv[3], nullptr, 10));
  std::mt19937_64 rng(std::strtoull(argv[4], nullptr, 10));
  std::FILE *out = std::fopen(argv[5], "wb");
  if (out == nullptr || n < 0 || m < 1) {
    (void)std::fprintf(stderr, "make_input: bad arguments or cannot create %s\n", argv[5]);
    return 1;
  }
  bool written = std::fprintf(out, "%ld %d\n", n, m) > 0;
  std::string row(static_cast<std::size_t>(m) + 1, '\n');
  if (kind.rfind("rand:", 0) == 0) {
    // Compare 32-bit draws against a threshold: fast and exactly reproducible.
    const double p = std::strtod(kind.c_str() + 5, nullptr);
    const auto threshold = static_cast<std::uint64_t>(p * 4294967296.0);
    for (long i = 0; i < n; ++i) {
      for (int j = 0; j < m; j += 2) {
        const std::uint64_t r = rng();
        row[static_cast<std::size_t>(j)] = (r & 0xFFFFFFFFu) < threshold ? '1' : '0';
        if (j + 1 < m) row[static_cast<std::size_t>(j) + 1] = (r >> 32) < threshold ? '1' : '0';
      }
      written = written && std::fwrite(row.data(), 1, row.size(), out) == row.size();
    }
  } else if (kind == "blocks") {
    for (long i = 0; i < n; ++i) {
      std::memset(&row[0], '0', static_cast<std::size_t>(m));
      for (int k = 0; k < 3; ++k) {
        const int length = std::uniform_int_distribution<int>(1, m)(rng);
        const int start = std::uniform_int_distribution<int>(0, m - length)(rng);
        std::memset(&row[static_cast<std::size_t>(start)], '1', static_cast<std::size_t>(length));
      }
      written = written && std::fwrite(row.data(), 1, row.size(), out) == row.size();
    }
  } else {
    (void)std::fprintf(stderr, "make_input: unknown kind %s\n", kind.c_str());
    return 2;
  }
  return std::fclose(out) == 0 && written ? 0 : 1;
}
