// The ZIP container of the documents the programs write beside their text
// files (a Word document is a ZIP package of XML parts). Entries are
// stored, not compressed, each with its CRC-32, in the order written, under
// a fixed time (1980-01-01 00:00) so that the same content gives the same
// bytes; the central directory follows them. An entry's bytes are gathered
// until it ends, as its local header, which comes first, holds its size.
// A container that would need ZIP64 (an entry or the whole of 4 GiB or
// more, or 65,535 entries or more) fails: Finish says so and writes no
// directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_system.h"

namespace kavinta {

/// The CRC-32 of ZIP (the polynomial 0xEDB88320), continued from `crc`
/// over p[0..n); start from 0.
uint32_t Crc32(uint32_t crc, const void* p, size_t n);

class ZipWriter {
 public:
  explicit ZipWriter(OutputFile& out) : out_(out) {}

  /// Begins an entry named `name` (a path with "/", UTF-8); ends the
  /// entry before it, if any.
  void BeginEntry(std::string_view name);
  /// Appends to the entry begun last.
  void Write(std::string_view bytes) { entry_.append(bytes); }
  /// Ends the last entry and writes the central directory; false when the
  /// container would need ZIP64.
  bool Finish();

 private:
  struct Entry {
    std::string name;
    uint32_t crc;
    uint32_t size;
    uint32_t offset;  // of its local header
  };
  void EndEntry();
  void Put(std::string_view bytes);

  OutputFile& out_;
  std::vector<Entry> entries_;
  std::string name_;   // of the entry being gathered
  std::string entry_;  // its bytes
  bool open_ = false;
  bool too_large_ = false;
  uint64_t written_ = 0;
};

}  // namespace kavinta
