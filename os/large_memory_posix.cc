#include <sys/mman.h>

#include "os/large_memory.h"

namespace kavinta {

void* ReserveLarge(size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  // Advice only: where huge pages are not granted, ordinary pages serve.
  // Filling a large block one 4 KiB page at a time costs a page fault per
  // page; with 2 MiB pages it is a few dozen faults.
  madvise(p, bytes, MADV_HUGEPAGE);
#endif
  return p;
}

void ForgetLarge(void* p, size_t bytes) { madvise(p, bytes, MADV_DONTNEED); }

bool MoveLarge(void* from, size_t bytes, void* to) {
#if defined(MREMAP_DONTUNMAP) && defined(MREMAP_FIXED)
  // The page tables move; `from` stays mapped, as fresh pages, so that no
  // other mapping can take its place within the block.
  return mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) !=
         MAP_FAILED;
#else
  return false;
#endif
}

void ReleaseLarge(void* p, size_t bytes) {
  if (p) munmap(p, bytes == 0 ? 1 : bytes);
}

}  // namespace kavinta
