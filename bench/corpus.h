// Synthetic transcriptions for the benchmarks: deterministic, seeded text in
// Windows-1254 that looks like the programs' real inputs.
//
// Words are drawn from a fixed vocabulary of Turkish-looking word forms with
// a Zipf-like frequency (a few forms very common, a long tail of rare ones).
// Stems are built from syllables with the Turkish and transcription letters
// (ç ğ ı ö ş ü, rarely é ñ â î û); forms add suffixes, joined by "." or "-"
// in the index program's texts as their editors mark them. Some tokens are capitalised
// (I, İ, Ç, Ş, D, N and the rest), some carry punctuation , ; ' " ( ) ? !,
// separators are mostly spaces with some tabs and double spaces, and every
// line ends in CR LF.
//   for kavinta23:  a location ("0012", or folio style "12a/3"), then
//                   5 to 15 words;
//   for kavinta20a: 5 to 15 words.
//
// That is the zipf shape. The other shapes are the inputs a program must not
// slow down on or grow on, with the same number of words:
//   equal:    the lines of zipf, every word the same one;
//   distinct: the lines of zipf, no two words alike: a short stem, then the
//             word's number scrambled and spelled in syllables ("tephicıda"),
//             9 to 12 bytes in 5 million words (fewer words, shorter ones);
//             with CorpusOptions::distinct = N, word k is that of number
//             k mod N, its stem chosen by the number, so that exactly N
//             distinct words appear (every word distinct when they are
//             fewer than N);
//   one-line: the words of zipf on one line without a line break (for
//             kavinta23 after one location);
//   located:  one word of zipf per line, for kavinta23 after a location of
//             its own, counted up from "0000001";
//   long:     the lines of zipf, the words drawn as zipf's from as many long
//             forms: some forms joined (for kavinta23 with "." for each "-",
//             as in exact, for kavinta20a as they are) up to a length of 30
//             to 120 bytes, one in a hundred 121 to 240 (past the 120 bytes
//             a record keeps), and cut there; capitalised as zipf's words,
//             without punctuation;
//   exact:    the lines of zipf, every word one its program takes as a
//             record: zipf's forms without capitals or punctuation, for
//             kavinta23 with "." for each "-" (a word holding both signs
//             goes to the problem file), so that the records are the words.
//
// GenerateCorpus gives Windows-1254; EncodedCorpus gives the same text in
// CorpusOptions::encoding, UTF-8 without the byte order mark where asked.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "words/text_encoding.h"

namespace kavinta::bench {

/// Which program's texts a corpus looks like.
enum class CorpusKind { kIndex23, kFrequency20a };

/// How the words and lines of a corpus are laid out (see above).
enum class CorpusShape { kZipf, kEqual, kDistinct, kOneLine, kLocated, kLong, kExact };

/// The encoding a corpus is written in.
enum class CorpusEncoding { kWindows1254, kUtf8 };

struct CorpusOptions {
  CorpusKind kind = CorpusKind::kIndex23;
  int64_t words = 5'000'000;  ///< words, not counting locations
  uint64_t seed = 1;
  /// Word forms the words are drawn from (the vocabulary before capitals
  /// and signs vary it); 80,000 give about 390,000 distinct words in 5
  /// million.
  int forms = 80'000;
  CorpusShape shape = CorpusShape::kZipf;
  /// For the distinct shape: the number of distinct words (0: every word
  /// distinct).
  int64_t distinct = 0;
  /// Read by EncodedCorpus; GenerateCorpus always gives Windows-1254.
  CorpusEncoding encoding = CorpusEncoding::kWindows1254;
};

namespace corpus_detail {

// splitmix64: the same stream on every platform and library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// 0 <= result < n
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) * n >> 32); }
  /// true with probability per_mille / 1000
  bool Chance(uint32_t per_mille) { return Below(1000) < per_mille; }
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t state_;
};

// Letters as Windows-1254 strings, so that a pick is a string of one byte.
inline const std::vector<std::string>& Consonants() {
  static const std::vector<std::string> v = {"b",    "c", "\xE7", "d", "f", "g", "h", "k", "k", "l",
                                             "l",    "m", "m",    "n", "n", "p", "r", "r", "s", "s",
                                             "\xFE", "t", "t",    "v", "y", "y", "z", "j"};
  return v;
}
inline const std::vector<std::string>& Vowels() {
  static const std::vector<std::string> v = {"a", "a", "a", "e", "e",    "e", "\xFD", "\xFD",
                                             "i", "i", "i", "o", "\xF6", "u", "u",    "\xFC"};
  return v;
}
// Transcription letters, rare: é ñ â î û, and the soft g inside a word.
inline const std::vector<std::string>& RareVowels() {
  static const std::vector<std::string> v = {"\xE9", "\xE2", "\xEE", "\xFB"};
  return v;
}

