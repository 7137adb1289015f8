#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "os/large_memory.h"

namespace kavinta::system_memory {
namespace {

// ThreadSanitizer knows mappings made and unmapped, not pages moved
// (mremap): the address a block left would keep the history of the thread
// that wrote it, and a block that another thread maps there later would
// look like a race. Built with it, blocks are copied instead of moved.
#if defined(__SANITIZE_THREAD__)
constexpr bool kPagesMove = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kPagesMove = false;
#else
constexpr bool kPagesMove = true;
#endif
#else
constexpr bool kPagesMove = true;
#endif

void AdviseHugePages(void* p, size_t bytes) {
#if defined(MADV_HUGEPAGE) && !defined(KAVINTA_SMALL_BLOCKS)
  // Advice only: where huge pages are not granted, ordinary pages serve.
  // Filling a large block one 4 KiB page at a time costs a page fault per
  // page; with 2 MiB pages it is a few dozen faults.
  madvise(p, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace

void ShareOneHeapArena() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  mallopt(M_ARENA_MAX, 1);
#endif
}

void* Reserve(size_t bytes, Pages pages) {
  if (bytes == 0) bytes = 1;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (pages == Pages::kHuge) AdviseHugePages(p, bytes);
  return p;
}

void* Resize(void* p, size_t bytes, size_t new_bytes) {
  if (bytes == 0) bytes = 1;
  if (new_bytes == 0) new_bytes = 1;
  const auto copied = [&] {
    void* copy = Reserve(new_bytes, Pages::kHuge);
    if (copy == nullptr) return copy;
    std::memcpy(copy, p, bytes < new_bytes ? bytes : new_bytes);
    Release(p, bytes);
    return copy;
  };
  if (!kPagesMove) return copied();
  // The page tables move, not the bytes: a block grows without a copy and
  // without holding its old and new address space at once. (A block moved
  // off a 2 MiB boundary has its huge pages split: measured on the shapes
  // of make bench, that costs less than holding both, which raises the
  // memory a run needs by the block's old size.)
  void* moved = mremap(p, bytes, new_bytes, MREMAP_MAYMOVE);
  // A block that took another's pages (Move) may be several mappings,
  // which the system cannot move as one: it is copied instead.
  if (moved == MAP_FAILED) return errno == EFAULT ? copied() : nullptr;
  // A block grown past a few huge pages is a large one.
  if (new_bytes >= (size_t{4} << 20)) AdviseHugePages(moved, new_bytes);
  return moved;
}

void Forget(void* p, size_t bytes) { madvise(p, bytes, MADV_DONTNEED); }

void PreferHugePages(void* p, size_t bytes) {
  AdviseHugePages(p, bytes);
#if defined(MADV_COLLAPSE) && !defined(KAVINTA_SMALL_BLOCKS)
  // The pages written so far become huge ones now (Linux 6.1 on); where the
  // system cannot, they stay as they are.
  madvise(p, bytes, MADV_COLLAPSE);
#endif
}

bool Move(void* from, size_t bytes, void* to) {
  if (!kPagesMove) return false;
#if defined(MREMAP_DONTUNMAP) && defined(MREMAP_FIXED)
  // The page tables move; `from` stays mapped, as fresh pages, so that no
  // other mapping can take its place within the block.
  return mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) !=
         MAP_FAILED;
#else
  return false;
#endif
}

bool PagesCanMove() {
#if defined(MREMAP_DONTUNMAP) && defined(MREMAP_FIXED)
  return kPagesMove;
#else
  return false;
#endif
}

void Release(void* p, size_t bytes) {
  if (p) munmap(p, bytes == 0 ? 1 : bytes);
}

}  // namespace kavinta::system_memory
