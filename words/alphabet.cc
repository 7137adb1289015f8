#include "words/alphabet.h"

#include <algorithm>
#include <map>
#include <vector>

namespace kavinta {

/// An alphabet as its file writes it, in code points.
struct Alphabet::Definition {
  struct Letter {
    uint32_t code_point;
    std::vector<uint32_t> folded;  // the letters folded into it ("a=â")
  };
  /// The places in order; each its letters joined by "/".
  std::vector<std::vector<Letter>> places;
};

namespace {

// The built-in alphabet, as a file would write it.
constexpr std::string_view kBuiltInLine =
    "Sıra: a=â b c ç d D e é f g ğ h ı i=î j k l m n ñ N o ö p q r s ş t u=û ü v w x y z";

// The signs of words and locations, which keep their meaning in every
// alphabet: the index program's, and the frequency program's.
constexpr std::string_view kIndexSigns = ".-+()/0123456789";
constexpr std::string_view kFrequencySigns = "+-0123456789";

// The code lengths of the two programs' tables.
constexpr int kIndexCodeLength = 5;
constexpr int kFrequencyCodeLength = 4;

std::string Quoted(uint32_t code_point) {
  std::string s = "\"";
  AppendUtf8(code_point, s);
  return s + "\"";
}

std::string LineError(int line, const std::string& what) {
  return "satır " + std::to_string(line) + ": " + what;
}

/// The code points of a file's lines: UTF-8 when the file is valid UTF-8,
/// else Windows-1254; empty with `error` set when it is neither.
bool DecodeFile(std::string_view file, std::vector<std::vector<uint32_t>>& lines,
                std::string& error) {
  std::vector<uint32_t> code_points;
  EncodingDetector detector;
  detector.Feed(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  const TextEncoding encoding = detector.Result();
  if (encoding == TextEncoding::kUtf8WithBom || encoding == TextEncoding::kWindows1254AfterBom) {
    file.remove_prefix(sizeof kUtf8Bom);
  }
  const auto* p = reinterpret_cast<const uint8_t*>(file.data());
  const size_t n = file.size();
  if (IsUtf8(encoding)) {
    // Valid UTF-8, as the detector found: each character's lead byte tells
    // its length.
    for (size_t i = 0; i < n;) {
      const uint8_t b = p[i];
      const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      uint32_t c = length == 1 ? b : b & (0x7F >> length);
      for (int k = 1; k < length; ++k) c = c << 6 | (p[i + k] & 0x3F);
      code_points.push_back(c);
      i += static_cast<size_t>(length);
    }
  } else {
    const CharacterBytes& windows1254 = CharacterBytes::Windows1254();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t c = windows1254.CodePointOf(p[i]);
      if (c == 0xFFFD) {
        error = "UTF-8 de Windows-1254 de değil";
        return false;
      }
      code_points.push_back(c);
    }
  }
  lines.assign(1, {});
  for (uint32_t c : code_points) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c == '\r') {
      // Part of the line end.
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      error = "UTF-8 de Windows-1254 de değil (denetim karakteri var)";
      return false;
    } else {
      lines.back().push_back(c);
    }
  }
  return true;
}

/// The letters ŋ and ė read as the alphabet's ñ and é in every text.
uint32_t SpelledAs(uint32_t c) {
  switch (c) {
    case 0x14B:
      return 0xF1;
    case 0x14A:
      return 0xD1;
    case 0x117:
      return 0xE9;
    case 0x116:
      return 0xC9;
    default:
      return c;
  }
}

/// Why a code point cannot be a letter; empty when it can.
std::string NotALetter(uint32_t c) {
  if (c >= '0' && c <= '9') return Quoted(c) + " harf olamaz: rakamdır";
  if (std::string_view("().-+/").find(static_cast<char>(c)) != std::string_view::npos && c < 0x80) {
    return Quoted(c) + " harf olamaz: yer ve ek işaretidir";
  }
  if (c == 0xA0 || c == 0x2007 || c == 0x202F) return "boşluk harf olamaz";
  if (c < 0x80 ? !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) : !IsLatinLetter(c)) {
    return Quoted(c) + " harf değil";
  }
  return "";
}

