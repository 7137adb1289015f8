// The index and the frequency list as Word documents: the body as a reader
// of the package finds it (read here, so that it runs under Wine too), the
// memory the writer cannot have, and the documents as real readers open
// them (python-docx, LibreOffice, poppler; tests/formats/docx_check.py).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/documents.h"
#include "formats/glossary.h"
#include "formats/zip_writer.h"
#include "os/large_memory.h"
#include "run/text_output.h"
#include "tests/formats/table_concordance.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

/// A small index as its text files would give it: heads with Turkish
/// letters and a transcription letter, counts (and a head without one), a
/// head under no letter, a location repeated within its form, a problem
/// word with a character XML escapes.
IndexText SmallIndex() {
  IndexText index;
  index.alphabet_line = "Sıra: a b c ç d e f g ğ h/ḥ/ḫ ı i j k l m n o ö p r s ş t u ü v y z";
  index.letters = {"ç", "h/ḥ/ḫ", "ı", "i", "ö", "ş", "ü"};
  index.forms = {
      {"1.", "12a"},                                         // 1923
      {"ç.", "2, 11"},     {"ç.+de", "12a, 12a, 12a, 13b"},  // çay
      {"ḥ.", "3b, 3b"},    {"ḥ.+ler", "7a"},                 // ḥāl
      {"ı.", "5"},                                           // ılık
      {"İ.", "1, 10, 10"},                                   // İzmir
      {"ö.-üt", "44"},                                       // öğ-
      {"ş.", "9"},                                           // şüphe
      {"ü.", "8"},                                           // üzüm
  };
  index.heads = {
      {"1923", 1, -1, 0, 1}, {"çay", 5, 0, 1, 2}, {"ḥāl", -1, 1, 3, 2},  {"ılık", 1, 2, 5, 1},
      {"İzmir", 3, 3, 6, 1}, {"öğ-", 1, 4, 7, 1}, {"şüphe", 1, 5, 8, 1}, {"üzüm", 1, 6, 9, 1},
  };
  index.problems = {"gel.di-yor 011", "a&b<c 003"};
  index.totals = {{"Toplam kelime", "12"}, {"Geçerli kelime", "10"}};
  return index;
}

ListText SmallList() {
  ListText list;
  list.entries = {{"çay", 3}, {"ḥāl", 2}, {"İzmir", 1}, {"öğüt", 12345}, {"a&b", 1}};
  list.totals = {{"Toplam kelime", "12351"}, {"Farklı kelime", "5"}};
  return list;
}

// --- The package read back -------------------------------------------------

uint32_t Little(const std::string& bytes, size_t at, int n) {
  uint32_t v = 0;
  for (int k = n - 1; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(bytes[at + k]);
  return v;
}

/// The parts of a ZIP container by name, inflated through its central
/// directory, each checked against its CRC-32.
std::map<std::string, std::string> Parts(const std::string& zip) {
  std::map<std::string, std::string> parts;
  if (zip.size() < 22 || Little(zip, zip.size() - 22, 4) != 0x06054B50) {
    ADD_FAILURE() << "no end of the central directory";
    return parts;
  }
  const uint32_t count = Little(zip, zip.size() - 12, 2);
  size_t at = Little(zip, zip.size() - 6, 4);
  for (uint32_t e = 0; e < count; ++e) {
    const uint32_t crc = Little(zip, at + 16, 4), compressed = Little(zip, at + 20, 4);
    const uint32_t size = Little(zip, at + 24, 4), name_length = Little(zip, at + 28, 2);
    const uint32_t local = Little(zip, at + 42, 4);
    const std::string name = zip.substr(at + 46, name_length);
    at += 46 + name_length + Little(zip, at + 30, 2) + Little(zip, at + 32, 2);
    const size_t data = local + 30 + Little(zip, local + 26, 2) + Little(zip, local + 28, 2);
    std::string bytes(size, '\0');
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
    z.avail_in = compressed;
    z.next_out = reinterpret_cast<Bytef*>(bytes.data());
    z.avail_out = size;
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << name;
    EXPECT_EQ(z.total_out, size) << name;
    inflateEnd(&z);
    EXPECT_EQ(Crc32(0, bytes.data(), bytes.size()), crc) << name;
    parts[name] = bytes;
  }
  return parts;
}

std::string Unescaped(std::string_view xml) {
  std::string text;
  const std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  for (size_t k = 0; k < xml.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : entities) {
      if (xml.substr(k).starts_with(entity)) {
        text += c;
        k += entity.size();
        replaced = true;
      }
    }
    if (!replaced) text += xml[k++];
  }
  return text;
}

