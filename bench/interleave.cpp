// Times two programs against each other, run alternately in one directory so
// that drift of a shared machine hits both alike:
//
//   interleave RUNS DIR PROGRAM_A PROGRAM_B
//
// After one warm-up run of each, runs A, B, A, B, ... RUNS times each and
// prints one line: the median wall milliseconds of A and of B, the median of
// the per-pair ratios A/B, and the largest peak RSS (KiB) of A and of B.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Sample {
  double ms;
  long max_rss_kib;
};

Sample run_once(const char *dir, const char *program) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir) != 0) _exit(127);
    execl(program, program, static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto stop = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    (void)std::fprintf(stderr, "interleave: %s failed in %s\n", program, dir);
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(stop - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) {
    (void)std::fprintf(stderr, "usage: interleave RUNS DIR PROGRAM_A PROGRAM_B\n");
    return 2;
  }
  const int runs = std::max(1, static_cast<int>(std::strtol(argv[1], nullptr, 10)));
  std::vector<double> a_ms, b_ms, ratios;
  long a_rss = 0, b_rss = 0;
  run_once(argv[2], argv[3]);
  run_once(argv[2], argv[4]);
  for (int i = 0; i < runs; ++i) {
    const Sample a = run_once(argv[2], argv[3]);
    const Sample b = run_once(argv[2], argv[4]);
    a_ms.push_back(a.ms);
    b_ms.push_back(b.ms);
    ratios.push_back(a.ms / b.ms);
    a_rss = std::max(a_rss, a.max_rss_kib);
    b_rss = std::max(b_rss, b.max_rss_kib);
  }
  std::printf("%.2f %.2f %.3f %ld %ld\n", median(a_ms), median(b_ms), median(ratios), a_rss, b_rss);
  return 0;
}
