#include "reader.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "read_blocks.h"
#include "run_table.h"
#include "status.h"
#include "vector_layer.h"

namespace {

// Input comes a block at a time (read_blocks.h): first 256 KiB, which stays
// in the L2 cache until its rows are taken, then 1 MiB, a quarter of the
// calls: 0.95 to 1.02 of the time on 200 MB grids (bench/interleave 21).
// 1 MiB blocks throughout took 1.04 to 1.08 of the time on 20 MB grids, for
// the first touch of the larger block's pages.
constexpr long kFirstBlockSize = 1L << 18;
static_assert(kFirstBlockSize <= read_blocks::kGrownBlock, "every fill fits the block");

// Followed by slack so that vector loads of a row near the end stay inside.
alignas(64) char block[read_blocks::kGrownBlock + kRowSlack];
std::int64_t bytes_read = 0;  // of this input, up to the end of the block
fill_fn source = nullptr;
const char *pos = block;  // next unread byte; [pos, end) is what is left of the block
const char *end = block;
bool at_eof = false;
bool read_failed = false;
bool in_word = false;  // the word of the last row may go on past its m cells
std::int64_t row = 0;  // 1-based number of the row being read
std::int32_t rows_expected = 0;
char message[256];

inline bool is_digit(char c) {
  return static_cast<unsigned>(c - '0') < 10u;
}

// First whitespace byte in [p, e), or e. Most calls start at the end of a
// row's cells, on the separator itself, which the first byte settles.
const char *find_space(const char *p, const char *e) {
  if (p < e && is_space(*p)) return p;
  for (; e - p >= 64; p += 64) {
    const std::uint64_t mask = vec::space_bits(p);
    if (mask != 0) return p + __builtin_ctzll(mask);
  }
  while (p < e && !is_space(*p)) ++p;
  return p;
}

// First byte in [p, e) that is not whitespace, or e. Separators are mostly
// one or two bytes, which are passed one at a time before a vector is worth
// loading.
const char *skip_spaces(const char *p, const char *e) {
  for (int i = 0; i < 4 && p < e; ++i, ++p) {
    if (!is_space(*p)) return p;
  }
  for (; e - p >= 64; p += 64) {
    const std::uint64_t mask = ~vec::space_bits(p);
    if (mask != 0) return p + __builtin_ctzll(mask);
  }
  while (p < e && is_space(*p)) ++p;
  return p;
}

// First byte in [p, e) that is not '0', or e. Leading zeros may run for
// gigabytes and carry nothing, so they are passed over a word at a time.
const char *skip_zeros(const char *p, const char *e) {
  for (; e - p >= 64; p += 64) {
    const std::uint64_t others = ~vec::zero_bits(p);
    if (others != 0) return p + __builtin_ctzll(others);
  }
  while (p < e && *p == '0') ++p;
  return p;
}

void set_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void set_message(const char *format, ...) {
  va_list args;
  va_start(args, format);
  (void)std::vsnprintf(message, sizeof message, format, args);  // a long message is cut
  va_end(args);
}

// Makes [pos, end) non-empty if any input is left. False at the end of the
// input or when the source failed (read_failed tells which).
bool more() {
  if (pos < end) return true;
  if (at_eof) return false;
  const long got = source(block, read_blocks::next_block(bytes_read, kFirstBlockSize));
  if (got <= 0) {
    at_eof = true;
    if (got < 0) {
      read_failed = true;
      set_message("cannot read: %s", std::strerror(errno));
    }
    return false;
  }
  bytes_read += got;
  pos = block;
  end = block + got;
  return true;
}

// Appends c to a short, printable rendering of offending input.
void show(char *shown, std::size_t size, char c) {
  const std::size_t len = std::strlen(shown);
  const auto u = static_cast<unsigned char>(c);
  if (len + 5 >= size) return;
  if (u >= 0x20 && u < 0x7F && u != '\'' && u != '\\') {
    shown[len] = c;
    shown[len + 1] = '\0';
  } else {
    (void)std::snprintf(shown + len, size - len, "\\x%02X", u);
  }
}

// The rest of the current item, for a message; stops at whitespace.
void show_rest_of_item(char *shown, std::size_t size) {
  for (int i = 0; i < 16 && more() && !is_space(*pos); ++i) show(shown, size, *pos++);
  if (more() && !is_space(*pos)) std::strncat(shown, "...", size - std::strlen(shown) - 1);
}

// One header number, as formatted extraction of a signed 32-bit integer reads it.
int read_number(const char *name, std::int32_t *out) {
  while (more() && is_space(*pos)) ++pos;
  if (read_failed) return kStatusNoInput;
  if (!more()) {
    set_message("header: expected the %s, found the end of the file", name);
    return kStatusDataErr;
  }
  char shown[64] = "";
  const bool negative = *pos == '-';
  if (*pos == '-' || *pos == '+') show(shown, sizeof shown, *pos++);
  // A number may have any count of digits, so none is counted: leading zeros
  // only say that there was a digit, and the magnitude stops growing once it
  // is out of range. At most kShownDigits significant digits are shown.
  constexpr int kShownDigits = 24;
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // |INT32_MIN|
  std::int64_t magnitude = 0;
  bool any_digit = false;
  int shown_digits = 0;
  bool cut = false;
  while (more() && is_digit(*pos)) {
    any_digit = true;
    if (shown_digits == 0) {  // leading zeros add nothing and are not shown
      pos = skip_zeros(pos, end);
      if (pos == end || !is_digit(*pos)) continue;
    }
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (*pos - '0');
    if (shown_digits < kShownDigits) {
      show(shown, sizeof shown, *pos);
      ++shown_digits;
    } else {
      cut = true;
    }
    ++pos;
  }
  if (read_failed) return kStatusNoInput;
  if (!any_digit) {
    show_rest_of_item(shown, sizeof shown);
    if (read_failed) return kStatusNoInput;
    if (shown[0] == '\0') {
      set_message("header: expected the %s, found the end of the file", name);
    } else {
      set_message("header: expected the %s, found '%s'", name, shown);
    }
    return kStatusDataErr;
  }
  if (magnitude > (negative ? kLimit : kLimit - 1)) {
    set_message("header: the %s %s%s is outside the signed 32-bit range", name, shown,
                cut ? "..." : "");
    return kStatusDataErr;
  }
  *out = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return kStatusOk;
}

int missing_row() {
  if (read_failed) return kStatusNoInput;
  set_message("row %" PRId64 " is missing: the file ends after %" PRId64 " of %" PRId32 " rows",
              row, row - 1, rows_expected);
  return kStatusDataErr;
}

int short_row(std::int32_t cells, std::int32_t m) {
  if (read_failed) return kStatusNoInput;
  set_message("row %" PRId64 " has %" PRId32 " cells, expected %" PRId32, row, cells, m);
  return kStatusDataErr;
}

}  // namespace

