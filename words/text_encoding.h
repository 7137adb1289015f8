// Text encodings of the files the programs read and write. The programs work
// in Windows-1254 bytes throughout; a UTF-8 input is read as Windows-1254 on
// the way in, and Windows-1254 output can be written as UTF-8 on the way out.
// A UTF-16 input (Notepad's and Word's "Unicode") is turned into UTF-8 first
// and then read as a UTF-8 one.
//
//   EncodingDetector  tells a UTF-8 input from a Windows-1254 one.
//   Utf16OrderOf      tells a UTF-16 input, and its byte order, by its start.
//   Utf16ToUtf8       turns UTF-16 into UTF-8.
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
  /// UTF-16 in either byte order (Utf16OrderOf): read as UTF-8, its files
  /// written in UTF-8 after the byte order mark.
  kUtf16,
};

/// True for the encodings read as UTF-8, whose files are written in UTF-8.
inline bool IsUtf8(TextEncoding e) {
  return e == TextEncoding::kUtf8 || e == TextEncoding::kUtf8WithBom || e == TextEncoding::kUtf16;
}

/// True for the encodings whose files begin with the UTF-8 byte order mark.
inline bool WritesBom(TextEncoding e) {
  return e == TextEncoding::kUtf8WithBom || e == TextEncoding::kUtf16;
}

/// The byte that a character Windows-1254 lacks, and has no base letter in
/// it, is read as; also every byte that is not part of a valid UTF-8
/// character. Both programs drop it as a character outside their alphabet.
inline constexpr uint8_t kOutsideAlphabet = 0x7F;

/// The UTF-8 byte order mark, EF BB BF.
inline constexpr uint8_t kUtf8Bom[3] = {0xEF, 0xBB, 0xBF};

enum class Utf16Order { kNone, kLittleEndian, kBigEndian };

/// How many bytes of a text's start Utf16OrderOf looks at, at most.
inline constexpr size_t kUtf16Sample = 4096;

/// Whether a text beginning with p[0..n) (its first kUtf16Sample bytes, or
/// all of a shorter text) is UTF-16, and in which byte order: it begins
/// with the byte order mark FF FE or FE FF, or it has no mark and NUL bytes
/// in every other place: NUL as the high byte of a quarter of its
/// characters or more (ASCII characters and the Latin-1 letters ç ö ü â),
/// and hardly ever as the low one. A text in Windows-1254 or UTF-8 holds no
/// NUL byte but by accident.
Utf16Order Utf16OrderOf(const uint8_t* p, size_t n);

/// The size of the byte order mark p[0..n) begins with in `order` (2), or 0.
size_t Utf16MarkSize(Utf16Order order, const uint8_t* p, size_t n);

/// Turns UTF-16 into UTF-8, block by block; a block may end anywhere, in
/// the middle of a character included. A byte order mark is passed on as
/// any character (U+FEFF, EF BB BF). A surrogate without its pair, and an
/// odd byte at the end, become U+FFFD.
class Utf16ToUtf8 {
 public:
  /// The most Finish writes.
  static constexpr size_t kMaxFinishSize = 6;
  /// The most Convert writes for n bytes: a cut character finished by the
  /// block's first byte may give two.
  static constexpr size_t MaxOutput(size_t n) { return 3 * n + 3; }

  explicit Utf16ToUtf8(Utf16Order order) : big_endian_(order == Utf16Order::kBigEndian) {}

  /// Reads in[0..n) and writes at most MaxOutput(n) bytes to out (apart
  /// from in); returns the count written.
  size_t Convert(const uint8_t* in, size_t n, uint8_t* out);

  /// Ends the input: writes what a cut character leaves (kMaxFinishSize
  /// bytes at most) and returns the count. The converter is then ready for
  /// a new input.
  size_t Finish(uint8_t* out);

 private:
  bool big_endian_;
  bool has_byte_ = false;  // the first byte of a unit, its second still to come
  uint8_t byte_ = 0;
  uint16_t high_ = 0;  // a high surrogate waiting for its low one; 0 when none
};