inline const std::vector<std::string>& Suffixes() {
  static const std::vector<std::string> v = {"ler",
                                             "lar",
                                             "de",
                                             "da",
                                             "den",
                                             "dan",
                                             "in",
                                             "\xFDn",
                                             "un",
                                             "\xFCn",
                                             "i",
                                             "\xFD",
                                             "u",
                                             "\xFC",
                                             "e",
                                             "a",
                                             "dir",
                                             "d\xFDr",
                                             "mi\xFE",
                                             "m\xFD\xFE",
                                             "yor",
                                             "acak",
                                             "ecek",
                                             "ken",
                                             "ki",
                                             "ce",
                                             "\xE7"
                                             "a",
                                             "lik",
                                             "l\xFDk",
                                             "siz",
                                             "s\xFDz",
                                             "li",
                                             "l\xFD",
                                             "di",
                                             "d\xFD",
                                             "du",
                                             "d\xFC",
                                             "ti",
                                             "t\xFD",
                                             "mek",
                                             "mak",
                                             "ile",
                                             "le",
                                             "la",
                                             "ya",
                                             "ye",
                                             "nin",
                                             "n\xFDn",
                                             "im",
                                             "\xFDm",
                                             "sin",
                                             "s\xFDn",
                                             "ler.i"};
  return v;
}

inline std::string Stem(Rng& rng) {
  std::string s;
  int syllables = 1 + static_cast<int>(rng.Below(3));
  for (int k = 0; k < syllables; ++k) {
    if (k > 0 || rng.Chance(750)) {
      if (k > 0 && rng.Chance(40)) {
        s += "\xF0";  // ğ, never at the start
      } else if (rng.Chance(8)) {
        s += "\xF1";  // ñ
      } else {
        s += Consonants()[rng.Below(static_cast<uint32_t>(Consonants().size()))];
      }
    }
    s += rng.Chance(25) ? RareVowels()[rng.Below(static_cast<uint32_t>(RareVowels().size()))]
                        : Vowels()[rng.Below(static_cast<uint32_t>(Vowels().size()))];
    if (rng.Chance(450)) s += Consonants()[rng.Below(static_cast<uint32_t>(Consonants().size()))];
  }
  return s;
}

inline std::string Form(Rng& rng, const std::vector<std::string>& stems, CorpusKind kind) {
  // Common stems make many forms; the stem index is itself skewed.
  double u = rng.Unit();
  size_t stem = static_cast<size_t>(std::pow(u, 2.5) * static_cast<double>(stems.size()));
  std::string w = stems[std::min(stem, stems.size() - 1)];
  int suffixes = static_cast<int>(rng.Below(4));
  if (suffixes == 3 && rng.Chance(500)) suffixes = 0;
  for (int k = 0; k < suffixes; ++k) {
    if (kind == CorpusKind::kIndex23) {
      uint32_t j = rng.Below(10);
      if (j < 6)
        w += '.';
      else if (j < 8)
        w += '-';
    } else if (rng.Chance(60)) {
      w += '-';
    }
    w += Suffixes()[rng.Below(static_cast<uint32_t>(Suffixes().size()))];
  }
  return w;
}

// Capitalises the first letter (or the whole word) by the Turkish rules.
inline void Capitalise(std::string& w, bool whole) {
  for (size_t k = 0; k < w.size() && (whole || k == 0); ++k) {
    uint8_t c = static_cast<uint8_t>(w[k]);
    uint8_t up = c;
    if (c >= 'a' && c <= 'z') up = c == 'i' ? 0xDD : static_cast<uint8_t>(c - 0x20);  // i -> İ
    if (c == 0xFD) up = 'I';                                                          // ı -> I
    if (c == 0xE7 || c == 0xF0 || c == 0xF6 || c == 0xFE || c == 0xFC || c == 0xF1 || c == 0xE9 ||
        c == 0xE2 || c == 0xEE || c == 0xFB) {
      up = static_cast<uint8_t>(c - 0x20);  // ç ğ ö ş ü ñ é â î û
    }
    w[k] = static_cast<char>(up);
  }
}