bool IsSpace(uint32_t c) { return c == ' ' || c == '\t'; }

/// Reads the alphabet's line; false with `error` set on a fault.
bool ParseLine(const std::vector<uint32_t>& line, int line_number,
               std::vector<std::vector<Alphabet::Definition::Letter>>& places, std::string& error) {
  size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  // "Sıra:" (or "Sira:").
  const uint32_t sira[] = {'S', 0x131, 'r', 'a', ':'};
  for (int k = 0; k < 5; ++k, ++i) {
    const bool ok = i < line.size() && (line[i] == sira[k] || (k == 1 && line[i] == 'i'));
    if (!ok) {
      error = LineError(line_number, "\"Sıra:\" ile başlamalı");
      return false;
    }
  }
  std::vector<uint32_t> seen;
  auto note = [&](uint32_t c) {
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) {
      error = LineError(line_number, Quoted(c) + " iki kez yazılmış");
      return false;
    }
    seen.push_back(c);
    return true;
  };
  while (i < line.size()) {
    if (IsSpace(line[i])) {
      ++i;
      continue;
    }
    // One place: letters joined by "/", each followed by its folds ("=").
    const size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    std::vector<uint32_t> token(line.begin() + static_cast<long>(start),
                                line.begin() + static_cast<long>(i));
    std::string shown;
    for (uint32_t c : token) AppendUtf8(c, shown);
    std::vector<Alphabet::Definition::Letter> place;
    bool after_sign = true;  // at the start, or after "/" or "="
    char sign = '/';
    for (uint32_t raw : token) {
      if (raw == '/' || raw == '=') {
        if (after_sign) break;
        after_sign = true;
        sign = static_cast<char>(raw);
        continue;
      }
      const uint32_t c = SpelledAs(raw);
      const std::string fault = NotALetter(c);
      if (!fault.empty()) {
        error = LineError(line_number, fault);
        return false;
      }
      if (!after_sign) {
        error = LineError(line_number, "\"" + shown +
                                           "\": her harf ayrı yazılır (harfler arasında boşluk, "
                                           "\"/\" ya da \"=\" olmalı)");
        return false;
      }
      if (!note(c)) return false;
      if (sign == '/') {
        place.push_back({c, {}});
      } else {
        place.back().folded.push_back(c);
      }
      after_sign = false;
    }
    if (after_sign) {
      error = LineError(line_number, "\"" + shown +
                                         "\": \"/\" ya da \"=\" iki harfin arasında "
                                         "boşluksuz yazılır");
      return false;
    }
    if (place.size() > static_cast<size_t>(WordCoding::kMostVariants)) {
      error = LineError(line_number, "\"" + shown + "\": bir yerde en çok 10 harf olabilir");
      return false;
    }
    places.push_back(std::move(place));
  }
  if (places.empty()) {
    error = LineError(line_number, "\"Sıra:\" satırında hiç harf yok");
    return false;
  }
  return true;
}

}  // namespace

Alphabet::Alphabet() = default;
Alphabet::~Alphabet() = default;

bool Alphabet::ParseDefinition(std::string_view file, Definition& definition, std::string& error) {
  std::vector<std::vector<uint32_t>> lines;
  if (!DecodeFile(file, lines, error)) return false;
  int found = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::vector<uint32_t>& line = lines[k];
    const auto first = std::find_if_not(line.begin(), line.end(), IsSpace);
    // Empty lines and comments are let be.
    if (first == line.end() || *first == '#') continue;
    if (found != 0) {
      error = LineError(static_cast<int>(k + 1), "\"Sıra:\" satırından sonra başka satır olamaz");
      return false;
    }
    found = static_cast<int>(k + 1);
    if (!ParseLine(line, found, definition.places, error)) return false;
  }
  if (found == 0) {
    error = file.empty() ? "dosya boş" : "\"Sıra:\" satırı yok";
    return false;
  }
  return true;
}

