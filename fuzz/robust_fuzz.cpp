// Any bytes, as the content of .20.in, through exactly the code the program
// runs: the answer or one of the solver's clean errors, nothing else.
//
// The first byte chooses the kernels and how the bytes are cut into fills,
// so that block boundaries fall anywhere; the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel_sets.h"
#include "memory_source.h"
#include "reader.h"
#include "run_table.h"
#include "solve.h"
#include "status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const int sets = kernel_set_count();
  limit_kernels(data[0] % sets);
  const std::size_t fill = static_cast<std::size_t>(data[0] / sets % 16);
  const std::size_t chunk = fill * 5;  // 0: as much as the reader asks for
  const char *text = reinterpret_cast<const char *>(data + 1);
  start_memory_input(text, size - 1, chunk);
  std::int64_t answer = -1;
  const int status = solve(&answer);
  clear_table();
  if (status == kStatusOk && answer >= 0) return 0;
  if (status == kStatusDataErr && std::strlen(reader_message()) > 0) return 0;
  (void)std::fprintf(stderr, "status %d, answer %lld, message '%s'\n", status,
                     static_cast<long long>(answer), reader_message());
  std::abort();
}
