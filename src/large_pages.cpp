#include "large_pages.h"

#if LARGE_PAGES_AVAILABLE
#include <sys/mman.h>
#endif

namespace large_pages {

void request(void *start, std::size_t bytes) {
#if LARGE_PAGES_AVAILABLE
  const std::size_t whole = (bytes + kBytes - 1) / kBytes * kBytes;
  // A refusal (transparent huge pages off, or not for this mapping) leaves
  // the small pages, which is all the hint could change.
  (void)madvise(start, whole, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace large_pages
