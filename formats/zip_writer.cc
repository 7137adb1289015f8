#include "formats/zip_writer.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace kavinta {
namespace {

// The record signatures and fixed fields.
constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kDataDescriptor = 0x08074B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kEndOfDirectory = 0x06054B50;
constexpr uint16_t kVersion = 20;        // 2.0: what a deflated entry and a data descriptor need
constexpr uint16_t kFlags = (1 << 11)    // the names are UTF-8
                            | (1 << 3);  // the sizes follow the entry
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kDosTime = 0;                        // 00:00:00
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
// A size or an offset of this or more needs ZIP64.
constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();

// The deflater: raw deflate (no zlib header), as ZIP stores it, at the
// fastest level. XML of short paragraphs repeats so much that the slower
// levels gain little: the body of an index of 5 million words (170 MB of
// XML) deflates to 17 MB in under a second at level 1; level 6 takes about
// three times as long for 15 % less, level 9 twenty times.
constexpr int kLevel = 1;
constexpr int kWindowBits = -15;
constexpr int kMemoryLevel = 8;
// The bytes gathered before each call of the deflater, and the room for
// what it gives back.
constexpr size_t kInBytes = size_t{64} << 10;
constexpr size_t kOutBytes = size_t{64} << 10;

void Little16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

void Little32(std::string& s, uint32_t v) {
  for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

/// The fields a local and a central header share, from "version needed" on.
void CommonFields(std::string& s, uint32_t crc, uint32_t compressed, uint32_t size,
                  size_t name_length) {
  Little16(s, kVersion);
  Little16(s, kFlags);
  Little16(s, kDeflated);
  Little16(s, kDosTime);
  Little16(s, kDosDate);
  Little32(s, crc);
  Little32(s, compressed);
  Little32(s, size);
  Little16(s, static_cast<uint16_t>(name_length));
  Little16(s, 0);  // no extra field
}

// zlib's memory comes from the large blocks, whose failures tests can
// plan; each block keeps its size in front of what zlib sees.
constexpr size_t kSizeRoom = 16;

voidpf ReserveForZlib(voidpf, uInt items, uInt size) {
  const size_t bytes = size_t{items} * size + kSizeRoom;
  void* block = ReserveLarge(bytes, Pages::kSmall);
  if (block == nullptr) return Z_NULL;
  std::memcpy(block, &bytes, sizeof bytes);
  return static_cast<uint8_t*>(block) + kSizeRoom;
}

void ReleaseForZlib(voidpf, voidpf address) {
  void* block = static_cast<uint8_t*>(address) - kSizeRoom;
  size_t bytes;
  std::memcpy(&bytes, block, sizeof bytes);
  ReleaseLarge(block, bytes);
}

}  // namespace

struct ZipWriter::Deflater {
  z_stream stream{};
  ~Deflater() { deflateEnd(&stream); }
};

uint32_t Crc32(uint32_t crc, const void* p, size_t n) {
  return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(p), n));
}

ZipWriter::ZipWriter(OutputFile& out) : out_(out) {}

ZipWriter::~ZipWriter() = default;

std::string ZipWriter::error() const {
  switch (failure_) {
    case Failure::kNone:
      break;
    case Failure::kTooLarge:
      return "belge çok büyük (4 GiB sınırı aşılıyor)";
    case Failure::kNoMemory:
      return "bellek yetmedi";
  }
  return "";
}

void ZipWriter::Put(std::string_view bytes) {
  if (failed()) return;
  out_.Write(bytes.data(), bytes.size());
  written_ += bytes.size();
}

bool ZipWriter::Ready() {
  if (deflater_) return true;
  auto deflater = std::make_unique<Deflater>();
  deflater->stream.zalloc = ReserveForZlib;
  deflater->stream.zfree = ReleaseForZlib;
  // With these arguments the one failure is memory (Z_MEM_ERROR).
  if (!buffers_.Reserve(kInBytes + kOutBytes, Pages::kSmall) ||
      deflateInit2(&deflater->stream, kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    deflater->stream.zfree = nullptr;  // nothing for deflateEnd to free
    Fail(Failure::kNoMemory);
    return false;
  }
  deflater_ = std::move(deflater);
  return true;
}

void ZipWriter::BeginEntry(std::string_view name) {
  EndEntry();
  if (name.size() > 0xFFFF || entries_.size() >= 0xFFFE || written_ >= kMost) {
    Fail(Failure::kTooLarge);
  }
  if (failed() || !Ready()) return;
  deflateReset(&deflater_->stream);
  entry_ = Entry{std::string(name), 0, 0, 0, static_cast<uint32_t>(written_)};
  entry_size_ = 0;
  entry_compressed_ = 0;
  in_used_ = 0;
  open_ = true;
  std::string header;
  Little32(header, kLocalHeader);
  CommonFields(header, 0, 0, 0, name.size());  // the sizes follow the entry
  header += name;
  Put(header);
}

void ZipWriter::Write(std::string_view bytes) {
  while (!bytes.empty() && open_ && !failed()) {
    const size_t k = std::min(bytes.size(), kInBytes - in_used_);
    std::memcpy(buffers_.get() + in_used_, bytes.data(), k);
    in_used_ += k;
    bytes.remove_prefix(k);
    if (in_used_ == kInBytes) Deflate(false);
  }
}

void ZipWriter::Deflate(bool finish) {
  uint8_t* in = buffers_.get();
  uint8_t* out = in + kInBytes;
  if (entry_size_ + in_used_ >= kMost) Fail(Failure::kTooLarge);
  if (failed()) return;
  entry_.crc = Crc32(entry_.crc, in, in_used_);
  entry_size_ += in_used_;
  z_stream& z = deflater_->stream;
  z.next_in = in;
  z.avail_in = static_cast<uInt>(in_used_);
  in_used_ = 0;
  for (;;) {
    z.next_out = out;
    z.avail_out = static_cast<uInt>(kOutBytes);
    const int result = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
    const size_t made = kOutBytes - z.avail_out;
    entry_compressed_ += made;
    Put(std::string_view(reinterpret_cast<const char*>(out), made));
    if (result == Z_STREAM_ERROR || (finish ? result == Z_STREAM_END : z.avail_out != 0)) break;
  }
}

void ZipWriter::EndEntry() {
  if (!open_) return;
  open_ = false;
  Deflate(true);
  if (entry_compressed_ >= kMost || written_ >= kMost) Fail(Failure::kTooLarge);
  if (failed()) return;
  entry_.compressed = static_cast<uint32_t>(entry_compressed_);
  entry_.size = static_cast<uint32_t>(entry_size_);
  std::string descriptor;
  Little32(descriptor, kDataDescriptor);
  Little32(descriptor, entry_.crc);
  Little32(descriptor, entry_.compressed);
  Little32(descriptor, entry_.size);
  Put(descriptor);
  entries_.push_back(std::move(entry_));
}

bool ZipWriter::Finish() {
  EndEntry();
  const uint64_t directory_at = written_;
  std::string directory;
  for (const Entry& e : entries_) {
    Little32(directory, kCentralHeader);
    Little16(directory, kVersion);  // made by: 2.0, MS-DOS attributes
    CommonFields(directory, e.crc, e.compressed, e.size, e.name.size());
    Little16(directory, 0);  // no comment
    Little16(directory, 0);  // disk 0
    Little16(directory, 0);  // internal attributes
    Little32(directory, 0);  // external attributes
    Little32(directory, e.offset);
    directory += e.name;
  }
  if (directory_at + directory.size() >= kMost) Fail(Failure::kTooLarge);
  if (failed()) return false;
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
