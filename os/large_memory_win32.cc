// Large blocks on Windows: committed at once, so that writing any page of
// the block can never fail later. Committing counts against the system's
// commit limit but uses no memory: a page is given memory, zero-filled, when
// it is first touched.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "os/large_memory.h"

namespace kavinta::system_memory {

// The heap needs nothing: a thread takes no address space of its own there.
void ShareOneHeapArena() {}

void* Reserve(size_t bytes, Pages) {
  if (bytes == 0) bytes = 1;
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void* Resize(void* p, size_t bytes, size_t new_bytes) {
  // A block cannot grow in place for certain: a new one takes the bytes.
  void* moved = Reserve(new_bytes, Pages::kHuge);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, std::min(bytes, new_bytes));
  Release(p, bytes);
  return moved;
}

void Forget(void* p, size_t bytes) { VirtualFree(p, bytes, MEM_DECOMMIT); }

// Large pages need a privilege the programs do not ask for.
void PreferHugePages(void*, size_t) {}

// Pages cannot move between blocks here: the caller copies.
bool Move(void*, size_t, void*) { return false; }
bool PagesCanMove() { return false; }

void Release(void* p, size_t) {
  if (p) VirtualFree(p, 0, MEM_RELEASE);
}

}  // namespace kavinta::system_memory
