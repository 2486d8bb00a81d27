// Writes one benchmark grid as .20.in text, deterministically from its
// arguments:
//
//   make_input KIND N M SEED OUT_FILE [first=F] [sep=S] [extra=K]
//
// KIND says how each row's cells are drawn:
//   rand:P     each cell a one with probability P
//   run:P      zeros but for one run of ones, P * m cells long (at least one),
//              at a random place
//   repeat:P   rand:P rows, each repeated a random 1 to 100 times in a row
//   vary       rand rows whose P is drawn anew, uniform in [0, 1], for each row
//   alt        cells alternating one and zero, from a random phase
//   blocks     the union of three runs of ones at random places with random
//              lengths
// N is the row count, or a size such as 40MB: as many rows as fit in that
// many bytes (10^6 each). The options:
//   first=F    the first row is all ones (F = ones), all zeros (zeros) or
//              alternating from a one (alt), unlike the rest
//   sep=S      the whitespace after each row: lf (the default), crlf, space,
//              tab, two (two spaces), blank (CRLF and a blank line, 4 bytes),
//              or mix (one of the first five, changing every 1 to 8 rows)
//   extra=K    each row word carries K more bytes after its m cells, which
//              are not cells
// Cells, separators and extra bytes come from separate random streams, so a
// grid's cells do not depend on its separators or extra bytes: grids that
// differ only in those have the same answer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Kind { kRand, kRun, kRepeat, kVary, kAlt, kBlocks };

struct Options {
  Kind kind = Kind::kRand;
  double p = 0.5;
  std::string first;  // empty, "ones", "zeros" or "alt"
  std::string sep = "lf";
  int extra = 0;
};

const char *const kSeparators[] = {"\n", "\r\n", " ", "\t", "  ", "\r\n\r\n"};
const char *const kSeparatorNames[] = {"lf", "crlf", "space", "tab", "two", "blank"};
constexpr int kSeparatorCount = 6;
// The mix changes between the first five.
constexpr int kMixedSeparators = 5;

// Compares 32-bit draws against a threshold, two cells a draw: fast and
// exactly reproducible.
void fill_random(std::string &row, int m, double p, std::mt19937_64 &rng) {
  const auto threshold = static_cast<std::uint64_t>(p * 4294967296.0);
  for (int j = 0; j < m; j += 2) {
    const std::uint64_t r = rng();
    row[static_cast<std::size_t>(j)] = (r & 0xFFFFFFFFu) < threshold ? '1' : '0';
    if (j + 1 < m) row[static_cast<std::size_t>(j) + 1] = (r >> 32) < threshold ? '1' : '0';
  }
}

void fill_ones(std::string &row, int start, int length) {
  std::memset(&row[static_cast<std::size_t>(start)], '1', static_cast<std::size_t>(length));
}

void fill_alternating(std::string &row, int m, int phase) {
  for (int j = 0; j < m; ++j) row[static_cast<std::size_t>(j)] = (j + phase) % 2 ? '0' : '1';
}

// Draws the cells of the next row; repeat_left carries a repeat:P row over
// the rows that copy it.
void next_row(const Options &o, int m, std::mt19937_64 &rng, std::string &row, int &repeat_left) {
  switch (o.kind) {
    case Kind::kRand:
      fill_random(row, m, o.p, rng);
      break;
    case Kind::kRepeat:
      if (repeat_left == 0) {
        fill_random(row, m, o.p, rng);
        repeat_left = std::uniform_int_distribution<int>(1, 100)(rng);
      }
      --repeat_left;
      break;
    case Kind::kVary:
      fill_random(row, m, std::uniform_real_distribution<double>(0.0, 1.0)(rng), rng);
      break;
    case Kind::kRun: {
      const int length = std::max(1, static_cast<int>(std::lround(o.p * m)));
      std::memset(&row[0], '0', static_cast<std::size_t>(m));
      fill_ones(row, std::uniform_int_distribution<int>(0, m - length)(rng), length);
      break;
    }
    case Kind::kAlt:
      fill_alternating(row, m, static_cast<int>(rng() & 1));
      break;
    case Kind::kBlocks:
      std::memset(&row[0], '0', static_cast<std::size_t>(m));
      for (int k = 0; k < 3; ++k) {
        const int length = std::uniform_int_distribution<int>(1, m)(rng);
        fill_ones(row, std::uniform_int_distribution<int>(0, m - length)(rng), length);
      }
      break;
  }
}

// The separator index of every row: one fixed separator, or for "mix" a
// random one that changes every 1 to 8 rows.
class Separators {
 public:
  explicit Separators(const std::string &name, std::uint64_t seed) : rng_(seed) {
    for (int s = 0; s < kSeparatorCount; ++s) {
      if (name == kSeparatorNames[s]) fixed_ = s;
    }
  }
  bool valid(const std::string &name) const { return fixed_ >= 0 || name == "mix"; }
  // Bytes of a row's separator, on average, to size a grid by bytes.
  double mean_length() const {
    return fixed_ >= 0 ? static_cast<double>(std::strlen(kSeparators[fixed_])) : 7.0 / 5;
  }
  const char *next() {
    if (fixed_ >= 0) return kSeparators[fixed_];
    if (left_ == 0) {
      current_ = std::uniform_int_distribution<int>(0, kMixedSeparators - 1)(rng_);
      left_ = std::uniform_int_distribution<int>(1, 8)(rng_);
    }
    --left_;
    return kSeparators[current_];
  }

