// The ZIP container of the documents the programs write beside their text
// files (a Word document is a ZIP package of XML parts). Entries are
// deflated (zlib) as they are written and go straight to the output, so
// that a part of hundreds of megabytes is never held whole: each local
// header comes without sizes, and a data descriptor after the entry gives
// its CRC-32 and sizes, as the central directory at the end does. Entries
// keep the order written and a fixed time (1980-01-01 00:00), so that the
// same content gives the same bytes.
//
// A container that would need ZIP64 (an entry or the whole of 4 GiB or
// more, or 65,535 entries or more) fails: Finish says so and writes no
// directory. Memory the deflater cannot have fails the same way, never
// with an exception. What was written before a failure stays in the
// output, which its writer then does not put in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_system.h"
#include "os/large_memory.h"

namespace kavinta {

/// The CRC-32 of ZIP (the polynomial 0xEDB88320), continued from `crc`
/// over p[0..n); start from 0.
uint32_t Crc32(uint32_t crc, const void* p, size_t n);

class ZipWriter {
 public:
  explicit ZipWriter(OutputFile& out);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  /// Begins an entry named `name` (a path with "/", UTF-8); ends the
  /// entry before it, if any.
  void BeginEntry(std::string_view name);
  /// Appends to the entry begun last.
  void Write(std::string_view bytes);
  /// Ends the last entry and writes the central directory; false when the
  /// container would need ZIP64 or memory was not enough (error()).
  bool Finish();
  /// Why the container failed, in Turkish (UTF-8) for the user; empty while
  /// it has not. A failure of the output itself is the output's to report.
  std::string error() const;

 private:
  struct Entry {
    std::string name;
    uint32_t crc;
    uint32_t compressed;
    uint32_t size;
    uint32_t offset;  // of its local header
  };
  enum class Failure { kNone, kTooLarge, kNoMemory };
  struct Deflater;

  /// Makes the deflater and its buffers the first time; false (and the
  /// container failed) when memory is not enough.
  bool Ready();
  void EndEntry();
  /// Deflates in_[0..in_used_) into the output, and with `finish` ends
  /// the entry's stream.
  void Deflate(bool finish);
  void Put(std::string_view bytes);
  void Fail(Failure failure) {
    if (failure_ == Failure::kNone) failure_ = failure;
  }
  bool failed() const { return failure_ != Failure::kNone; }

  OutputFile& out_;
  std::unique_ptr<Deflater> deflater_;
  LargeBlock buffers_;  // the bytes waiting to be deflated, then the deflated bytes
  size_t in_used_ = 0;
  std::vector<Entry> entries_;
  Entry entry_{};  // the open entry; its sizes grow as it is written
  uint64_t entry_size_ = 0;
  uint64_t entry_compressed_ = 0;
  bool open_ = false;
  Failure failure_ = Failure::kNone;
  uint64_t written_ = 0;
};

}  // namespace kavinta
