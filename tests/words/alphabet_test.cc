#include "words/alphabet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "records/record_list.h"
#include "run/program.h"
#include "tests/harness.h"
#include "words/fold.h"
#include "words/sort_key.h"

namespace kavinta {
namespace {

/// The words of a UTF-8 text, read by `program` in `alphabet` and sorted,
/// as the files would show them (UTF-8), one entry per record. The text
/// reaches the sink in pieces of `chunk` bytes; with `spellings` the sink
/// counts them, and so takes every byte one by one.
std::vector<std::string> SortedWords(const Program& program, const Alphabet& alphabet,
                                     std::string_view utf8_text, size_t chunk = SIZE_MAX,
                                     SpellingCounter* spellings = nullptr) {
  const CharacterBytes& characters = alphabet.characters();
  Utf8Reader reader(0, &characters);
  std::string text(utf8_text.size() + Utf8Reader::kMaxFinishSize, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(text.data());
  size_t n =
      reader.Convert(reinterpret_cast<const uint8_t*>(utf8_text.data()), utf8_text.size(), bytes);
  n += reader.Finish(bytes + n);
  RecordList records(1000);
  {
    std::unique_ptr<LineSink> sink =
        program.make_line_sink(records, ReadingOf(program, alphabet, true, false, spellings));
    for (size_t at = 0; at < n; at += std::min(chunk, n - at)) {
      sink->Take(bytes + at, std::min(chunk, n - at));
    }
    sink->LineEnd();
  }
  records.Sort(1, records.size(), nullptr);
  const WordCoding& coding = alphabet.coding(program.has_locations);
  std::vector<std::string> words;
  for (int32_t i = 1; i <= records.size(); ++i) {
    ByteString record;
    records.Get(i, record);
    record.set_size(coding.Decode(record.data(), record.size()));
    std::string_view word = record.view();
    if (program.has_locations) word = word.substr(0, word.find(' '));
    std::string shown(3 * word.size(), '\0');
    shown.resize(Windows1254ToUtf8(reinterpret_cast<const uint8_t*>(word.data()), word.size(),
                                   reinterpret_cast<uint8_t*>(shown.data()), characters));
    words.push_back(shown);
  }
  return words;
}

// The built-in alphabet gives the tables the programs always had: the
// index program's fold with its allowed characters, the frequency
// program's, and the built-in code tables, row for row.
TEST(AlphabetTest, TheBuiltInAlphabetGivesTheBuiltInTables) {
  const Alphabet& built_in = Alphabet::BuiltIn();
  EXPECT_TRUE(built_in.built_in());
  constexpr std::string_view kAllowed23 =
      ".-+()/1234567890abcdDefghijklmnNopqrstuvwxyz\xE7\xE9\xF0\xFD\xF1\xF6\xFE\xFC";
  const WordCoding& index = built_in.coding(true);
  for (int b = 0; b < 256; ++b) {
    const uint8_t folded = kFold23[b];
    const uint8_t want = folded == ' ' ? ' '
                         : kAllowed23.find(static_cast<char>(folded)) != std::string_view::npos
                             ? folded
                             : 0;
    EXPECT_EQ(index.classes[0][b], want) << "byte 0x" << std::hex << b;
    EXPECT_EQ(index.classes[1][b], want) << "byte 0x" << std::hex << b;
  }
  for (const auto& [coding, table] :
       {std::pair{&index, &kCodes23}, std::pair{&built_in.coding(false), &kCodes20a}}) {
    ASSERT_EQ(coding->codes.rows, table->rows);
    EXPECT_EQ(coding->codes.code_len, table->code_len);
    for (int r = 0; r < table->rows; ++r) {
      EXPECT_EQ(coding->codes.characters[r], table->characters[r]) << r;
      EXPECT_STREQ(coding->codes.codes[r], table->codes[r]) << r;
    }
    EXPECT_FALSE(coding->has_variants);
  }
  EXPECT_EQ(built_in.Line(false), Windows1254Text("Sıra: a b c ç d D e é f g ğ h ı i j k l m n "
                                                  "ñ N o ö p q r s ş t u ü v w x y z"));
  EXPECT_EQ(built_in.Line(true), built_in.Line(false));
  // Written as a file, in either encoding, it is the built-in one.
  const std::string line =
      "Sıra: a=â b c ç d D e é f g ğ h ı i=î j k l m n ñ N o ö p q r s ş t u=û "
      "ü v w x y z\r\n";
  EXPECT_TRUE(ParsedAlphabet(line)->built_in());
  EXPECT_TRUE(ParsedAlphabet(Windows1254Text(line))->built_in());
  EXPECT_FALSE(
      ParsedAlphabet("Sıra: a/â b c ç d D e é f g ğ h ı i=î j k l m n ñ N o ö p q r s ş t u=û "
                     "ü v w x y z")
          ->built_in());
}

// Alphabet lines and the order and shown form of the words each gives.
TEST(AlphabetTest, OrderAndShownFormOfWords) {
  struct Case {
    const char* what;
    std::string_view alphabet;
    std::string_view words;  // after the location "1"
    std::vector<std::string> index_order;
  };
  const Case cases[] = {
      {"a letter after its base letter, outside Windows-1254",
       "Sıra: a b h ḥ i l r s ṣ",
       "ṣabr sabr ḥal hal hil",
       {"hal", "hil", "ḥal", "sabr", "ṣabr"}},
      {"letters of one place: ties only between words otherwise equal, in the order listed",
       "Sıra: a/ā b h/ḥ l",
       "ḥāl hala hāl ḥal hal",
       {"hal", "hāl", "ḥal", "ḥāl", "hala"}},
      {"a place's forms stay under their head",
       "Sıra: a/ā d e h/ḥ l",
       "ḥal.de hal ḥal hal.de",
       {"hal", "hal.de", "ḥal", "ḥal.de"}},
      {"a fold files and shows the letter as its own",
       "Sıra: a=â=ā e l m",
       "âlem ālem alem",
       {"alem", "alem", "alem"}},
      {"a capital listed as a letter of its own", "Sıra: a d D e", "Dede dede", {"dede", "Dede"}},
      {"a capital folds to its letter, I to ı",
       "Sıra: a d e ı i k",
       "Dede IKI İki",
       {"dede", "ıkı", "iki"}},
      {"letters before a and after z", "Sıra: à a b z ż", "ża za àa aa", {"àa", "aa", "za", "ża"}},
      {"a word that spells a built-in code stays as written",
       "Sıra: a/â b k l m s ş z",
       "şab szzzzâb",
       {"szzzzâb", "şab"}},
      {"a letter not listed reads as its base letter, as without an alphabet",
       "Sıra: a b l r s",
       "ṣabr",
       {"sabr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Alphabet> a = ParsedAlphabet(c.alphabet);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SortedWords(kIndexProgram, *a, "1 " + std::string(c.words)), c.index_order);
  }
}

// The frequency program lowers every capital, whatever the alphabet lists,
// and keeps a place's letters apart as the index does.
TEST(AlphabetTest, TheFrequencyProgramLowersCapitalsListedAsLetters) {
  std::unique_ptr<Alphabet> a = ParsedAlphabet("Sıra: a/ā d D e h/ḥ l");
  EXPECT_EQ(SortedWords(kFrequencyProgram, *a, "Dede dede ḥāl hal"),
            (std::vector<std::string>{"dede", "dede", "hal", "ḥāl"}));
  EXPECT_EQ(SortedWords(kIndexProgram, *a, "1 Dede dede ḥāl hal"),
            (std::vector<std::string>{"dede", "Dede", "hal", "ḥāl"}));
}

// A token that meets a letter of a "/" place other than its first goes on
// byte by byte with its marks, however the text is cut into pieces: the
// records are those of a reading that takes every byte one by one.
TEST(AlphabetTest, MarkedTokensReadAsOneByOne) {
  std::unique_ptr<Alphabet> a = ParsedAlphabet("Sıra: a/ā/â b ç d D e h/ḥ i/î l");
  const std::string_view pieces[] = {"a", "ā", "â", "b", "ç",  "d", "D", "e",  "h", "ḥ",
                                     "î", "l", ".", "-", "..", " ", " ", "\t", "x", "1"};
  std::mt19937 random(21);
  for (int round = 0; round < 200; ++round) {
    std::string text = "1 ";
    const int length = static_cast<int>(random() % 60);
    for (int k = 0; k < length; ++k) text += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(text);
    for (const Program* program : {&kIndexProgram, &kFrequencyProgram}) {
      SpellingCounter counter;
      const std::vector<std::string> one_by_one =
          SortedWords(*program, *a, text, SIZE_MAX, &counter);
      for (size_t chunk : {size_t{1}, size_t{3}, SIZE_MAX}) {
        EXPECT_EQ(SortedWords(*program, *a, text, chunk), one_by_one) << program->command;
      }
    }
  }
}

// The ready alphabet of the examples on a short transcription: every head
// as written, in the alphabet's order.
TEST(AlphabetTest, TheOttomanAlphabetOnATranscription) {
  std::unique_ptr<Alphabet> a = ParsedAlphabet(SourceBytes("examples/osmanlica-alfabe.txt"));
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->built_in());
  EXPECT_EQ(
      a->Line(true),
      "S\xFDra: a/\x81/\xE2 b c \xE7 d \x8D D e \xE9 f g \x8E \xF0 h \x8F \x90 \xFD i/\x9D/\xEE "
      "j k \x9E l m n \xF1 N o \xF6 p q r s \x80 \xFE t \x82 u/\x84/\xFB \xFC v w x y z \x85 "
      "\x86")
      << "each letter Windows-1254 lacks has a byte of its own";
  EXPECT_EQ(SortedWords(kIndexProgram, *a,
                        "1 ẓulm zaman ḥāl hal ḫalḳ ṣabr sabr ṭaş deŋiz ġāzī gazi ḍarb dost Dost "
                        "ab āb âb ıḳ ik"),
            (std::vector<std::string>{"ab", "āb", "âb", "deñiz", "dost", "ḍarb", "Dost", "gazi",
                                      "ġāzī", "hal", "ḥāl", "ḫalḳ", "ıḳ", "ik", "sabr", "ṣabr",
                                      "ṭaş", "zaman", "ẓulm"}));
}

// Every fault of an alphabet file, with its message.
TEST(AlphabetTest, BadFilesAreToldWithTheirLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "dosya boş"},
      {"# yalnızca açıklama\n\n", "\"Sıra:\" satırı yok"},
      {"a b c", "satır 1: \"Sıra:\" ile başlamalı"},
      {"Sıra:", "satır 1: \"Sıra:\" satırında hiç harf yok"},
      {"Sıra: a b ḥ c ḥ", "satır 1: \"ḥ\" iki kez yazılmış"},
      {"Sıra: a=â b â", "satır 1: \"â\" iki kez yazılmış"},
      {"\n\nSıra: a b 1", "satır 3: \"1\" harf olamaz: rakamdır"},
      {"Sıra: a . b", "satır 1: \".\" harf olamaz: yer ve ek işaretidir"},
      {"Sıra: a b(", "satır 1: \"(\" harf olamaz: yer ve ek işaretidir"},
      {"Sıra: a * b", "satır 1: \"*\" harf değil"},
      {"Sıra: a\xC2\xA0"
       "b",
       "satır 1: boşluk harf olamaz"},
      {"Sıra: a/ b", "satır 1: \"a/\": \"/\" ya da \"=\" iki harfin arasında boşluksuz yazılır"},
      {"Sıra: a =b", "satır 1: \"=b\": \"/\" ya da \"=\" iki harfin arasında boşluksuz yazılır"},
      {"Sıra: a b\nSıra: c", "satır 2: \"Sıra:\" satırından sonra başka satır olamaz"},
      {"Sıra: b a", "a-z harfleri alfabe sırasında olmalı: \"a\", \"b\" harfinden sonra yazılmış"},
      {"S\xFDra: a \x81", "UTF-8 de Windows-1254 de değil"},
      {std::string("Sıra: a\0b", 10), "UTF-8 de Windows-1254 de değil (denetim karakteri var)"},
      {"Sıra: ab",
       "satır 1: \"ab\": her harf ayrı yazılır (harfler arasında boşluk, \"/\" ya "
       "da \"=\" olmalı)"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    std::string error;
    EXPECT_EQ(Alphabet::Parse(file, error), nullptr);
    EXPECT_EQ(error, message);
  }
  // A Windows-1254 file and comments are taken.
  std::string error;
  EXPECT_NE(Alphabet::Parse("# alfabe\n" + Windows1254Text("Sıra: a ç ı ş"), error), nullptr)
      << error;
}

}  // namespace
}  // namespace kavinta