 private:
  std::mt19937_64 rng_;
  int fixed_ = -1;
  int current_ = 0;
  int left_ = 0;
};

bool parse_kind(const std::string &text, Options &o) {
  const std::size_t colon = text.find(':');
  const std::string name = text.substr(0, colon);
  if (colon != std::string::npos) o.p = std::strtod(text.c_str() + colon + 1, nullptr);
  const bool has_p = colon != std::string::npos && o.p >= 0 && o.p <= 1;
  if (name == "rand" && has_p) {
    o.kind = Kind::kRand;
  } else if (name == "run" && has_p) {
    o.kind = Kind::kRun;
  } else if (name == "repeat" && has_p) {
    o.kind = Kind::kRepeat;
  } else if (text == "vary") {
    o.kind = Kind::kVary;
  } else if (text == "alt") {
    o.kind = Kind::kAlt;
  } else if (text == "blocks") {
    o.kind = Kind::kBlocks;
  } else {
    return false;
  }
  return true;
}

bool parse_option(const std::string &text, Options &o) {
  if (text.rfind("first=", 0) == 0) {
    o.first = text.substr(6);
    return o.first == "ones" || o.first == "zeros" || o.first == "alt";
  }
  if (text.rfind("sep=", 0) == 0) {
    o.sep = text.substr(4);
    return true;  // checked by Separators
  }
  if (text.rfind("extra=", 0) == 0) {
    o.extra = static_cast<int>(std::strtol(text.c_str() + 6, nullptr, 10));
    return o.extra >= 0;
  }
  return false;
}

// Rows go out through one large buffer: a grid of one column has tens of
// millions of two-byte rows.
class Output {
 public:
  explicit Output(std::FILE *file) : file_(file) { buffer_.reserve(2 * kFlushAt); }
  void append(const char *bytes, std::size_t size) {
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void flush() {
    ok_ = ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
  }
  bool ok() const { return ok_; }

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  std::FILE *file_;
  std::vector<char> buffer_;
  bool ok_ = true;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 6) {
    (void)std::fprintf(stderr,
                       "usage: make_input rand:P|run:P|repeat:P|vary|alt|blocks N|SIZEMB M SEED "
                       "OUT_FILE [first=ones|zeros|alt] [sep=lf|crlf|space|tab|two|blank|mix] "
                       "[extra=K]\n");
    return 2;
  }
  Options o;
  bool valid = parse_kind(argv[1], o);
  for (int i = 6; i < argc; ++i) valid = valid && parse_option(argv[i], o);
  const std::uint64_t seed = std::strtoull(argv[4], nullptr, 10);
  Separators separators(o.sep, seed + 1);
  const int m = static_cast<int>(std::strtol(argv[3], nullptr, 10));
  if (!valid || !separators.valid(o.sep) || m < 1) {
    (void)std::fprintf(stderr, "make_input: bad arguments\n");
    return 2;
  }
  char *size_end = nullptr;
  long n = std::strtol(argv[2], &size_end, 10);
  if (std::strcmp(size_end, "MB") == 0) {
    n = static_cast<long>(static_cast<double>(n) * 1e6 / (m + o.extra + separators.mean_length()));
  }
  std::FILE *file = std::fopen(argv[5], "wb");
  if (file == nullptr || n < 0) {
    (void)std::fprintf(stderr, "make_input: bad row count or cannot create %s\n", argv[5]);
    return 1;
  }
  std::mt19937_64 rng(seed);
  std::mt19937_64 extra_rng(seed + 2);
  Output out(file);
  const std::string header = std::to_string(n) + " " + std::to_string(m) + "\n";
  out.append(header.data(), header.size());
  std::string row(static_cast<std::size_t>(m + o.extra), '0');
  int repeat_left = 0;
  for (long i = 0; i < n; ++i) {
    next_row(o, m, rng, row, repeat_left);
    for (int k = 0; k < o.extra; ++k)
      row[static_cast<std::size_t>(m) + static_cast<std::size_t>(k)] = "01"[extra_rng() & 1];
    if (i == 0 && !o.first.empty()) {
      // A copy, so that a repeat:P row drawn for the first row still goes on.
      std::string first = row;
      if (o.first == "ones") fill_ones(first, 0, m);
      if (o.first == "zeros") std::memset(&first[0], '0', static_cast<std::size_t>(m));
      if (o.first == "alt") fill_alternating(first, m, 0);
      out.append(first.data(), first.size());
    } else {
      out.append(row.data(), row.size());
    }
    const char *separator = separators.next();
    out.append(separator, std::strlen(separator));
  }
  out.flush();
  return std::fclose(file) == 0 && out.ok() ? 0 : 1;
}
