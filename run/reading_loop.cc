#include "run/reading_loop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kavinta {
namespace {

/// The first byte of p[0..n) that ends a line or the input, or n.
size_t FindLineEnd(const uint8_t* p, size_t n) {
  size_t k = 0;
  // Eight bytes at a time: a byte below 0x20 is rare in a text but for the
  // tab, so most words pass without a look at their bytes one by one.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  for (; k + 8 <= n; k += 8) {
    uint64_t v;
    std::memcpy(&v, p + k, 8);
    if (((v - kOnes * 0x20) & ~v & kHighs) != 0) break;  // some byte below 0x20
  }
  for (; k < n; ++k) {
    const uint8_t b = p[k];
    if (b == '\n' || b == '\r' || b == 0x1A) return k;
  }
  return n;
}

}  // namespace

// The functions the reading spends its time in are marked hot: this loop,
// the sinks' Take (and the index sink's StoreWord), the record list's
// Append and the value table's Key and Intern. The compiler keeps them
// together, apart from the rest of the code, so that they share fewer
// cache lines and a change elsewhere does not move them (which alone made
// the reading up to 5 % slower or faster).
[[gnu::hot]] bool ReadLines(InputFile* input, LineSink& sink, const RecordList& records,
                            int64_t input_size, int64_t& bytes_read, PhaseProgress& progress) {
  if (!input) return true;
  // A block of 256 KiB, or less for a smaller input of known size (a read
  // past its size still finds its end).
  const size_t kBlock = input_size > 0 && input_size < (1 << 18)
                            ? static_cast<size_t>(input_size) + 1
                            : size_t{1} << 18;
  std::unique_ptr<uint8_t[]> block(new uint8_t[kBlock]);
  int64_t count = bytes_read;
  bool in_line = false;    // bytes of the current line have been read
  bool after_cr = false;   // the last block ended with CR: an LF next is part of it
  bool need_check = true;  // at a line start: look at the record list first
  // Once the list is full, reading stops. The rest of the input then only
  // tells whether it held a word that was dropped (the list notes a refused
  // record), so the final screen does not claim words were lost when only
  // blank or wordless lines followed. Nothing is counted or drawn meanwhile.
  bool probing = false;
  bool stop = false;
  auto end_line = [&] {
    in_line = false;
    need_check = true;
    sink.LineEnd();
    if (probing) return;
    ++count;
    bytes_read = count;
    progress.Step(count, input_size);
  };
  while (!stop) {
    long got = input->Read(block.get(), kBlock);
    if (got < 0) {
      bytes_read = count;
      return probing;  // a read error after the list filled loses nothing
    }
    if (got == 0) break;
    // A line may span many blocks and an input of unknown size shows no
    // progress: without this the screen could stay unshown and a signal
    // unheeded until the reading ends.
    progress.Tick();
    const uint8_t* p = block.get();
    const uint8_t* const end = p + got;
    if (after_cr) {
      after_cr = false;
      if (*p == '\n') ++p;
    }
    while (p < end) {
      if (need_check) {
        if (records.refused() || records.out_of_memory()) {
          stop = true;
          break;
        }
        if (records.full()) probing = true;
        need_check = false;
      }
      const size_t piece = FindLineEnd(p, static_cast<size_t>(end - p));
      if (piece > 0) {
        sink.Take(p, piece);
        if (!probing) count += static_cast<int64_t>(piece);
        in_line = true;
        p += piece;
        continue;
      }
      const uint8_t q = *p++;
      if (q == '\n') {
        end_line();
      } else if (q == '\r') {
        end_line();
        if (p < end) {
          if (*p == '\n') ++p;
        } else {
          after_cr = true;
        }
      } else {
        // 0x1A, the end of the input: it ends the line it stands in; at a
        // line start there is no further line to pass.
        if (in_line) end_line();
        bytes_read = count;
        return true;
      }
    }
    if ((records.refused() || records.out_of_memory()) && need_check) break;
  }
  // The last line needs no line end; it is passed all the same.
  if (in_line && !stop) end_line();
  bytes_read = count;
  return true;
}

}  // namespace kavinta
