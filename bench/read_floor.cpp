// The floor for the solver's speed: reads .20.in with read(2) in large blocks,
// looks at every byte once with SIMD (counting the '0' bytes) and writes that
// count to .20.out. No solver can beat it and still see its whole input.
//
// It must be at least as fast as `wc -l` on the same file, and read no
// worse than the solver does, or the ratios against it flatter the solver.
// Choices measured for that:
// - Blocks of 128 KiB, which stay in the L2 cache between the kernel's copy
//   and the count, for the first 32 MiB, then of 1 MiB, by the solver's own
//   rule (read_blocks.h): each read(2) call costs a few microseconds besides
//   its copy. Against 128 KiB blocks throughout, 0.85 to 0.94 of the time on
//   200 MB grids (bench/interleave 15); growing earlier gained more there
//   but cost 20 MB grids 1.06 to 1.12, for the pages of the larger block.
// - AVX2 where the CPU has it, which halves the user time of the count
//   against SSE2 (hyperfine, medians, 200 and 40 MB).
#include <fcntl.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "read_blocks.h"

namespace {

constexpr long kFirstBlockSize = 1L << 17;
static_assert(kFirstBlockSize <= read_blocks::kGrownBlock, "every read fits the block");
alignas(64) char block[read_blocks::kGrownBlock];

// Byte counters in a vector take at most 255 increments each before they are
// folded into a 64-bit sum.
constexpr int kMaxByteCount = 255;

std::uint64_t count_tail(const char *bytes, std::size_t from, std::size_t size) {
  std::uint64_t zeros = 0;
  for (std::size_t i = from; i < size; ++i) zeros += bytes[i] == '0';
  return zeros;
}

#if defined(__x86_64__)
std::uint64_t count_zeros_sse2(const char *bytes, std::size_t size) {
  const __m128i zero = _mm_set1_epi8('0');
  std::uint64_t zeros = 0;
  std::size_t i = 0;
  while (size - i >= 16) {
    __m128i counts = _mm_setzero_si128();
    for (int k = 0; k < kMaxByteCount && size - i >= 16; ++k, i += 16) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(bytes + i));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, zero));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    zeros += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  return zeros + count_tail(bytes, i, size);
}

// Two independent counters per 64 bytes, so that the adds do not wait on
// each other.
__attribute__((target("avx2"))) std::uint64_t count_zeros_avx2(const char *bytes,
                                                               std::size_t size) {
  const __m256i zero = _mm256_set1_epi8('0');
  std::uint64_t zeros = 0;
  std::size_t i = 0;
  while (size - i >= 64) {
    __m256i low = _mm256_setzero_si256();
    __m256i high = _mm256_setzero_si256();
    for (int k = 0; k < kMaxByteCount && size - i >= 64; ++k, i += 64) {
      const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i *>(bytes + i));
      const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i *>(bytes + i + 32));
      low = _mm256_sub_epi8(low, _mm256_cmpeq_epi8(a, zero));
      high = _mm256_sub_epi8(high, _mm256_cmpeq_epi8(b, zero));
    }
    const __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(low, _mm256_setzero_si256()),
                                          _mm256_sad_epu8(high, _mm256_setzero_si256()));
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    zeros += static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
  }
  return zeros + count_tail(bytes, i, size);
}

std::uint64_t (*pick_count())(const char *, std::size_t) {
  return __builtin_cpu_supports("avx2") ? count_zeros_avx2 : count_zeros_sse2;
}
#else
// Elsewhere the compiler's own vectorisation of the plain loop is the floor.
std::uint64_t count_zeros_plain(const char *bytes, std::size_t size) {
  return count_tail(bytes, 0, size);
}

std::uint64_t (*pick_count())(const char *, std::size_t) {
  return count_zeros_plain;
}
#endif

}  // namespace

int main() {
  const int fd = open(".20.in", O_RDONLY);
  if (fd < 0) return 66;
  std::uint64_t (*const count_zeros)(const char *, std::size_t) = pick_count();
  std::uint64_t zeros = 0;
  std::int64_t bytes_read = 0;
  for (;;) {
    const auto size =
        static_cast<std::size_t>(read_blocks::next_block(bytes_read, kFirstBlockSize));
    const ssize_t got = read(fd, block, size);
    if (got <= 0) break;
    bytes_read += got;
    zeros += count_zeros(block, static_cast<std::size_t>(got));
  }
  std::FILE *out = std::fopen(".20.out", "w");
  if (out == nullptr) return 73;
  const bool written = std::fprintf(out, "%llu\n", static_cast<unsigned long long>(zeros)) > 0;
  return std::fclose(out) == 0 && written ? 0 : 74;
}