/// The value of attribute `name` in a tag ("w:val"), or "".
std::string Attribute(std::string_view tag, std::string_view name) {
  const size_t at = tag.find(std::string(name) + "=\"");
  if (at == std::string_view::npos) return "";
  const size_t from = at + name.size() + 2;
  return std::string(tag.substr(from, tag.find('"', from) - from));
}

/// The body of word/document.xml, a line for each block: a paragraph as
/// "StyleId|text", a table row as "row|left|right" ("header|..." for the
/// heading row; ">" before a cell aligned right), " (new page)" after a
/// paragraph that begins one, the end of a section as "section COLUMNS"
/// (and " continuous" where it begins on the page before).
std::vector<std::string> BodyLines(const std::string& xml) {
  std::vector<std::string> lines;
  std::string style, text, section, row;
  bool in_row = false, header = false, right = false, new_page = false;
  for (size_t at = xml.find("<w:body>"); at != std::string::npos && at < xml.size();) {
    const size_t end = xml.find('>', at);
    const std::string_view tag(xml.data() + at, end + 1 - at);
    const std::string_view name = tag.substr(1, tag.find_first_of(" />", 2) - 1);
    at = end + 1;
    if (name == "w:p") {
      style.clear(), text.clear(), section.clear(), right = false, new_page = false;
      if (tag.ends_with("/>") && !in_row) lines.push_back("|");
    } else if (name == "w:pStyle") {
      style = Attribute(tag, "w:val");
    } else if (name == "w:pageBreakBefore") {
      new_page = true;
    } else if (name == "w:jc") {
      right = Attribute(tag, "w:val") == "right";
    } else if (name == "w:t") {
      const size_t close = xml.find("</w:t>", at);
      text += Unescaped(std::string_view(xml).substr(at, close - at));
      at = close;
    } else if (name == "w:type") {
      section += " continuous";
    } else if (name == "w:cols") {
      section = "section " + Attribute(tag, "w:num") + section;
    } else if (name == "/w:p") {
      if (in_row) {
        row += (right ? "|>" : "|") + text;
      } else {
        if (!style.empty() || !text.empty()) {
          lines.push_back(style + "|" + text + (new_page ? " (new page)" : ""));
        }
        if (!section.empty()) lines.push_back(section);
        section.clear();
      }
    } else if (name == "w:tr") {
      in_row = true, header = false, row.clear();
    } else if (name == "w:tblHeader") {
      header = true;
    } else if (name == "/w:tr") {
      in_row = false;
      lines.push_back((header ? "header" : "row") + row);
    } else if (name == "/w:body") {
      lines.push_back(section);
      break;
    }
  }
  return lines;
}

/// The alphabet of the concordance's text: ā and ḥ, which Windows-1254
/// lacks, are read as bytes of their own.
const Alphabet& TranscriptionAlphabet() {
  static const std::unique_ptr<Alphabet> alphabet =
      ParsedAlphabet("Sıra: a/ā b c ç d e f g ğ h/ḥ/ḫ ı i j k l m n o ö p r s ş t u ü v y z");
  return *alphabet;
}

/// The lines of a small text, for the concordances below: a line with a
/// word twice (3b), a line that is the word alone (11), lines longer than
/// the width of the text around a word on either side (12a, 13b).
const std::vector<TableConcordance::TextLine> kTextLines = {
    {"2", "Sabah bir çay içtik."},
    {"3b", "Ḥāl böyle iken ḥāl ne olacak?"},
    {"7a", "Bütün ḥāller değişti."},
    {"11", "çay"},
    {"12a",
     "1923 yılında bahçede, çayda, çayda ve yine çayda oturup uzun uzun konuştular gece "
     "boyunca."},
    {"13b", "Akşamüstü limanda eski dostlarla yine çayda"},
};

