// How much input each read(2) call asks for: one rule for the reader and for
// the bench's floor, which must read no worse than the reader does. A call
// costs a few microseconds besides its copy, so past the first kGrowAfter
// bytes of an input the blocks grow to kGrownBlock, and take fewer calls;
// smaller inputs keep to the pages of a smaller first block, whose size each
// side chooses (see reader.cpp and bench/read_floor.cpp for the figures).
#pragma once

#include <cstdint>

namespace read_blocks {

constexpr long kGrownBlock = 1L << 20;
constexpr std::int64_t kGrowAfter = std::int64_t{32} << 20;

// The bytes to ask for next, after bytes_read of the input.
constexpr long next_block(std::int64_t bytes_read, long first_block) {
  return bytes_read < kGrowAfter ? first_block : kGrownBlock;
}

}  // namespace read_blocks
