// Text encodings of the files the programs read and write. The programs work
// in Windows-1254 bytes throughout; a UTF-8 input is read as Windows-1254 on
// the way in, and Windows-1254 output can be written as UTF-8 on the way out.
//
//   EncodingDetector  tells a UTF-8 input from a Windows-1254 one.
//   Utf8Reader        reads UTF-8 as Windows-1254, one byte per character.
//   Windows1254ToUtf8 writes Windows-1254 bytes as UTF-8.
//
// Both readers take the input block by block; a block may end anywhere, in
// the middle of a character included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavinta {

enum class TextEncoding {
  kWindows1254,
  kUtf8,         // valid UTF-8 with at least one multi-byte character, no mark
  kUtf8WithBom,  // begins with the byte order mark, then valid UTF-8
  /// Begins with the byte order mark, then goes on in something that is not
  /// UTF-8 (a Windows-1254 text that an editor marked): read as Windows-1254
  /// after the mark, its files written in Windows-1254.
  kWindows1254AfterBom,
};

/// True for the UTF-8 encodings, whose files are written in UTF-8 too.
inline bool IsUtf8(TextEncoding e) {
  return e == TextEncoding::kUtf8 || e == TextEncoding::kUtf8WithBom;
}

/// The byte that a character Windows-1254 lacks, and has no base letter in
/// it, is read as; also every byte that is not part of a valid UTF-8
/// character. Both programs drop it as a character outside their alphabet.
inline constexpr uint8_t kOutsideAlphabet = 0x7F;

/// The UTF-8 byte order mark, EF BB BF.
inline constexpr uint8_t kUtf8Bom[3] = {0xEF, 0xBB, 0xBF};

namespace text_encoding_internal {

// Where the decoding of one UTF-8 character stands; it carries a character
// that a block cuts to the next block. The detector and the reader decode
// through the same steps, so the detector's count of the reader's output is
// exact.
struct Utf8Sequence {
  uint32_t code_point = 0;
  uint8_t bytes_seen = 0;     // of the character being decoded; 0 between characters
  uint8_t bytes_missing = 0;  // continuation bytes still to come
  uint8_t next_min = 0x80;    // the range the next continuation byte must fall in
  uint8_t next_max = 0xBF;
};

}  // namespace text_encoding_internal

/// Tells the encoding of an input fed to it block by block. The input is
/// UTF-8 when it is valid UTF-8 from start to end, and begins with the byte
/// order mark or holds at least one multi-byte character (valid: no
/// overlong form, no surrogate, nothing above U+10FFFF, nothing cut off at
/// the end). Anything else is Windows-1254, after the mark if it has one.
class EncodingDetector {
 public:
  /// A detector of a text from its byte `start` on, which must begin a
  /// character; `marked`: the text begins with the byte order mark.
  explicit EncodingDetector(int64_t start = 0, bool marked = false)
      : position_(start), has_bom_(marked) {}

  void Feed(const uint8_t* p, size_t n);

  /// Takes in what `after` found, a detector of the bytes that follow those
  /// fed here (made with their place, and with `marked` as this text is),
  /// as if they had been fed here; what was fed here must end between
  /// characters (after a line feed, say).
  void Join(const EncodingDetector& after) {
    sequence_ = after.sequence_;
    position_ = after.position_;
    converted_size_ += after.converted_size_;
    has_invalid_ = has_invalid_ || after.has_invalid_;
    has_multibyte_ = has_multibyte_ || after.has_multibyte_;
  }

  /// The encoding of everything fed, once the last block has been fed.
  TextEncoding Result() const;

  /// True when what was fed already settles the answer as Windows-1254 (an
  /// invalid sequence): the rest need not be fed.
  bool settled() const { return has_invalid_; }

  /// The number of bytes Utf8Reader gives for everything fed (Convert and
  /// Finish together); only counted when Result() is a UTF-8 one.
  int64_t converted_size() const;

 private:
  text_encoding_internal::Utf8Sequence sequence_;
  int64_t position_ = 0;  // input bytes fed before the current block
  int64_t converted_size_ = 0;
  bool has_bom_ = false;
  bool has_invalid_ = false;
  bool has_multibyte_ = false;
};

/// Reads UTF-8 as Windows-1254, block by block. Every character becomes one
/// byte: its Windows-1254 byte; else the Windows-1254 byte of its base letter
/// (ā to a, ṣ to s, ǖ to ü); else kOutsideAlphabet. A byte order mark at the
/// very start gives nothing. Each byte that is not part of a valid character
/// becomes kOutsideAlphabet.
class Utf8Reader {
 public:
  /// The most Finish() writes.
  static constexpr size_t kMaxFinishSize = 3;

  /// A reader of a text from its byte `start` on, which must begin a
  /// character: only a mark at byte 0 is the text's byte order mark.
  explicit Utf8Reader(int64_t start = 0) : position_(start) {}

  /// Reads in[0..n) and writes at most n bytes to out; returns the count
  /// written. out is either in itself (reading in place) or apart from it.
  /// A character the block cuts is finished by the next call. After a cut
  /// sequence that turns out to be invalid, up to 3 bytes of output can come
  /// out of a later call (or Finish) than the input they belong to.
  size_t Convert(const uint8_t* in, size_t n, uint8_t* out);

  /// Ends the input: writes what is still owed (kOutsideAlphabet for a
  /// sequence cut off at the end) to out, which has room for kMaxFinishSize
  /// bytes, and returns the count. The reader is then ready for a new input.
  size_t Finish(uint8_t* out);

 private:
  void Hold(uint8_t byte);

  text_encoding_internal::Utf8Sequence sequence_;
  int64_t position_ = 0;  // input bytes read before the current block
  // Output waiting for room, oldest first: at most the 3 bytes of a broken
  // sequence from earlier blocks, and the byte after them for a moment.
  uint8_t held_[4] = {};
  uint8_t held_count_ = 0;
};

/// Writes the UTF-8 form of the Windows-1254 bytes p[0..n) to out, which has
/// room for 3 * n bytes; returns the count written. The bytes Windows-1254
/// leaves undefined are written as U+FFFD.
size_t Windows1254ToUtf8(const uint8_t* p, size_t n, uint8_t* out);

/// Appends the UTF-8 form of the Windows-1254 bytes p[0..n) to out.
void AppendWindows1254AsUtf8(const uint8_t* p, size_t n, std::string& out);

}  // namespace kavinta
