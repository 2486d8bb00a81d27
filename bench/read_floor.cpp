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
    for (; i + 16 <= got; i += 16) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(block + i));
      zeros += static_cast<unsigned>(
          __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))));
    }
    for (; i < got; ++i) zeros += block[i] == '0';
  }
  std::FILE *out = std::fopen(".20.out", "w");
  if (out == nullptr) return 73;
  std::fprintf(out, "%llu\n", static_cast<unsigned long long>(zeros));
  return std::fclose(out) == 0 ? 0 : 74;
}
