// The input as the line sinks read it: Windows-1254 bytes. A UTF-8 input is
// told apart before reading (it is valid UTF-8 from start to end, and begins
// with the byte order mark or holds at least one multi-byte character) and
// converted on the way in, one byte per character; any other input is read
// as it is, after the byte order mark if it has one (a Windows-1254 text an
// editor marked: TextEncoding::kWindows1254AfterBom).
//
// Telling takes a pass over the input before the reading: it stops at once
// at the first sequence that is not UTF-8, so a Windows-1254 text with
// Turkish letters costs next to nothing; a UTF-8 text is read twice (a large
// file in two halves at once, noting line starts from which a part of the
// converted text can be read on another thread). An input that cannot go
// back to its start (a pipe) is decided on what it has shown by its first
// mebibyte (a byte order mark, an invalid sequence, or valid multi-byte
// characters; pure ASCII so far reads as Windows-1254), and that beginning
// is replayed to the reading.
//
// A UTF-16 text is told first, by its first bytes (a byte order mark, or NUL
// in every other byte), and turned into marked UTF-8, which is then read as
// any UTF-8 text (TextEncoding::kUtf16).
#pragma once

#include <memory>

#include "os/file_system.h"
#include "run/program.h"
#include "words/text_encoding.h"

namespace kavinta {

struct DecodedInput {
  /// Reads Windows-1254 bytes; its Size() is the number it gives (-1 when
  /// unknown). Null when the raw input was null.
  std::unique_ptr<InputFile> input;
  TextEncoding encoding = TextEncoding::kWindows1254;
  /// The pass that tells the encoding could not read the input.
  bool read_error = false;
};

/// Tells the encoding of `raw` and returns it ready for reading. `progress`
/// is ticked while the input is looked at. A file of the split size or
/// more (SplitSizes::read_bytes) is looked at in two halves at once where a
/// second thread may run; what it tells is the same.
/// A UTF-8 text reads its characters as `characters` says (null:
/// Windows-1254), which must outlive the input.
DecodedInput DecodeInput(std::unique_ptr<InputFile> raw, PhaseProgress& progress,
                         const CharacterBytes* characters = nullptr);

}  // namespace kavinta
