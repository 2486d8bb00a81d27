// A hint to the kernel that a table's counters be backed by large pages.
#pragma once

#include <cstddef>

// Where large pages can be asked for: Linux's transparent huge pages, for a
// table of x86-64 placed in .lbss (LARGE_PAGES_TABLE). Elsewhere the tables
// keep small pages and the requests do nothing; they have not been
// measured there.
#if defined(__linux__) && defined(__x86_64__)
#define LARGE_PAGES_AVAILABLE 1
#else
#define LARGE_PAGES_AVAILABLE 0
#endif

// LARGE_PAGES_TABLE defines a zero-initialised table where large pages
// can back it: aligned to a large page and, where they are available, in
// .lbss, which the linker places after .bss (as GCC's large data model
// does). Aligned within .bss instead, a table moved the objects after it,
// and wide grids that took no large page took 1.02 to 1.05 of the time
// (bench/interleave 21, AVX2, m5004-rand0.8 and m5004-rand0.9-200MB); in
// .lbss, 0.98 to 1.024. Clang takes a section by name as data to be stored
// in the file unless its pragma names it the zeroed data's, so the
// definitions go between LARGE_PAGES_TABLES_BEGIN and _END.
#if LARGE_PAGES_AVAILABLE && defined(__clang__)
#define LARGE_PAGES_TABLES_BEGIN _Pragma("clang section bss = \".lbss.tables\"")
#define LARGE_PAGES_TABLES_END _Pragma("clang section bss = \"\"")
#define LARGE_PAGES_TABLE alignas(large_pages::kBytes)
#elif LARGE_PAGES_AVAILABLE
#define LARGE_PAGES_TABLES_BEGIN
#define LARGE_PAGES_TABLES_END
#define LARGE_PAGES_TABLE alignas(large_pages::kBytes) __attribute__((section(".lbss.tables")))
#else
#define LARGE_PAGES_TABLES_BEGIN
#define LARGE_PAGES_TABLES_END
#define LARGE_PAGES_TABLE alignas(64)
#endif

namespace large_pages {

// The size of the large pages asked for; a table that takes them is
// aligned to it.
constexpr std::size_t kBytes = std::size_t{1} << 21;

// Asks that [start, start + bytes), rounded up to whole large pages, be
// backed by large pages, if the kernel offers them for it. start must be
// aligned to kBytes, and the rounded range must lie within one object whose
// pages in it have not been touched: a large page can only take the place
// of small pages where none exists yet. A hint only: the memory and its
// contents are the same either way.
void request(void *start, std::size_t bytes);

}  // namespace large_pages
