// The alphabet words are filed, sorted and shown in: the built-in one, or
// one the user writes in a file of one line, as the index writes its own:
//
//   Sıra: a=â b c ç d D e é f g ğ h ı i=î j k l m n ñ N o ö p q r s ş t u=û ü v w x y z
//
// Letters stand in sort order, separated by spaces. "a=â" folds â into a:
// it is filed and shown as a. "h/ḥ/ḫ" gives three letters one place in the
// order: words are shown as written, and such letters decide the order only
// between words that are otherwise equal, in the order listed. Each
// letter's capital folds to it (I to ı, İ to i), unless the capital is
// listed as a letter of its own, as D and N are; the frequency program
// lowers every capital whatever the alphabet lists. Digits and the signs of
// locations and suffixes keep their meaning; any other character is left
// out of words.
//
// The programs hold text as one byte per character: Windows-1254, and for a
// letter Windows-1254 lacks (ḥ, ā, ...), a byte it gives to characters no
// word holds (CharacterBytes), read from a UTF-8 text and written back as
// that letter.
//
// The records sort as plain bytes through the sort-key codec: each letter
// that the plain byte order would misplace gets a code (sort_key.h) after
// its ASCII anchor, the nearest a-z letter before it ("ç" after c is
// "czzzz"); several after one anchor end in a digit instead ("nzzz1",
// "nzzz2"), and those after z take "{" as their anchor, those before a "`".
// The built-in alphabet gives exactly the built-in code tables; any other
// fills its codes with "~" ("c~~~~"), which no text holds, so that a word
// never spells a code. A letter of
// a "/" place is coded as the place's first letter; after each stretch of
// the word that holds such a letter (a head or a suffix: the stretches end
// at "." and "-"), a mark tells which: ":" (or "[" before a "-") and one
// digit per character of the stretch, up to its last variant letter (0 for
// the first letter of a place). The mark sorts after "." and the digits and
// before every letter, so that "ḥal" follows "hal" and its forms "hal.de",
// and a head's forms stay together.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "words/sort_key.h"
#include "words/text_encoding.h"

namespace kavinta {

/// How one program reads, codes and decodes words in one alphabet.
struct WordCoding {
  /// What an input byte is: 0 (dropped), ' ' (a separator) or the byte it
  /// is filed under; for a Windows-1254 input [0] and a UTF-8 one [1].
  uint8_t classes[2][256];
  /// What each input byte adds to a word (the readers' lookups), [0] and
  /// [1] as `classes`: the encoded bytes in the low bytes (first byte
  /// lowest), kVariantShift the letter's place in its "/" place, kPeriod and
  /// kDash for the two signs, the number of bytes in the top byte; kEndsWord
  /// for a separator, 0 for a dropped byte.
  uint64_t encoded[2][256];
  static constexpr uint64_t kEndsWord = ~uint64_t{0};
  static constexpr int kCountShift = 56;
  static constexpr uint64_t kPeriod = uint64_t{1} << 55;
  static constexpr uint64_t kDash = uint64_t{1} << 54;
  static constexpr int kVariantShift = 40;
  static constexpr uint64_t kVariantMask = uint64_t{0xFF} << kVariantShift;
  /// Set in kEndsWord and in the entry of every letter of a "/" place but
  /// its first: the readers' fast loops test for both at once.
  static constexpr uint64_t kRare = uint64_t{1} << 63;
  /// The number of encoded bytes of an entry.
  static int CountOf(uint64_t entry) { return static_cast<int>((entry >> kCountShift) & 0x7F); }

  CodeTable codes;
  CodeIndex index;
  /// The built-in codes ("czzzz"), which a text can spell; an alphabet of
  /// the user's fills its codes with kUnspelledFiller instead.
  bool codes_may_be_spelled = false;

 private:
  int DecodeCodesAndMarks(uint8_t* p, int n) const;

 public:
  /// Whether a place holds letters joined by "/": words then carry marks.
  bool has_variants = false;
  /// Whether a mark ends each stretch between "." and "-" (the index
  /// program) or only the word (the frequency program).
  bool marks_at_signs = false;
  /// The letters of each "/" place, by its first letter, in the order
  /// listed (at most kMostVariants).
  static constexpr int kMostVariants = 10;
  std::array<std::array<uint8_t, kMostVariants>, 256> variant_letters{};
  std::array<uint8_t, 256> variant_count{};

  /// The bytes of an encoded word back as its characters, in place: codes
  /// and marks; returns the decoded length (at most n).
  int Decode(uint8_t* p, int n) const {
    // Most words of the built-in alphabet hold no code: nothing to do.
    if (codes_may_be_spelled && !has_variants && !MayHoldCode(p, n)) return n;
    return DecodeCodesAndMarks(p, n);
  }
};

/// What fills the codes of an alphabet of the user's after their anchor
/// ("c~~~~" for ç): a byte no word holds, so that no text spells a code.
inline constexpr char kUnspelledFiller = '~';

/// The marks that follow a stretch with "/" letters.
inline constexpr uint8_t kVariantMark = ':';
inline constexpr uint8_t kVariantMarkBeforeDash = '[';

class Alphabet {
 public:
  /// The built-in alphabet.
  static const Alphabet& BuiltIn();

  /// Reads an alphabet file's bytes (UTF-8 or Windows-1254). On a fault
  /// returns null and says what is wrong in `error` (Turkish, UTF-8: "satır
  /// 1: ..." where a line is at fault).
  static std::unique_ptr<Alphabet> Parse(std::string_view file, std::string& error);

  /// The coding of the index program (true) or the frequency program.
  const WordCoding& coding(bool index_program) const {
    return index_program ? *index_coding_ : *frequency_coding_;
  }
  const CharacterBytes& characters() const { return characters_; }

  /// The index's alphabet line ("Sıra: a b c ç ..."), in the programs'
  /// bytes; for a Windows-1254 output without the letters it cannot hold.
  std::string Line(bool utf8_output) const;

  /// Whether this is the built-in alphabet (the same places, letters and
  /// folds).
  bool built_in() const { return built_in_; }

  /// The name the final screen and the summary give it (the file's name as
  /// the user wrote it); empty for the built-in one.
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  /// An alphabet as its file writes it (alphabet.cc).
  struct Definition;

  Alphabet(const Alphabet&) = delete;
  Alphabet& operator=(const Alphabet&) = delete;
  ~Alphabet();

 private:
  Alphabet();
  /// The built-in alphabet's definition, read once.
  static const Definition& BuiltInDefinition();
  static bool ParseDefinition(std::string_view file, Definition& definition, std::string& error);
  static std::unique_ptr<Alphabet> Build(const Definition& definition, std::string& error);

  CharacterBytes characters_;
  std::unique_ptr<WordCoding> index_coding_;
  std::unique_ptr<WordCoding> frequency_coding_;
  // The places in order, each its letters ("/" variants), in the programs'
  // bytes.
  std::string line_letters_[2];
  bool built_in_ = false;
  std::string name_;
};

}  // namespace kavinta
