// The floor for the solver's speed: reads .20.in with read(2) in large blocks,
// looks at every byte once with SSE2 (counting the '0' bytes) and writes that
// count to .20.out. No solver can beat it and still see its whole input.
#include <emmintrin.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {
constexpr long kBlockSize = 1L << 18;
alignas(64) char block[kBlockSize];
}  // namespace

int main() {
  const int fd = open(".20.in", O_RDONLY);
  if (fd < 0) return 66;
  const __m128i zero = _mm_set1_epi8('0');
  std::uint64_t zeros = 0;
  for (;;) {
    const ssize_t got = read(fd, block, kBlockSize);
    if (got <= 0) break;
    ssize_t i = 0;
    // Byte counters in a vector, folded into 64-bit sums before they wrap.
    while (got - i >= 16) {
      __m128i counts = _mm_setzero_si128();
      for (int k = 0; k < 255 && got - i >= 16; ++k, i += 16) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(block + i));
        counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, zero));
      }
      const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
      zeros += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    for (; i < got; ++i) zeros += block[i] == '0';
  }
  std::FILE *out = std::fopen(".20.out", "w");
  if (out == nullptr) return 73;
  const bool written = std::fprintf(out, "%llu\n", static_cast<unsigned long long>(zeros)) > 0;
  return std::fclose(out) == 0 && written ? 0 : 74;
}