/// The concordance of SmallIndex's first three heads, which are the ones
/// left in the index it goes with.
TableConcordance SmallIndexConcordance() {
  return TableConcordance(
      TranscriptionAlphabet().characters(), kTextLines,
      {{"1923", "1.", {{4, "1923"}}},
       {"çay", "ç.", {{0, "çay"}, {3, "çay"}}},
       {"", "ç.+de", {{4, "çayda", 0}, {4, "çayda", 1}, {4, "çayda", 2}, {5, "çayda"}}},
       {"ḥāl", "ḥ.", {{1, "Ḥāl"}, {1, "ḥāl"}}},
       {"", "ḥ.+ler", {{2, "ḥāller"}}}});
}

IndexText ConcordanceIndex() {
  IndexText index = SmallIndex();
  index.heads.resize(3);
  index.forms.resize(5);
  return index;
}

std::string IndexDocument(const IndexText& index, bool tilde_forms, std::string* error = nullptr,
                          const Glossary* glossary = nullptr,
                          const Concordance* concordance = nullptr) {
  GatheredOutput out;
  DocumentInfo info{"ornek", nullptr, tilde_forms, glossary};
  info.concordance = concordance;
  const std::string failure = WriteIndexDocx(index, info, out);
  if (error != nullptr) *error = failure;
  return failure.empty() && !out.failed() ? out.Text() : "";
}

std::string ListDocument(const ListText& list, const Concordance* concordance = nullptr) {
  GatheredOutput out;
  DocumentInfo info{"sıklık", nullptr, false};
  info.concordance = concordance;
  EXPECT_EQ(WriteListDocx(list, info, out), "");
  return out.Text();
}

// --- The body ----------------------------------------------------------------

// The index in its sections: the title and the alphabet line, then in two
// columns each letter's heading once before its heads (none for a head
// under no letter), the heads with their counts, the sub-entries with their
// locations run on and a repeated location printed once with its number;
// the problem words from a page of their own, then the totals.
TEST(WordDocumentsTest, TheIndexShowsItsHeadsUnderTheirLettersWithTheLocationsRunOn) {
  const IndexText index = SmallIndex();
  const auto body = [](bool tilde) {
    const auto form = [tilde](const char* shown, const char* tilde_form) {
      return std::string("DizinAlt|") + (tilde ? tilde_form : shown);
    };
    return std::vector<std::string>{
        "Baslik|ornek",
        "DizinMetni|Sıra: a b c ç d e f g ğ h/ḥ/ḫ ı i j k l m n o ö p r s ş t u ü v y z",
        "section 1 continuous",
        "DizinBasi|1923 (1)",
        form("1. 12a", "~ 12a"),
        "HarfBasligi|ç",
        "DizinBasi|çay (5)",
        form("ç. 2, 11", "~ 2, 11"),
        form("ç.+de 12a (3), 13b", "~+de 12a (3), 13b"),
        "HarfBasligi|h/ḥ/ḫ",
        "DizinBasi|ḥāl",
        form("ḥ. 3b (2)", "~ 3b (2)"),
        form("ḥ.+ler 7a", "~+ler 7a"),
        "HarfBasligi|ı",
        "DizinBasi|ılık (1)",
        form("ı. 5", "~ 5"),
        "HarfBasligi|i",
        "DizinBasi|İzmir (3)",
        form("İ. 1, 10 (2)", "~ 1, 10 (2)"),
        "HarfBasligi|ö",
        "DizinBasi|öğ- (1)",
        form("ö.-üt 44", "~-üt 44"),
        "HarfBasligi|ş",
        "DizinBasi|şüphe (1)",
        form("ş. 9", "~ 9"),
        "HarfBasligi|ü",
        "DizinBasi|üzüm (1)",
        form("ü. 8", "~ 8"),
        "section 2 continuous",
        "HarfBasligi|Sorunlu kelimeler (new page)",
        "DizinMetni|gel.di-yor 011",
        "DizinMetni|a&b<c 003",
        "DizinMetni|",
        "DizinMetni|Toplam kelime: 12",
        "DizinMetni|Geçerli kelime: 10",
        "section 1 continuous",
    };
  };
  for (const bool tilde : {false, true}) {
    const auto parts = Parts(IndexDocument(index, tilde));
    ASSERT_TRUE(parts.count("word/document.xml"));
    EXPECT_EQ(BodyLines(parts.at("word/document.xml")), body(tilde)) << "tilde " << tilde;
  }
}