std::unique_ptr<Alphabet> Alphabet::Parse(std::string_view file, std::string& error) {
  Definition definition;
  if (!ParseDefinition(file, definition, error)) return nullptr;
  return Build(definition, error);
}

const Alphabet::Definition& Alphabet::BuiltInDefinition() {
  static const Definition built_in = [] {
    Definition d;
    std::string ignored;
    ParseDefinition(kBuiltInLine, d, ignored);
    return d;
  }();
  return built_in;
}

const Alphabet& Alphabet::BuiltIn() {
  static const std::unique_ptr<Alphabet> built_in = [] {
    std::string error;
    return Build(BuiltInDefinition(), error);
  }();
  return *built_in;
}

namespace {

/// The definition in the programs' bytes, for one program.
struct ByteAlphabet {
  std::vector<std::vector<uint8_t>> places;
  /// What each byte is filed under (0: not a letter of the alphabet).
  uint8_t target[256] = {};
  /// The bytes given to letters Windows-1254 lacks.
  bool own_byte[256] = {};
};

/// The code table of a program: "+" and "-", then the letters the plain
/// byte order would misplace, after their anchors.
bool MakeCodes(const ByteAlphabet& a, int code_length, char filler, CodeTable& t,
               std::string& error) {
  t = CodeTable{};
  t.code_len = code_length;
  auto add = [&t](uint8_t character, std::string code) {
    t.characters[t.rows] = character;
    std::copy(code.begin(), code.end(), t.codes[t.rows]);
    ++t.rows;
  };
  std::string plus(static_cast<size_t>(code_length), 'y');
  std::string minus(static_cast<size_t>(code_length), 'z');
  plus[0] = minus[0] = '@';
  add('+', plus);
  add('-', minus);
  // The followers of each anchor, in order.
  std::vector<std::pair<char, std::vector<uint8_t>>> groups = {{'`', {}}};
  for (const std::vector<uint8_t>& place : a.places) {
    const uint8_t first = place[0];
    const bool ascii_small = first >= 'a' && first <= 'z';
    if (ascii_small && static_cast<char>(first) > groups.back().first) {
      groups.push_back({static_cast<char>(first), {}});
      continue;
    }
    if (ascii_small) {
      error = "a-z harfleri alfabe sırasında olmalı: ";
      error += Quoted(first);
      error += ", ";
      error += Quoted(static_cast<uint8_t>(groups.back().first));
      error += " harfinden sonra yazılmış";
      return false;
    }
    groups.back().second.push_back(first);
  }
  for (auto& [anchor, followers] : groups) {
    const char code_anchor = anchor == 'z' ? '{' : anchor;
    if (followers.size() > 9) {
      error = Quoted(static_cast<uint8_t>(anchor));
      error += " harfinden sonra en çok 9 harf olabilir";
      return false;
    }
    if (t.rows + static_cast<int>(followers.size()) > CodeTable::kMaxRows) {
      error = "alfabede çok fazla harf var";
      return false;
    }
    for (size_t k = 0; k < followers.size(); ++k) {
      std::string code(static_cast<size_t>(code_length), filler);
      code[0] = code_anchor;
      if (followers.size() > 1) code.back() = static_cast<char>('1' + k);
      add(followers[k], code);
    }
  }
  return true;
}

std::unique_ptr<WordCoding> MakeCoding(const ByteAlphabet& a, bool index_program, bool built_in,
                                       std::string& error) {
  auto coding = std::make_unique<WordCoding>();
  // The built-in alphabet keeps the codes its files were always made with;
  // any other fills its codes with a byte no text holds, so that no word
  // can spell a code (a text's "czzzz" is ç in the built-in alphabet).
  coding->codes_may_be_spelled = built_in;
  if (!MakeCodes(a, index_program ? kIndexCodeLength : kFrequencyCodeLength,
                 built_in ? 'z' : kUnspelledFiller, coding->codes, error)) {
    return nullptr;
  }
  coding->index = MakeCodeIndex(coding->codes);
  coding->marks_at_signs = index_program;
  uint8_t first_of[256] = {};
  uint8_t variant_of[256] = {};
  for (const std::vector<uint8_t>& place : a.places) {
    coding->has_variants = coding->has_variants || place.size() > 1;
    for (size_t k = 0; k < place.size(); ++k) {
      first_of[place[k]] = place[0];
      variant_of[place[k]] = static_cast<uint8_t>(k);
      coding->variant_letters[place[0]][k] = place[k];
    }
    coding->variant_count[place[0]] = static_cast<uint8_t>(place.size());
  }
  const std::string_view signs = index_program ? kIndexSigns : kFrequencySigns;
  for (int utf8 = 0; utf8 < 2; ++utf8) {
    for (int b = 0; b < 256; ++b) {
      uint8_t c = 0;
      if (b == ' ' || b == '\t') {
        c = ' ';
      } else if (signs.find(static_cast<char>(b)) != std::string_view::npos) {
        c = static_cast<uint8_t>(b);
      } else if (a.target[b] != 0 && (utf8 == 1 || !a.own_byte[b])) {
        c = a.target[b];
      }
      coding->classes[utf8][b] = c;
      uint64_t entry = 0;
      if (c == ' ') {
        entry = WordCoding::kEndsWord;
      } else if (c != 0) {
        const uint8_t coded = first_of[c] != 0 ? first_of[c] : c;
        entry = coding->index.replacement[coded] | uint64_t{variant_of[c]}
                                                       << WordCoding::kVariantShift;
        if (variant_of[c] != 0) entry |= WordCoding::kRare;
        if (c == '.') entry |= WordCoding::kPeriod;
        if (c == '-') entry |= WordCoding::kDash;
      }
      coding->encoded[utf8][b] = entry;
    }
  }
  return coding;
}

// The bytes a letter Windows-1254 lacks may take, best first: those it
// leaves undefined, then its signs that no word holds.
std::vector<uint8_t> SpareBytes() {
  std::vector<uint8_t> spare = {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E};
  for (int b = 0x80; b <= 0xBF; ++b) {
    const uint32_t c = CharacterBytes::Windows1254().CodePointOf(static_cast<uint8_t>(b));
    if (std::find(spare.begin(), spare.end(), b) == spare.end() && !IsLatinLetter(c)) {
      spare.push_back(static_cast<uint8_t>(b));
    }
  }
  spare.push_back(0xD7);
  spare.push_back(0xF7);
  return spare;
}

}  // namespace

