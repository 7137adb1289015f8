// The sort-key codec.
//
// Records are sorted by plain unsigned byte order. In Windows-1254 that order
// is not the extended Turkish alphabet, so before a word or location is
// stored, the encoder replaces each character of the program's code table by a
// short ASCII code that sorts where the character belongs:
//   - a letter's code is its base letter followed by bytes that sort after
//     every ordinary continuation ("ç" -> "czzzz" sorts after every "c..."
//     word and before "d"); ñ and N share "nzzz" and end in "1" and "2";
//   - "+" and "-" become "@yyyy" and "@zzzz": after the digits, before a.
// The index program (kavinta23) has 12 codes of 5 bytes, with rows for the capitals
// D and N; the frequency program (kavinta20a) 10 codes of 4 bytes.
//
// The decoder turns every occurrence of a code back into its character, also
// one that stood in the input in plain letters (the word "czzzz" decodes as
// "ç"); a code cut short by a length limit is not a code and stays.
#pragma once

#include <cstdint>

#include "words/byte_string.h"

namespace kavinta {

/// One program's code table: its characters and their codes, row by row.
/// The built-in tables below; an alphabet of the user's makes its own.
struct CodeTable {
  static constexpr int kMaxRows = 64;
  int rows;                      ///< 12 (index program) or 10 (frequency program)
  int code_len;                  ///< 5 or 4: every code of a table has this length
  uint8_t characters[kMaxRows];  ///< the characters, in row order
  char codes[kMaxRows][6];       ///< the codes, in row order
};

/// The index program (kavinta23): + - ç D é ğ ı ñ N ö ş ü, 5-byte codes.
inline constexpr CodeTable kCodes23 = {
    12,
    5,
    {'+', '-', 0xE7, 'D', 0xE9, 0xF0, 0xFD, 0xF1, 'N', 0xF6, 0xFE, 0xFC},
    {"@yyyy", "@zzzz", "czzzz", "dzzzz", "ezzzz", "gzzzz", "hzzzz", "nzzz1", "nzzz2", "ozzzz",
     "szzzz", "uzzzz"},
};
/// The frequency program (kavinta20a): + - ç é ğ ı ñ ö ş ü, 4-byte codes.
inline constexpr CodeTable kCodes20a = {
    10,
    4,
    {'+', '-', 0xE7, 0xE9, 0xF0, 0xFD, 0xF1, 0xF6, 0xFE, 0xFC},
    {"@yyy", "@zzz", "czzz", "ezzz", "gzzz", "hzzz", "nzzz", "ozzz", "szzz", "uzzz"},
};

/// Whether every code of the table holds a "y" or a "z".
constexpr bool EveryCodeHoldsYOrZ(const CodeTable& t) {
  for (int r = 0; r < t.rows; ++r) {
    bool holds = false;
    for (int k = 0; k < t.code_len; ++k)
      holds = holds || t.codes[r][k] == 'y' || t.codes[r][k] == 'z';
    if (!holds) return false;
  }
  return true;
}
static_assert(EveryCodeHoldsYOrZ(kCodes23) && EveryCodeHoldsYOrZ(kCodes20a),
              "MayHoldCode looks for a y or a z");

/// False when p[0..n) holds no code of either table, so that decoding it
/// would change nothing: the bytes hold no "y" and no "z".
inline bool MayHoldCode(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (p[i] == 'y' || p[i] == 'z') return true;
  }
  return false;
}

/// The lookups the encoder and decoder derive from a table: made at
/// compile time for the two built-in tables, once for a table of the
/// user's alphabet (MakeCodeIndex).
struct CodeIndex {
  /// What the encoder writes for each byte: the byte itself or its code, in
  /// the low bytes (first byte lowest), and the number of bytes in the top one.
  uint64_t replacement[256];
  /// The rows whose code begins with the byte, as a bit set.
  uint64_t rows_of_first[256];
  /// How many input bytes the encoder can take with whole 8-byte writes and
  /// stay within the 255-byte output.
  int whole_writes;
  /// Every code's second and third bytes are one y or z twice (as in both
  /// built-in tables): a code can begin only before such a pair, and the
  /// decoder passes over the bytes between.
  bool codes_after_pairs;
};
CodeIndex MakeCodeIndex(const CodeTable& t);

/// The encoder: strips trailing periods from in[0..n), then replaces every
/// table character by its code, into out, which has room for 255 bytes;
/// returns the encoded length (at most 255: a cut may fall inside a code).
/// The result can be empty. `in` and `out` must not overlap.
int Encode(const uint8_t* in, int n, uint8_t* out, const CodeTable& t);
int Encode(const uint8_t* in, int n, uint8_t* out, const CodeIndex& index);

/// The decoder, in place: replaces every occurrence of every code by its
/// character; returns the decoded length (at most n).
int Decode(uint8_t* p, int n, const CodeTable& t);
int Decode(uint8_t* p, int n, const CodeTable& t, const CodeIndex& index);

}  // namespace kavinta