// What an index may lack: without problem words the totals follow the
// index on its page; without heads and totals there is neither the
// two-column section nor an empty one after it.
TEST(WordDocumentsTest, AnIndexWithoutProblemsHeadsOrTotals) {
  IndexText index = SmallIndex();
  index.heads.resize(1);
  index.problems.clear();
  EXPECT_EQ(BodyLines(Parts(IndexDocument(index, false))["word/document.xml"]),
            (std::vector<std::string>{
                "Baslik|ornek", "DizinMetni|" + std::string(index.alphabet_line),
                "section 1 continuous", "DizinBasi|1923 (1)", "DizinAlt|1. 12a",
                "section 2 continuous", "DizinMetni|", "DizinMetni|Toplam kelime: 12",
                "DizinMetni|Geçerli kelime: 10", "section 1 continuous"}));
  index.heads.clear();
  index.totals.clear();
  EXPECT_EQ(
      BodyLines(Parts(IndexDocument(index, false))["word/document.xml"]),
      (std::vector<std::string>{"Baslik|ornek", "DizinMetni|" + std::string(index.alphabet_line),
                                "section 1 continuous"}))
      << "the body ends with the title's section";
}

// The frequency list: a table under its repeated heading row, the words in
// the list's order with their counts aligned right, then the totals.
TEST(WordDocumentsTest, TheListIsATableInItsOrder) {
  EXPECT_EQ(BodyLines(Parts(ListDocument(SmallList()))["word/document.xml"]),
            (std::vector<std::string>{"Baslik|sıklık", "header|Kelime|>Sayı", "row|çay|>3",
                                      "row|ḥāl|>2", "row|İzmir|>1", "row|öğüt|>12345", "row|a&b|>1",
                                      "DizinMetni|", "DizinMetni|Toplam kelime: 12351",
                                      "DizinMetni|Farklı kelime: 5", "section 1 continuous"}));
  ListText empty;
  EXPECT_EQ(BodyLines(Parts(ListDocument(empty))["word/document.xml"]),
            (std::vector<std::string>{"Baslik|sıklık", "header|Kelime|>Sayı", "|",
                                      "section 1 continuous"}))
      << "a body ends with a paragraph";
}

// Every reservation of memory the index writer makes fails in turn, alone
// and with all after it: the document is then the one written with memory
// enough, byte for byte, or the message that memory was not enough.
TEST(WordDocumentsTest, MemoryThatFailsGivesTheDocumentOrTheMemoryMessage) {
  const IndexText index = SmallIndex();
  std::string whole;
  int64_t reservations = 0;
  {
    ScopedLargeMemoryFaults counting;
    whole = IndexDocument(index, false);
    reservations = counting.this_thread_reservations();
  }
  ASSERT_FALSE(whole.empty());
  for (int64_t from = 1; from <= reservations; ++from) {
    for (const int64_t count : {int64_t{1}, INT64_MAX}) {
      LargeMemoryFaults plan;
      plan.this_thread = {from, count};
      ScopedLargeMemoryFaults faults(plan);
      std::string error;
      const std::string bytes = IndexDocument(index, false, &error);
      SCOPED_TRACE("reservation " + std::to_string(from) + ", " + std::to_string(count));
      if (bytes.empty()) {
        EXPECT_TRUE(error == "bellek yetmedi" || error.empty()) << error;  // or the output's
      } else {
        EXPECT_EQ(bytes, whole);
      }
    }
  }
}

/// A glossary of three of SmallIndex's heads, one of them written in
/// capitals, one meaning with characters XML escapes; and of a head the
/// index does not have.
std::unique_ptr<Glossary> SmallGlossary() {
  std::string error;
  std::unique_ptr<Glossary> glossary =
      Glossary::Parse("çay\tiçecek\nİZMİR\tşehir <adı> & \"ili\"\nḥāl\tdurum, hâl\nsu\tiçilen\n",
                      Alphabet::BuiltIn(), error);
  EXPECT_NE(glossary, nullptr) << error;
  return glossary;
}

