// Large blocks on Windows: committed at once, so that writing any page of
// the block can never fail later. Committing counts against the system's
// commit limit but uses no memory: a page is given memory, zero-filled, when
// it is first touched.
#include <windows.h>

#include "os/large_memory.h"

namespace kavinta {

void* ReserveLarge(size_t bytes) {
  if (bytes == 0) bytes = 1;
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ForgetLarge(void* p, size_t bytes) { VirtualFree(p, bytes, MEM_DECOMMIT); }

// Pages cannot move between blocks here: the caller copies.
bool MoveLarge(void*, size_t, void*) { return false; }

void ReleaseLarge(void* p, size_t) {
  if (p) VirtualFree(p, 0, MEM_RELEASE);
}

}  // namespace kavinta