/// The bytes characters are read as, and written from: Windows-1254, and
/// the letters of an alphabet that Windows-1254 lacks (ḥ, ā, ...), each
/// given a byte that Windows-1254 leaves to characters no word holds.
class CharacterBytes {
 public:
  static constexpr uint32_t kLatinEnd = 0x370;
  static constexpr uint32_t kAdditionalBegin = 0x1E00;
  static constexpr uint32_t kAdditionalEnd = 0x1F00;

  /// Windows-1254 alone.
  CharacterBytes();
  static const CharacterBytes& Windows1254();

  /// Reads the character `code_point` as `byte` and writes `byte` as it.
  /// What was read as `byte` before (its Windows-1254 character) is then
  /// read as kOutsideAlphabet. False for a code point outside the Latin
  /// tables (below kLatinEnd, or from kAdditionalBegin to kAdditionalEnd).
  bool Assign(uint32_t code_point, uint8_t byte);

  /// The byte a character is read as.
  uint8_t ByteOf(uint32_t code_point) const;
  /// The character a byte is written as (U+FFFD for the bytes Windows-1254
  /// leaves undefined).
  uint32_t CodePointOf(uint8_t byte) const { return code_points_[byte]; }

  /// For the reader's fast path: the bytes of U+0000..U+036F.
  const uint8_t* latin() const { return latin_; }
  /// The UTF-8 form of a byte: its length and bytes.
  uint8_t form_length(uint8_t byte) const { return form_length_[byte]; }
  const uint8_t* form(uint8_t byte) const { return forms_[byte]; }

 private:
  uint8_t latin_[kLatinEnd];
  uint8_t additional_[kAdditionalEnd - kAdditionalBegin];
  /// Applied to the bytes of the characters above both tables.
  uint8_t remap_[256];
  uint32_t code_points_[256];
  uint8_t form_length_[256];
  uint8_t forms_[256][4];
};

/// The Windows-1254 byte of exactly this character (no base letter), or 0.
uint8_t ExactWindows1254Byte(uint32_t code_point);
/// Whether a code point of the Latin tables is a letter.
bool IsLatinLetter(uint32_t code_point);
/// The capital of a letter of the Latin tables, with the Turkish rule (i to
/// İ, ı to I); the letter itself when it has none.
uint32_t CapitalOf(uint32_t code_point);
/// The small letter of a capital of the Latin tables, with the Turkish rule
/// (I to ı, İ to i); the letter itself when it is no capital.
uint32_t SmallOf(uint32_t code_point);
/// Appends the UTF-8 form of a code point.
void AppendUtf8(uint32_t code_point, std::string& out);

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

/// Whether the reader and the detector may take 16 bytes at a time where
/// the processor can (they may unless told otherwise); tests turn it off to
/// read as on a processor without it. Set it while nothing is read.
void AllowWideReading(bool allow);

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
  /// `bytes`: what characters are read as (null: Windows-1254).
  explicit Utf8Reader(int64_t start = 0, const CharacterBytes* bytes = nullptr)
      : bytes_(bytes != nullptr ? bytes : &CharacterBytes::Windows1254()), position_(start) {}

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

  const CharacterBytes* bytes_;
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
/// The same, with the bytes of an alphabet's own letters written as those
/// letters.
size_t Windows1254ToUtf8(const uint8_t* p, size_t n, uint8_t* out, const CharacterBytes& bytes);

/// Appends the UTF-8 form of the Windows-1254 bytes p[0..n) to out.
void AppendWindows1254AsUtf8(const uint8_t* p, size_t n, std::string& out);

/// A small file of the user's (settings, a stop list, a glossary) in UTF-8:
/// as it is when it is UTF-8 (without its byte order mark), else read as
/// Windows-1254, as the texts are told apart.
std::string FileTextAsUtf8(std::string_view file);

/// `s` without the blanks (spaces, tabs) and carriage returns at its ends,
/// as the lines of a user's small file are read.
std::string_view TrimmedBlanks(std::string_view s);

/// The fault of a line of a user's small file as the messages give it
/// ("satır 3: ...", UTF-8).
std::string LineFault(size_t line, std::string_view what);

/// The code point of the UTF-8 character at s[i] (valid UTF-8, as the
/// programs make it), and i moved past it.
uint32_t NextCodePointOf(std::string_view s, size_t& i);

}  // namespace kavinta