// Each meaning a glossary gives is a paragraph of its own style right after
// its head's, before the head's sub-entries; a head without one has none.
// The style is declared only in a document with a glossary, which differs
// from the one without in nothing else.
TEST(WordDocumentsTest, MeaningsFollowTheirHeadsInTheirOwnStyle) {
  const IndexText index = SmallIndex();
  const std::unique_ptr<Glossary> glossary = SmallGlossary();
  ASSERT_NE(glossary, nullptr);
  auto without = Parts(IndexDocument(index, false));
  auto with = Parts(IndexDocument(index, false, nullptr, glossary.get()));
  std::vector<std::string> expected = BodyLines(without["word/document.xml"]);
  for (const auto& [head, meaning] :
       {std::pair{"DizinBasi|çay (5)", "içecek"}, std::pair{"DizinBasi|ḥāl", "durum, hâl"},
        std::pair{"DizinBasi|İzmir (3)", "şehir <adı> & \"ili\""}}) {
    const auto at = std::find(expected.begin(), expected.end(), head);
    ASSERT_NE(at, expected.end()) << head;
    expected.insert(at + 1, std::string("DizinAnlam|") + meaning);
  }
  EXPECT_EQ(BodyLines(with["word/document.xml"]), expected);

  const std::string styles = with["word/styles.xml"];
  const size_t style = styles.find("w:styleId=\"DizinAnlam\"");
  ASSERT_NE(style, std::string::npos);
  const std::string declared = styles.substr(style, styles.find("</w:style>", style) - style);
  EXPECT_NE(declared.find("<w:name w:val=\"Dizin Anlam\"/>"), std::string::npos) << declared;
  EXPECT_NE(declared.find("<w:i/>"), std::string::npos) << declared;
  EXPECT_EQ(without["word/styles.xml"].find("DizinAnlam"), std::string::npos);
  for (const auto& [name, bytes] : without) {
    if (name != "word/document.xml" && name != "word/styles.xml") {
      EXPECT_EQ(with[name], bytes) << name;
    }
  }
}

// --- The concordance -----------------------------------------------------------

// After the index, from a page of its own, the concordance's table under
// its repeated heading row: a row across the table for each head and each
// form (with a tilde where the index prints one), then a row for each line:
// the location, the end of the text before the word (aligned right), the
// word, the start of the text after it, each at most 30 characters.
TEST(WordDocumentsTest, TheConcordanceIsATableOfTheLinesAfterTheIndex) {
  const IndexText index = ConcordanceIndex();
  const TableConcordance concordance = SmallIndexConcordance();
  for (const bool tilde : {false, true}) {
    const auto form = [tilde](const char* shown, const char* tilde_form) {
      return std::string("row|") + (tilde ? tilde_form : shown);
    };
    const std::vector<std::string> table = {
        "HarfBasligi|Bağlam (new page)",
        "header|Yer|>Önce|Kelime|Sonra",
        "row|1923",
        form("1.", "~"),
        "row|12a|>|1923| yılında bahçede, çayda, çayda",
        "row|çay",
        form("ç.", "~"),
        "row|2|>Sabah bir |çay| içtik.",
        "row|11|>|çay|",
        form("ç.+de", "~+de"),
        "row|12a|>1923 yılında bahçede, |çayda|, çayda ve yine çayda oturup u",
        "row|12a|>1923 yılında bahçede, çayda, |çayda| ve yine çayda oturup uzun uzu",
        "row|12a|>bahçede, çayda, çayda ve yine |çayda| oturup uzun uzun konuştular g",
        "row|13b|>ü limanda eski dostlarla yine |çayda|",
        "row|ḥāl",
        form("ḥ.", "~"),
        "row|3b|>|Ḥāl| böyle iken ḥāl ne olacak?",
        "row|3b|>Ḥāl böyle iken |ḥāl| ne olacak?",
        form("ḥ.+ler", "~+ler"),
        "row|7a|>Bütün |ḥāller| değişti.",
        "|",  // a body ends with a paragraph
    };
    std::vector<std::string> expected =
        BodyLines(Parts(IndexDocument(index, tilde))["word/document.xml"]);
    ASSERT_EQ(expected.back(), "section 1 continuous");
    expected.insert(expected.end() - 1, table.begin(), table.end());
    const auto parts = Parts(IndexDocument(index, tilde, nullptr, nullptr, &concordance));
    ASSERT_TRUE(parts.count("word/document.xml"));
    EXPECT_EQ(BodyLines(parts.at("word/document.xml")), expected) << "tilde " << tilde;
  }
}

