// The bytes that separate items of the input: the blank and the five control
// bytes \t \n \v \f \r, which are consecutive. Every vector form of the test
// (vector_layer.h) is built from these constants and checked against
// is_space for all 256 byte values.
#pragma once

namespace whitespace {

constexpr unsigned char kBlank = ' ';
constexpr unsigned char kFirstControl = '\t';
constexpr unsigned char kControls = 5;  // \t \n \v \f \r
// No byte above this one is whitespace.
constexpr unsigned char kLargest =
    kBlank > kFirstControl + kControls - 1 ? kBlank : kFirstControl + kControls - 1;

// kByLowNibble.byte[n]: the whitespace byte whose low four bits are n, or
// 0x80, which equals no byte of another low nibble, where there is none. No
// two whitespace bytes share their low nibble, so a byte is whitespace when
// it equals the entry of its low nibble; a byte shuffle looks the entries
// up 16 or 32 bytes at a time (and gives 0 for bytes from 0x80 up).
struct ByLowNibble {
  unsigned char byte[16];
};
constexpr ByLowNibble by_low_nibble() {
  ByLowNibble t{};
  for (unsigned char &b : t.byte) b = 0x80;
  t.byte[kBlank & 15] = kBlank;
  for (int c = 0; c < kControls; ++c) {
    t.byte[(kFirstControl + c) & 15] = static_cast<unsigned char>(kFirstControl + c);
  }
  return t;
}
constexpr ByLowNibble kByLowNibble = by_low_nibble();
constexpr bool nibbles_distinct() {
  int set = 0;
  for (const unsigned char b : kByLowNibble.byte) set += b != 0x80 ? 1 : 0;
  return set == kControls + 1 && kLargest < 0x80;
}
static_assert(nibbles_distinct(), "no two whitespace bytes share a low nibble");

}  // namespace whitespace

// In an unnamed namespace, as everything of vector_layer.h: each unit that
// includes it is compiled for its own instruction set, and the linker must
// never pick one unit's copy for another.
namespace {

inline bool is_space(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == whitespace::kBlank ||
         static_cast<unsigned char>(u - whitespace::kFirstControl) < whitespace::kControls;
}

}  // namespace