inline void AppendLocation(std::string& out, int64_t line) {
  char buf[32];
  // The location style changes by sections, as texts mix line and folio counts.
  if ((line / 2000) % 3 != 2) {
    std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(line % 10000));
  } else {
    int64_t folio = line / 40 + 1;
    std::snprintf(buf, sizeof buf, "%lld%c/%lld", static_cast<long long>(folio % 1000),
                  (line / 20) % 2 == 0 ? 'a' : 'b', static_cast<long long>(line % 20 + 1));
  }
  out += buf;
}

// A location of the located shape: the line's number, "0000001" and up.
inline void AppendCountedLocation(std::string& out, int64_t line) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%07lld", static_cast<long long>(line));
  out += buf;
}

// The distinct shape's words: a short stem, then the word's number spelled
// in a fixed count of syllables, a consonant and a vowel each. As that count
// is fixed, no two numbers give the same word whatever stems go before them.
class DistinctWords {
 public:
  DistinctWords(const std::vector<std::string>& stems, int64_t words) {
    for (const std::string& s : stems) {
      if (s.size() <= 4) stems_.push_back(s);
    }
    const char* consonants[] = {"b", "c", "\xE7", "d", "f", "g",    "h", "j", "k", "l",
                                "m", "n", "p",    "r", "s", "\xFE", "t", "v", "y", "z"};
    const char* vowels[] = {"a", "e", "\xFD", "i", "o", "\xF6", "u", "\xFC"};
    for (const char* c : consonants) {
      for (const char* v : vowels) syllables_.push_back(std::string(c) + v);
    }
    numbers_ = syllables_.size() * syllables_.size() * syllables_.size();
    for (count_ = 3; numbers_ < static_cast<uint64_t>(words); ++count_) {
      numbers_ *= syllables_.size();
    }
  }

  /// The word of number n (0 <= n < the corpus's words), its stem drawn.
  std::string Word(Rng& rng, uint64_t n) const {
    std::string w = stems_[rng.Below(static_cast<uint32_t>(stems_.size()))];
    AppendNumber(w, n);
    return w;
  }

  /// The word of number n, its stem chosen by n: a number gives the same
  /// word wherever it comes.
  std::string WordOf(uint64_t n) const {
    std::string w = stems_[Rng(n).Next() % stems_.size()];
    AppendNumber(w, n);
    return w;
  }

 private:
  void AppendNumber(std::string& w, uint64_t n) const {
    // A factor prime to the syllables' count scrambles the numbers one to
    // one, so that neighbouring words differ from their first syllable on.
    uint64_t x = n * 1'000'003 % numbers_;
    for (int k = 0; k < count_; ++k, x /= syllables_.size()) w += syllables_[x % syllables_.size()];
  }

  std::vector<std::string> stems_;
  std::vector<std::string> syllables_;
  int count_ = 0;
  uint64_t numbers_ = 0;  // syllables_.size() to the power count_
};

// The long shape's vocabulary: as many long forms as `forms`, each some of
// them drawn and joined up to a length of 30 to 120 bytes (one in a hundred
// 121 to 240), and cut there.
inline std::vector<std::string> LongForms(Rng& rng, const std::vector<std::string>& forms) {
  std::vector<std::string> long_forms;
  long_forms.reserve(forms.size());
  for (size_t k = 0; k < forms.size(); ++k) {
    const size_t length = rng.Chance(10) ? 121 + rng.Below(120) : 30 + rng.Below(91);
    std::string w;
    while (w.size() < length) w += forms[rng.Below(static_cast<uint32_t>(forms.size()))];
    w.resize(length);
    // A cut after a sign would leave the word ending in it; a letter takes
    // its place.
    if (w.back() == '.' || w.back() == '-') w.back() = 'a';
    long_forms.push_back(std::move(w));
  }
  return long_forms;
}

}  // namespace corpus_detail