// The frequency list's concordance: a row across the table for each word,
// its lines under it, located by the numbers of their lines.
TEST(WordDocumentsTest, TheListsConcordanceFollowsTheList) {
  ListText list;
  list.entries = {{"çay", 2}, {"ḥāl", 2}};
  const TableConcordance concordance(
      TranscriptionAlphabet().characters(), {{"1", "çay mı ḥāl mi"}, {"4", "Ḥāl ve çay"}},
      {{"", "çay", {{0, "çay"}, {1, "çay"}}}, {"", "ḥāl", {{0, "ḥāl"}, {1, "Ḥāl"}}}});
  EXPECT_EQ(BodyLines(Parts(ListDocument(list, &concordance))["word/document.xml"]),
            (std::vector<std::string>{
                "Baslik|sıklık", "header|Kelime|>Sayı", "row|çay|>2", "row|ḥāl|>2",
                "HarfBasligi|Bağlam (new page)", "header|Yer|>Önce|Kelime|Sonra", "row|çay",
                "row|1|>|çay| mı ḥāl mi", "row|4|>Ḥāl ve |çay|", "row|ḥāl",
                "row|1|>çay mı |ḥāl| mi", "row|4|>|Ḥāl| ve çay", "|", "section 1 continuous"}));
}

// A concordance adds its styles and its part of the body, and changes
// nothing else: the document without one is as it was before there were
// any. The word's column is bold by its style alone.
TEST(WordDocumentsTest, AConcordanceAddsItsStylesAndChangesNothingElse) {
  const IndexText index = ConcordanceIndex();
  const TableConcordance concordance = SmallIndexConcordance();
  auto without = Parts(IndexDocument(index, false));
  auto with = Parts(IndexDocument(index, false, nullptr, nullptr, &concordance));
  const std::string& styles = with["word/styles.xml"];
  for (const auto& [id, name, run] : {std::tuple{"Baglam", "Bağlam", ""},
                                      std::tuple{"BaglamKelimesi", "Bağlam Kelimesi", "<w:b/>"},
                                      std::tuple{"BaglamBasi", "Bağlam Başı", "<w:b/>"},
                                      std::tuple{"BaglamBicimi", "Bağlam Biçimi", "<w:b/>"}}) {
    const size_t at = styles.find(std::string("w:styleId=\"") + id + "\"");
    ASSERT_NE(at, std::string::npos) << id;
    const std::string declared = styles.substr(at, styles.find("</w:style>", at) - at);
    EXPECT_NE(declared.find(std::string("<w:name w:val=\"") + name + "\"/>"), std::string::npos);
    EXPECT_NE(declared.find(run), std::string::npos) << declared;
    EXPECT_EQ(without["word/styles.xml"].find(id), std::string::npos) << id;
  }
  std::string plain_styles = styles;
  for (size_t at; (at = plain_styles.find("w:styleId=\"Baglam")) != std::string::npos;) {
    const size_t begin = plain_styles.rfind("<w:style ", at);
    const size_t end = plain_styles.find("</w:style>", at) + std::string_view("</w:style>").size();
    plain_styles.erase(begin, end - begin);
  }
  EXPECT_EQ(plain_styles, without["word/styles.xml"]);
  const std::string& body = with["word/document.xml"];
  const std::string& plain_body = without["word/document.xml"];
  const size_t concordance_at = body.find("Bağlam");
  ASSERT_NE(concordance_at, std::string::npos);
  const size_t paragraph = body.rfind("<w:p>", concordance_at);
  EXPECT_EQ(body.substr(0, paragraph), plain_body.substr(0, paragraph));
  EXPECT_EQ(body.substr(body.rfind("<w:sectPr>")),
            plain_body.substr(plain_body.rfind("<w:sectPr>")));
  EXPECT_NE(
      body.find("<w:pStyle w:val=\"BaglamKelimesi\"/></w:pPr><w:r><w:t xml:space=\"preserve\">"
                "çay</w:t></w:r>"),
      std::string::npos)
      << "the word in its style, with no formatting of its own";
  for (const auto& [name, bytes] : without) {
    if (name != "word/document.xml" && name != "word/styles.xml") {
      EXPECT_EQ(with[name], bytes) << name;
    }
  }
}

