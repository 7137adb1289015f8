// The stop list's file: its two encodings, the folding of its words as
// each program reads a text's words, the lines it passes over, and the
// lines at fault.
#include "words/stop_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace kavinta {
namespace {

/// The list of a file, which must be read without a fault.
std::unique_ptr<StopList> ListOf(std::string_view file, bool index_program,
                                 const Alphabet& alphabet = Alphabet::BuiltIn()) {
  std::string error;
  std::unique_ptr<StopList> list = StopList::Parse(file, alphabet, index_program, error);
  EXPECT_NE(list, nullptr) << error;
  EXPECT_EQ(error, "");
  return list;
}

/// A word in the programs' bytes as the writers see it, from UTF-8.
std::string Seen(std::string_view utf8) { return Windows1254Text(utf8); }

TEST(StopListTest, EitherEncodingGivesTheSameFoldedWords) {
  const std::vector<std::string> lines = {"# bağlaçlar", "Ve",    "VE", "",
                                          "  İçin\t",    "IRMAK", "kâr"};
  std::string utf8;
  for (const std::string& line : lines) utf8 += line + "\n";
  const struct {
    const char* name;
    std::string file;
  } files[] = {
      {"UTF-8", utf8},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
      {"Windows-1254 with CR LF", CrLfFile(lines)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    for (bool index_program : {true, false}) {
      const std::unique_ptr<StopList> list = ListOf(f.file, index_program);
      ASSERT_NE(list, nullptr);
      // "Ve" and "VE" are one word; the comment and the empty line none.
      EXPECT_EQ(list->size(), 4u);
      for (const char* word : {"ve", "için", "ırmak", "kar"}) {
        EXPECT_TRUE(list->Holds(Seen(word))) << word;
      }
      for (const char* word : {"Ve", "VE", "İçin", "irmak", "IRMAK", "kâr", "v", "vee", ""}) {
        EXPECT_FALSE(list->Holds(Seen(word))) << word;
      }
    }
  }
}

TEST(StopListTest, EachProgramFoldsAsItsReadingDoes) {
  const struct {
    const char* line;
    bool index_program;
    const char* seen;  // the word the list holds, UTF-8
  } cases[] = {
      // The index keeps the capitals D and N as letters of their own; the
      // frequency list lowers every capital.
      {"Deniz", true, "Deniz"},
      {"Deniz", false, "deniz"},
      {"NİSAN", true, "NisaN"},
      {"NİSAN", false, "nisan"},
      // Only the index keeps "(" and ")" in its words.
      {"gel(i)", true, "gel(i)"},
      {"gel-ecek", true, "gel-ecek"},
      {"bu.nu", true, "bu.nu"},
      {"su+a", false, "su+a"},
      {"1923", false, "1923"},
      // A letter's code spelt in plain letters is the letter itself, in
      // each program's code.
      {"czzzzay", true, "çay"},
      {"czzzay", false, "çay"},
      // A letter Windows-1254 lacks is read as its base letter.
      {"ṣu", true, "su"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::unique_ptr<StopList> list = ListOf(c.line, c.index_program);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(list->word(0), Seen(c.seen));
    EXPECT_EQ(list->Find(Seen(c.seen)), 0);
  }
}

TEST(StopListTest, AnAlphabetsOwnLettersAreKeptAsItsBytes) {
  std::string error;
  const std::unique_ptr<Alphabet> alphabet =
      Alphabet::Parse("Sıra: a b c ç d e f g ğ h/ḥ ı i j k l m n o ö p r s ş t u ü v y z", error);
  ASSERT_NE(alphabet, nullptr) << error;
  const std::unique_ptr<StopList> list = ListOf("ḥal\nhal\n", true, *alphabet);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 2u);
  std::string h_dot_al = "al";
  h_dot_al.insert(0, 1, static_cast<char>(alphabet->characters().ByteOf(0x1E25)));
  EXPECT_NE(h_dot_al[0], 'h');
  EXPECT_TRUE(list->Holds(h_dot_al));
  EXPECT_TRUE(list->Holds("hal"));
  EXPECT_NE(list->Find("hal"), list->Find(h_dot_al));
}

TEST(StopListTest, ALineThatIsNotOneWordIsAFaultWithItsNumber) {
  const struct {
    std::string file;
    bool index_program;
    const char* error;
  } cases[] = {
      {"ve\n# yorum\n\nbir şey\n", true, "satır 4: bir satırda tek kelime olmalı"},
      {"ve\r\nbir\tşey\r\n", false, "satır 2: bir satırda tek kelime olmalı"},
      {"Türkiye'nin", true, "satır 1: \"'\" kelimede bulunamaz"},
      {"ve\n€uro\n", true, "satır 2: \"€\" kelimede bulunamaz"},
      {"straße", false, "satır 1: \"ß\" alfabede yok"},
      // Only the index keeps "(" and "." in its words.
      {"gel(i)", false, "satır 1: \"(\" kelimede bulunamaz"},
      {"bu.nu", false, "satır 1: \".\" kelimede bulunamaz"},
      {"a\x01", true, "satır 1: denetim karakteri var"},
      // A Windows-1254 file: the fault is shown in UTF-8.
      {Windows1254Text("çok\n§ol\n"), true, "satır 2: \"§\" kelimede bulunamaz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    EXPECT_EQ(StopList::Parse(c.file, Alphabet::BuiltIn(), c.index_program, error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

TEST(StopListTest, AnEmptyFileIsAnEmptyList) {
  for (const char* file : {"", "\n\n", "# yalnız yorum\r\n"}) {
    const std::unique_ptr<StopList> list = ListOf(file, true);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 0u);
    EXPECT_FALSE(list->Holds("ve"));
  }
}

/// "k" and the number, as a word (the number first: GCC 12 warns of a
/// string literal joined to the front of another string).
std::string NumberedWord(int i) {
  std::string word = std::to_string(i);
  word.insert(0, 1, 'k');
  return word;
}

TEST(StopListTest, EveryWordOfALargeListIsFoundAndNoOther) {
  std::string file;
  for (int i = 0; i < 5000; ++i) file += NumberedWord(i) + "\n";
  const std::unique_ptr<StopList> list = ListOf(file, false);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 5000u);
  std::vector<bool> numbers(5000, false);
  for (int i = 0; i < 5000; ++i) {
    const int32_t k = list->Find(NumberedWord(i));
    ASSERT_GE(k, 0) << i;
    EXPECT_FALSE(numbers[static_cast<size_t>(k)]) << "two words share number " << k;
    numbers[static_cast<size_t>(k)] = true;
    EXPECT_FALSE(list->Holds(NumberedWord(i + 5000)));
  }
}

}  // namespace
}  // namespace kavinta