/// The whole corpus as one string of Windows-1254 bytes.
inline std::string GenerateCorpus(const CorpusOptions& options) {
  using namespace corpus_detail;
  Rng rng(options.seed);

  constexpr int kStems = 12'000;
  const int kForms = std::max(1, options.forms);
  std::vector<std::string> stems;
  stems.reserve(kStems);
  for (int k = 0; k < kStems; ++k) stems.push_back(Stem(rng));
  std::vector<std::string> forms;
  forms.reserve(kForms);
  for (int k = 0; k < kForms; ++k) forms.push_back(Form(rng, stems, options.kind));
  const CorpusShape shape = options.shape;
  const bool index = options.kind == CorpusKind::kIndex23;
  if (shape == CorpusShape::kLong) forms = LongForms(rng, forms);
  if ((shape == CorpusShape::kExact || shape == CorpusShape::kLong) && index) {
    for (std::string& f : forms) std::replace(f.begin(), f.end(), '-', '.');
  }

  // Zipf-Mandelbrot weights 1 / (rank + 2.7), drawn through the cumulative sum.
  std::vector<double> cumulative(kForms);
  double total = 0;
  for (int k = 0; k < kForms; ++k) cumulative[k] = total += 1.0 / (k + 2.7);

  const char* equal_word = index ? "g\xF6r.d\xFC" : "g\xF6rd\xFC";  // gör.dü, gördü
  std::optional<DistinctWords> distinct;
  if (shape == CorpusShape::kDistinct) {
    distinct.emplace(stems, std::max(options.words, options.distinct));
  }
  const bool numbered = shape == CorpusShape::kDistinct && options.distinct > 0;

  // A form's rank, drawn through the cumulative weights.
  auto draw = [&] {
    double u = rng.Unit() * total;
    size_t rank = static_cast<size_t>(std::lower_bound(cumulative.begin(), cumulative.end(), u) -
                                      cumulative.begin());
    return std::min<size_t>(rank, kForms - 1);
  };

  std::string out;
  out.reserve(static_cast<size_t>(options.words) * (shape == CorpusShape::kLong ? 80 : 9));
  int64_t written = 0;
  int64_t line = 0;
  std::string w;
  while (written < options.words) {
    ++line;
    if (index && shape == CorpusShape::kLocated) {
      AppendCountedLocation(out, line);
      out += ' ';
    } else if (index && (shape != CorpusShape::kOneLine || line == 1)) {
      AppendLocation(out, line);
      out += rng.Chance(50) ? '\t' : ' ';
    }
    int64_t n = shape == CorpusShape::kLocated
                    ? 1
                    : std::min<int64_t>(5 + rng.Below(11), options.words - written);
    for (int64_t k = 0; k < n; ++k) {
      if (shape == CorpusShape::kEqual) {
        out += equal_word;
      } else if (numbered) {
        out += distinct->WordOf(static_cast<uint64_t>((written + k) % options.distinct));
      } else if (shape == CorpusShape::kDistinct) {
        out += distinct->Word(rng, static_cast<uint64_t>(written + k));
      } else if (shape == CorpusShape::kExact) {
        out += forms[draw()];
      } else {
        w = forms[draw()];
        if (rng.Chance(80)) Capitalise(w, /*whole=*/rng.Chance(60));
        if (shape != CorpusShape::kLong) {
          if (rng.Chance(15)) {
            size_t at = std::min<size_t>(w.size(), 3 + rng.Below(5));
            w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), '\'');  // ev'de
          }
          if (rng.Chance(20)) {
            bool paren = rng.Chance(500);
            w.insert(w.begin(), paren ? '(' : '"');
            w.push_back(paren ? ')' : '"');
          }
          if (rng.Chance(100)) w += ",;?!."[rng.Below(5)];
        }
        out += w;
      }
      if (k + 1 < n) {
        uint32_t sep = rng.Below(100);
        out += sep < 3 ? "\t" : sep < 5 ? "  " : " ";
      }
    }
    written += n;
    if (shape != CorpusShape::kOneLine) {
      out += "\r\n";
    } else if (written < options.words) {
      out += ' ';
    }
  }
  return out;
}

/// Windows-1254 text as UTF-8, without the byte order mark.
inline std::string Utf8Of(const std::string& text) {
  std::string out(text.size() * 3, '\0');
  out.resize(Windows1254ToUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                               reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

/// The whole corpus in options.encoding.
inline std::string EncodedCorpus(const CorpusOptions& options) {
  std::string text = GenerateCorpus(options);
  return options.encoding == CorpusEncoding::kUtf8 ? Utf8Of(text) : text;
}

}  // namespace kavinta::bench