// A walk that stops (no memory) gives the memory's message; the document
// is still a whole package, its table cut short.
TEST(WordDocumentsTest, AWalkThatStopsGivesTheMemoryMessage) {
  const IndexText index = ConcordanceIndex();
  TableConcordance concordance = SmallIndexConcordance();
  concordance.StopAfter(3);
  GatheredOutput out;
  DocumentInfo info{"ornek", nullptr, false};
  info.concordance = &concordance;
  EXPECT_EQ(WriteIndexDocx(index, info, out), "bellek yetmedi");
  const std::vector<std::string> lines = BodyLines(Parts(out.Text())["word/document.xml"]);
  const auto rows = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("row|") && line.find(">") != std::string::npos;
  });
  EXPECT_EQ(rows, 3);
}

// --- Real readers ------------------------------------------------------------

bool Runs(const std::string& command) {
  return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// Both documents as real readers open them: python-docx finds the styles
// by name (heads bold, sub-entries indented, meanings italic under their
// heads in an index with a glossary), each paragraph in its style,
// the sections and their columns, the table's rows; LibreOffice converts
// both to text, which holds every head and location in order, and to PDF,
// whose first page becomes a PNG for a person to look at (the script prints
// where).
TEST(WordDocumentsTest, RealReadersOpenBothDocuments) {
  if (!Runs("command -v soffice") || !Runs("/usr/bin/python3 -c 'import docx'") ||
      !Runs("command -v pdftoppm")) {
    GTEST_SKIP() << "soffice, /usr/bin/python3 with python-docx or pdftoppm is not here";
  }
  // Beside the test binary, where the results of the build's tests are.
  std::error_code failure;
  const std::filesystem::path folder =
      std::filesystem::read_symlink("/proc/self/exe", failure).parent_path() / "docx_check";
  ASSERT_FALSE(failure) << failure.message();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const IndexText index = SmallIndex();
  WriteFileBytes((folder / "index.docx").string(), IndexDocument(index, false));
  WriteFileBytes((folder / "list.docx").string(), ListDocument(SmallList()));
  const std::unique_ptr<Glossary> glossary = SmallGlossary();
  ASSERT_NE(glossary, nullptr);
  const std::string with_meanings = IndexDocument(index, false, nullptr, glossary.get());
  WriteFileBytes((folder / "glossary.docx").string(), with_meanings);
  // What the script expects, one line each: the index's paragraphs (style
  // name and text), then the list's table rows.
  const std::map<std::string, std::string> names = {
      {"Baslik", "Başlık"},        {"DizinMetni", "Dizin Metni"}, {"HarfBasligi", "Harf Başlığı"},
      {"DizinBasi", "Dizin Başı"}, {"DizinAlt", "Dizin Alt"},     {"DizinAnlam", "Dizin Anlam"}};
  std::string expected;
  const auto paragraphs = [&](const char* document, const std::string& bytes) {
    expected += std::string("== ") + document + "\n";
    for (const std::string& line : BodyLines(Parts(bytes)["word/document.xml"])) {
      const size_t bar = line.find('|');
      const size_t mark = line.find(" (new page)");
      if (bar != std::string::npos) {
        expected += names.at(line.substr(0, bar)) + line.substr(bar, mark - bar) + "\n";
      }
    }
  };
  paragraphs("index", IndexDocument(index, false));
  paragraphs("glossary", with_meanings);
  expected += "== list\nKelime|Sayı\n";
  for (const ListEntry& entry : SmallList().entries) {
    expected += std::string(entry.word) + "|" + std::to_string(entry.count) + "\n";
  }
  // The concordance's rows, each cell after a "|", as its body gives them.
  const TableConcordance concordance = SmallIndexConcordance();
  const std::string with_concordance =
      IndexDocument(ConcordanceIndex(), false, nullptr, nullptr, &concordance);
  WriteFileBytes((folder / "concordance.docx").string(), with_concordance);
  expected += "== concordance\n";
  for (const std::string& line : BodyLines(Parts(with_concordance)["word/document.xml"])) {
    if (!line.starts_with("row|") && !line.starts_with("header|")) continue;
    std::string cells = line.substr(line.find('|'));
    for (size_t at; (at = cells.find("|>")) != std::string::npos;) cells.erase(at + 1, 1);
    expected += cells + "\n";
  }
  WriteFileBytes((folder / "expected.txt").string(), expected);
  const std::string command = "/usr/bin/python3 '" + SourceFile("tests/formats/docx_check.py") +
                              "' '" + folder.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace kavinta
