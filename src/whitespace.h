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