std::unique_ptr<Alphabet> Alphabet::Build(const Definition& definition, std::string& error) {
  std::unique_ptr<Alphabet> alphabet(new Alphabet());
  // The built-in alphabet is the one whose definition is the built-in one's.
  const auto& x = BuiltInDefinition().places;
  const auto& y = definition.places;
  alphabet->built_in_ =
      std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) {
        return std::equal(p.begin(), p.end(), q.begin(), q.end(),
                          [](const Definition::Letter& l, const Definition::Letter& m) {
                            return l.code_point == m.code_point && l.folded == m.folded;
                          });
      });
  // Every character the alphabet reads: its letters, their folds, and their
  // capitals, each with the letter it is filed under.
  struct Read {
    uint32_t code_point;
    uint32_t filed_as;
    bool listed;
  };
  std::vector<Read> read;
  auto known = [&read](uint32_t c) {
    return std::any_of(read.begin(), read.end(), [c](const Read& r) { return r.code_point == c; });
  };
  for (const auto& place : definition.places) {
    for (const Definition::Letter& letter : place) {
      read.push_back({letter.code_point, letter.code_point, true});
      for (uint32_t f : letter.folded) read.push_back({f, letter.code_point, true});
    }
  }
  const size_t listed = read.size();
  for (size_t k = 0; k < listed; ++k) {
    const uint32_t capital = CapitalOf(read[k].code_point);
    if (capital != read[k].code_point && !known(capital)) {
      read.push_back({capital, read[k].filed_as, false});
    }
  }
  // The programs' byte of each.
  std::map<uint32_t, uint8_t> byte_of;
  std::vector<uint8_t> spare = SpareBytes();
  for (const Read& r : read) {
    if (const uint8_t b = ExactWindows1254Byte(r.code_point); b != 0) {
      byte_of[r.code_point] = b;
      spare.erase(std::remove(spare.begin(), spare.end(), b), spare.end());
    }
  }
  bool own_byte[256] = {};
  for (const Read& r : read) {
    if (byte_of.count(r.code_point) != 0) continue;
    if (spare.empty()) {
      error = "alfabede Windows-1254'te olmayan çok fazla harf var";
      return nullptr;
    }
    const uint8_t b = spare.front();
    spare.erase(spare.begin());
    byte_of[r.code_point] = b;
    own_byte[b] = true;
    if (!alphabet->characters_.Assign(r.code_point, b)) {
      error = Quoted(r.code_point) + " bu programların okuyabildiği harflerden değil";
      return nullptr;
    }
  }
  // Each program's view: the index program keeps listed capitals as
  // letters of their own; the frequency program lowers them.
  for (int index_program = 0; index_program < 2; ++index_program) {
    ByteAlphabet a;
    std::copy(std::begin(own_byte), std::end(own_byte), a.own_byte);
    for (const Read& r : read) a.target[byte_of[r.code_point]] = byte_of[r.filed_as];
    for (const auto& place : definition.places) {
      std::vector<uint8_t> bytes;
      for (const Definition::Letter& letter : place) {
        const uint32_t small = SmallOf(letter.code_point);
        if (index_program == 0 && small != letter.code_point) {
          // A capital: filed under its small letter, if the alphabet has it.
          const uint8_t folded = byte_of.count(small) != 0 ? a.target[byte_of[small]] : 0;
          a.target[byte_of[letter.code_point]] = folded;
          for (uint32_t f : letter.folded) a.target[byte_of[f]] = folded;
          continue;
        }
        bytes.push_back(byte_of[letter.code_point]);
      }
      if (!bytes.empty()) a.places.push_back(std::move(bytes));
    }
    std::unique_ptr<WordCoding> coding =
        MakeCoding(a, index_program == 1, alphabet->built_in_, error);
    if (!coding) return nullptr;
    (index_program == 1 ? alphabet->index_coding_ : alphabet->frequency_coding_) =
        std::move(coding);
    if (index_program == 1) {
      for (int utf8 = 0; utf8 < 2; ++utf8) {
        std::string& line = alphabet->line_letters_[utf8];
        for (const std::vector<uint8_t>& place : a.places) {
          std::string shown;
          for (uint8_t b : place) {
            if (utf8 == 0 && own_byte[b]) continue;
            if (!shown.empty()) shown += '/';
            shown += static_cast<char>(b);
          }
          if (!shown.empty()) line += " " + shown;
        }
      }
    }
  }
  return alphabet;
}

std::string Alphabet::Line(bool utf8_output) const {
  std::string line = "S\xFDra:";
  line += line_letters_[utf8_output ? 1 : 0];
  return line;
}

int WordCoding::DecodeCodesAndMarks(uint8_t* p, int n) const {
  if (!codes_may_be_spelled || MayHoldCode(p, n)) n = kavinta::Decode(p, n, codes, index);
  if (!has_variants) return n;
  int o = 0;
  int stretch = 0;  // where the stretch the next mark belongs to begins
  for (int i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c == kVariantMark || c == kVariantMarkBeforeDash) {
      for (int k = 0; i + 1 < n && p[i + 1] >= '0' && p[i + 1] <= '9' && stretch + k < o; ++k) {
        ++i;
        uint8_t& letter = p[stretch + k];
        const int v = p[i] - '0';
        if (v > 0 && v < variant_count[letter]) letter = variant_letters[letter][v];
      }
      continue;
    }
    p[o++] = c;
    if (c == ' ' || (marks_at_signs && (c == '.' || c == '-'))) stretch = o;
  }
  return o;
}

}  // namespace kavinta
