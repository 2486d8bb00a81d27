// A hint to the kernel that a table's counters be backed by large pages.
#pragma once

#include <cstddef>

// Where large pages can be asked for: Linux's transparent huge pages, for a
// table of x86-64 placed in .lbss (see cou in run_table.cpp). Elsewhere the
// tables keep small pages and the requests do nothing; they have not been
// measured there.
#if defined(__linux__) && defined(__x86_64__)
#define LARGE_PAGES_AVAILABLE 1
#else
#define LARGE_PAGES_AVAILABLE 0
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
