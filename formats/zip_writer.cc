#include "formats/zip_writer.h"

#include <array>
#include <limits>

namespace kavinta {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// The record signatures and fixed fields.
constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kEndOfDirectory = 0x06054B50;
constexpr uint16_t kVersion = 20;                       // 2.0: what a stored entry needs
constexpr uint16_t kUtf8Names = 1 << 11;                // the names are UTF-8
constexpr uint16_t kDosTime = 0;                        // 00:00:00
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

void Little16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

void Little32(std::string& s, uint32_t v) {
  for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

/// The fields a local and a central header share, from "version needed" on.
void CommonFields(std::string& s, uint32_t crc, uint32_t size, size_t name_length) {
  Little16(s, kVersion);
  Little16(s, kUtf8Names);
  Little16(s, 0);  // stored
  Little16(s, kDosTime);
  Little16(s, kDosDate);
  Little32(s, crc);
  Little32(s, size);  // compressed
  Little32(s, size);  // uncompressed
  Little16(s, static_cast<uint16_t>(name_length));
  Little16(s, 0);  // no extra field
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void* p, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  crc = ~crc;
  for (size_t k = 0; k < n; ++k) crc = kCrcTable[(crc ^ bytes[k]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void ZipWriter::Put(std::string_view bytes) {
  out_.Write(bytes.data(), bytes.size());
  written_ += bytes.size();
}

void ZipWriter::BeginEntry(std::string_view name) {
  EndEntry();
  name_ = std::string(name);
  entry_.clear();
  open_ = true;
}

void ZipWriter::EndEntry() {
  if (!open_) return;
  open_ = false;
  constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();
  if (too_large_ || entry_.size() >= kMost || written_ >= kMost || name_.size() > 0xFFFF ||
      entries_.size() >= 0xFFFE) {
    too_large_ = true;
    return;
  }
  const Entry entry{name_, Crc32(0, entry_.data(), entry_.size()),
                    static_cast<uint32_t>(entry_.size()), static_cast<uint32_t>(written_)};
  std::string header;
  Little32(header, kLocalHeader);
  CommonFields(header, entry.crc, entry.size, entry.name.size());
  header += entry.name;
  Put(header);
  Put(entry_);
  entries_.push_back(entry);
  entry_.clear();
  entry_.shrink_to_fit();
}

bool ZipWriter::Finish() {
  EndEntry();
  const uint64_t directory_at = written_;
  std::string directory;
  for (const Entry& e : entries_) {
    Little32(directory, kCentralHeader);
    Little16(directory, kVersion);  // made by: 2.0, MS-DOS attributes
    CommonFields(directory, e.crc, e.size, e.name.size());
    Little16(directory, 0);  // no comment
    Little16(directory, 0);  // disk 0
    Little16(directory, 0);  // internal attributes
    Little32(directory, 0);  // external attributes
    Little32(directory, e.offset);
    directory += e.name;
  }
  if (too_large_ || directory_at + directory.size() >= std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  std::string end;
  Little32(end, kEndOfDirectory);
  Little16(end, 0);  // this disk
  Little16(end, 0);  // the directory's disk
  Little16(end, static_cast<uint16_t>(entries_.size()));
  Little16(end, static_cast<uint16_t>(entries_.size()));
  Little32(end, static_cast<uint32_t>(directory.size()));
  Little32(end, static_cast<uint32_t>(directory_at));
  Little16(end, 0);  // no comment
  Put(directory);
  Put(end);
  return true;
}

}  // namespace kavinta