void reader_start(fill_fn fill) {
  source = fill;
  pos = end = block;
  bytes_read = 0;
  at_eof = read_failed = in_word = false;
  row = 0;
  rows_expected = 0;
  message[0] = '\0';
}

int read_header(std::int32_t *n, std::int32_t *m) {
  int status = read_number("row count n", n);
  if (status == kStatusOk) status = read_number("column count m", m);
  if (status != kStatusOk) return status;
  if (*m > kMaxColumns) {
    set_message("header: m = %" PRId32 " columns is more than the %d this solver holds", *m,
                kMaxColumns);
    return kStatusDataErr;
  }
  rows_expected = *n;
  return kStatusOk;
}

int read_row(std::int32_t m, const char **cells) {
  ++row;
  // The previous word may go on past its cells; the rest of it is no row.
  while (in_word && more()) {
    pos = find_space(pos, end);
    in_word = pos == end;
  }
  for (;;) {
    if (!more()) return missing_row();
    pos = skip_spaces(pos, end);
    if (pos < end) break;
  }

  if (end - pos >= m) {
    // The common case: all m cells are in the block and are read in place.
    const char *stop = find_space(pos, pos + m);
    if (stop != pos + m) return short_row(static_cast<std::int32_t>(stop - pos), m);
    *cells = pos;
    pos += m;
    in_word = true;
    return kStatusOk;
  }

  // The word crosses the end of the block: gather its cells into t.
  std::int32_t have = 0;
  for (;;) {
    const char *limit = end - pos > m - have ? pos + (m - have) : end;
    const char *stop = find_space(pos, limit);
    std::memcpy(t + have, pos, static_cast<std::size_t>(stop - pos));
    have += static_cast<std::int32_t>(stop - pos);
    pos = stop;
    if (have == m) break;
    if (pos < end || !more() || is_space(*pos)) return short_row(have, m);
  }
  t[m] = '\0';
  *cells = t;
  in_word = true;
  return kStatusOk;
}

const char *next_word_in_block(const char **block_end) {
  // The rest of a word longer than m is no row: passed over when it ends in
  // the block, else left to read_row.
  if (in_word) {
    const char *stop = find_space(pos, end);
    if (stop == end) return nullptr;
    pos = stop;
    in_word = false;
  }
  const char *word = skip_spaces(pos, end);
  if (word >= end) return nullptr;
  *block_end = end;
  return word;
}

void took_rows(const char *after, std::int64_t rows) {
  pos = after;
  in_word = true;
  row += rows;
}

const char *reader_message() {
  return message;
}
