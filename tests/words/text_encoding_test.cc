#include "words/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavinta {
namespace {

// The string literals below are UTF-8 unless they are made of \x escapes;
// expected Windows-1254 bytes are always escapes.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kOutside(1, static_cast<char>(kOutsideAlphabet));

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string Hex(std::string_view s) {
  std::string out;
  char buffer[4];
  for (unsigned char c : s) {
    std::snprintf(buffer, sizeof(buffer), "%02X ", c);
    out += buffer;
  }
  return out;
}

// How an input is cut into blocks: the sizes in turn, over and over. An
// empty list means the whole input at once.
using Blocks = std::vector<size_t>;

template <typename Visit>
void ForEachBlock(std::string_view input, const Blocks& blocks, Visit visit) {
  size_t offset = 0;
  for (size_t k = 0; offset < input.size(); ++k) {
    const size_t size =
        blocks.empty() ? input.size() : std::min(blocks[k % blocks.size()], input.size() - offset);
    visit(offset, size);
    offset += size;
  }
}

struct Detection {
  TextEncoding encoding;
  int64_t converted_size;
};

Detection Detect(std::string_view input, const Blocks& blocks) {
  EncodingDetector detector;
  ForEachBlock(input, blocks,
               [&](size_t offset, size_t size) { detector.Feed(Bytes(input) + offset, size); });
  return {detector.Result(), detector.converted_size()};
}

// Reads input through one Utf8Reader, block by block, either into a separate
// buffer or in place the way a reading loop does it: each block converted
// over itself and its output taken from there.
std::string Read(std::string_view input, const Blocks& blocks, bool in_place) {
  std::string buffer(input);
  std::vector<uint8_t> separate(input.size());
  Utf8Reader reader;
  std::string output;
  ForEachBlock(input, blocks, [&](size_t offset, size_t size) {
    uint8_t* in = reinterpret_cast<uint8_t*>(buffer.data()) + offset;
    uint8_t* out = in_place ? in : separate.data();
    const size_t written = reader.Convert(in, size, out);
    EXPECT_LE(written, size);
    output.append(reinterpret_cast<const char*>(out), written);
  });
  uint8_t tail[Utf8Reader::kMaxFinishSize];
  output.append(reinterpret_cast<const char*>(tail), reader.Finish(tail));
  return output;
}

std::string ToUtf8(std::string_view windows1254) {
  std::string out;
  AppendWindows1254AsUtf8(Bytes(windows1254), windows1254.size(), out);
  return out;
}

// The ways every table case is cut: whole, byte by byte, and in two at every
// place.
std::vector<Blocks> Cuttings(size_t size) {
  std::vector<Blocks> cuttings = {{}, {1}};
  for (size_t first = 1; first < size; ++first) cuttings.push_back({first, size});
  return cuttings;
}

std::string Describe(const Blocks& blocks) {
  if (blocks.empty()) return "whole";
  std::string s = "blocks";
  for (size_t b : blocks) {
    s += ' ';
    s += std::to_string(b);
  }
  return s;
}

TEST(EncodingDetectorTest, TellsEncodingAndCountsReadBytes) {
  struct Case {
    const char* name;
    std::string input;
    TextEncoding encoding;
    int64_t converted_size;  // checked for the UTF-8 results only
  };
  const Case cases[] = {
      {"empty", "", TextEncoding::kWindows1254, 0},
      {"ascii only", "kitap\r\n", TextEncoding::kWindows1254, 0},
      {"utf-8 çay", "çay", TextEncoding::kUtf8, 3},
      {"windows-1254 çay",
       "\xE7"
       "ay",
       TextEncoding::kWindows1254, 0},
      {"lone mark", kBom, TextEncoding::kUtf8WithBom, 0},
      {"mark then ascii", kBom + "ab\r\n", TextEncoding::kUtf8WithBom, 4},
      {"valid, one invalid last byte", "çay\xE7", TextEncoding::kWindows1254, 0},
      {"valid, cut at the end", "ça\xE2\x80", TextEncoding::kWindows1254, 0},
      {"overlong C0 80", "ç\xC0\x80", TextEncoding::kWindows1254, 0},
      {"overlong E0 80 AF", "ç\xE0\x80\xAF", TextEncoding::kWindows1254, 0},
      {"surrogate ED A0 80", "ç\xED\xA0\x80", TextEncoding::kWindows1254, 0},
      {"above U+10FFFF", "ç\xF4\x90\x80\x80", TextEncoding::kWindows1254, 0},
      {"four-byte character", "a😀b", TextEncoding::kUtf8, 3},
      {"three-byte letters", "ḥaṣ", TextEncoding::kUtf8, 3},
      {"mark not at the start", "a" + kBom + "ç", TextEncoding::kUtf8, 3},
      {"mark twice", kBom + kBom, TextEncoding::kUtf8WithBom, 1},
      // A marked text that is not UTF-8 is Windows-1254 after its mark.
      {"mark, broken sequence",
       kBom + "a\xE2\x82"
              "b",
       TextEncoding::kWindows1254AfterBom, 0},
      {"mark, cut at the end", kBom + "a\xF0\x9F\x98", TextEncoding::kWindows1254AfterBom, 0},
      {"mark, windows-1254 letters", kBom + "\xE7" + "ay", TextEncoding::kWindows1254AfterBom, 0},
      {"mark cut short", "\xEF\xBB", TextEncoding::kWindows1254, 0},
      {"windows-1254 first, utf-8 later",
       "\xFE"
       "ç",
       TextEncoding::kWindows1254, 0},
  };
  for (const Case& c : cases) {
    for (const Blocks& blocks : Cuttings(c.input.size())) {
      SCOPED_TRACE(std::string(c.name) + ", " + Describe(blocks));
      const Detection detection = Detect(c.input, blocks);
      EXPECT_EQ(detection.encoding, c.encoding);
      if (IsUtf8(c.encoding)) {
        EXPECT_EQ(detection.converted_size, c.converted_size);
        EXPECT_EQ(detection.converted_size, static_cast<int64_t>(Read(c.input, {}, false).size()));
      }
    }
  }
}

// Reads with and without the 16-byte steps the processor may allow, as
// every processor the programs run on reads.
class EachReadingWidth : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { text_encoding_internal::AllowWideReading(GetParam()); }
  void TearDown() override { text_encoding_internal::AllowWideReading(true); }
};

TEST_P(EachReadingWidth, AFaultAmongManyShortCharactersIsFoundWhereverItFalls) {
  // A long run of one- and two-byte characters is taken many bytes at a
  // time; a fault or a longer character anywhere in it, at every place
  // against those steps, tells the same and reads the same as byte by
  // byte. The run holds a stretch of ASCII longer than the longest step.
  struct Fault {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
  };
  const Fault faults[] = {
      {"stray continuation", "\x80", TextEncoding::kWindows1254},
      {"overlong C0 80", "\xC0\x80", TextEncoding::kWindows1254},
      {"overlong C1 BF", "\xC1\xBF", TextEncoding::kWindows1254},
      {"lead without continuation",
       "\xC3"
       "a",
       TextEncoding::kWindows1254},
      {"two leads", "\xC3\xC3\xA7", TextEncoding::kWindows1254},
      {"windows-1254 letter", "\xFE", TextEncoding::kWindows1254},
      {"three-byte letter", "ḥ", TextEncoding::kUtf8},
      {"four-byte character", "😀", TextEncoding::kUtf8},
      {"mark inside", kBom, TextEncoding::kUtf8},
      {"nothing", "", TextEncoding::kUtf8},
  };
  const std::string run = "çay ışık öğüş ÇAY Ü\r\nkitap ";
  const std::string base = run + run + std::string(80, 'a') + run + run;
  for (const Fault& f : faults) {
    for (size_t at = 1; at < base.size(); ++at) {  // at 0 a mark is the text's own
      std::string text = base;
      if ((static_cast<uint8_t>(text[at]) & 0xC0) == 0x80) continue;  // inside a character
      text.insert(at, f.bytes);
      SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(at));
      const Detection whole = Detect(text, {});
      const Detection bytewise = Detect(text, {1});
      EXPECT_EQ(whole.encoding, f.encoding);
      EXPECT_EQ(bytewise.encoding, f.encoding);
      const std::string read = Read(text, {1}, false);
      if (IsUtf8(f.encoding)) {
        EXPECT_EQ(whole.converted_size, bytewise.converted_size);
        EXPECT_EQ(whole.converted_size, static_cast<int64_t>(read.size()));
      }
      EXPECT_EQ(Hex(Read(text, {}, false)), Hex(read));
      EXPECT_EQ(Hex(Read(text, {}, true)), Hex(read));
      EXPECT_EQ(Hex(Read(text, {37}, true)), Hex(read));
    }
  }
  // Only ASCII throughout is Windows-1254, however long.
  EXPECT_EQ(Detect(std::string(100, 'a'), {}).encoding, TextEncoding::kWindows1254);
}

// Single characters with the Windows-1254 byte they are read as; also the
// alphabet the random texts below are made of.
struct CharacterCase {
  std::string utf8;
  std::string windows1254;
};
const CharacterCase kCharacters[] = {
    // Transcription letters: base letters, or outside the alphabet.
    {"ā", "a"},
    {"ī", "i"},
    {"ū", "u"},
    {"ḥ", "h"},
    {"ḫ", "h"},
    {"ḳ", "k"},
    {"ṣ", "s"},
    {"ṭ", "t"},
    {"ẓ", "z"},
    {"ż", "z"},
    {"ġ", "g"},
    {"Ā", "A"},
    {"Ṣ", "S"},
    {"ǖ", "\xFC"},  // ü with macron: ü is there
    {"ḉ", "\xE7"},  // ç with acute: ç is there
    {"ý", "y"},     // its Latin-1 place holds ı
    // Editions' spellings of the alphabet's ñ and é.
    {"ŋ", "\xF1"},
    {"Ŋ", "\xD1"},
    {"ė", "\xE9"},
    {"Ė", "\xC9"},
    {"ʿ", kOutside},
    {"ʾ", kOutside},
    {"ð", kOutside},  // its Latin-1 place holds ğ
    {"\u0304", kOutside},
    // Turkish letters.
    {"ç", "\xE7"},
    {"ğ", "\xF0"},
    {"ı", "\xFD"},
    {"İ", "\xDD"},
    {"ş", "\xFE"},
    {"ö", "\xF6"},
    {"ü", "\xFC"},
    {"Ç", "\xC7"},
    {"Ğ", "\xD0"},
    {"Ş", "\xDE"},
    {"Ö", "\xD6"},
    {"Ü", "\xDC"},
    {"â", "\xE2"},
    {"î", "\xEE"},
    {"û", "\xFB"},
    // Signs Windows-1254 has above Latin-1, and some it lacks.
    {"’", "\x92"},
    {"“", "\x93"},
    {"–", "\x96"},
    {"…", "\x85"},
    {"€", "\x80"},
    {"™", "\x99"},
    {"«", "\xAB"},
    {"漢", kOutside},
    {"😀", kOutside},
    {"\xEF\xBF\xBD", kOutside},  // U+FFFD
    // ASCII, line ends and the end-of-text byte.
    {"a", "a"},
    {" ", " "},
    {"\r\n", "\r\n"},
    {"\x1A", "\x1A"},
};

TEST(Utf8ReaderTest, ReadsEachCharacterAsOneWindows1254Byte) {
  for (const CharacterCase& c : kCharacters) {
    // Between ASCII letters, so a character that spills over shows.
    const std::string input = "x" + c.utf8 + "y";
    for (const Blocks& blocks : Cuttings(input.size())) {
      for (bool in_place : {false, true}) {
        SCOPED_TRACE(Hex(c.utf8) + Describe(blocks) + (in_place ? ", in place" : ""));
        EXPECT_EQ(Hex(Read(input, blocks, in_place)), Hex("x" + c.windows1254 + "y"));
      }
    }
  }
}

TEST(Utf8ReaderTest, MarkAndInvalidBytes) {
  const std::string o = kOutside;
  const struct {
    const char* name;
    std::string utf8;
    std::string windows1254;
  } cases[] = {
      {"mark at the start", kBom + "kitap", "kitap"},
      {"mark alone", kBom, ""},
      {"mark twice", kBom + kBom + "a", o + "a"},
      {"mark later", "a" + kBom + "b", "a" + o + "b"},
      {"a macron as a mark", "a\u0304", "a" + o},
      {"broken three-byte sequence",
       kBom + "a\xE2\x82"
              "b",
       "a" + o + o + "b"},
      {"broken by a lead byte", kBom + "\xC3\xC3\xA7", o + "\xE7"},
      {"overlong",
       kBom + "\xC0\x80"
              "a",
       o + o + "a"},
      {"surrogate", kBom + "\xED\xA0\x80", o + o + o},
      {"above U+10FFFF", kBom + "\xF4\x90\x80\x80", o + o + o + o},
      {"stray continuation",
       kBom + "\x80"
              "ç",
       o + "\xE7"},
      {"windows-1254 letter",
       kBom + "\xFE"
              "ey",
       o + "ey"},
      {"cut at the end", kBom + "ab\xF0\x9F\x98", "ab" + o + o + o},
  };
  for (const auto& c : cases) {
    for (const Blocks& blocks : Cuttings(c.utf8.size())) {
      for (bool in_place : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", " + Describe(blocks) +
                     (in_place ? ", in place" : ""));
        const std::string read = Read(c.utf8, blocks, in_place);
        EXPECT_EQ(Hex(read), Hex(c.windows1254));
        const Detection detection = Detect(c.utf8, blocks);
        if (IsUtf8(detection.encoding)) {
          EXPECT_EQ(detection.converted_size, static_cast<int64_t>(read.size()));
        }
      }
    }
  }
}

TEST(Windows1254ToUtf8Test, WritesEachByteAndReadsItBack) {
  const std::set<int> undefined = {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E};
  const struct {
    uint8_t byte;
    std::string utf8;
  } known[] = {
      {'A', "A"},  {0x1A, "\x1A"}, {0x7F, "\x7F"}, {0xE7, "ç"},      {0xF0, "ğ"},      {0xFD, "ı"},
      {0xDD, "İ"}, {0xFE, "ş"},    {0xD0, "Ğ"},    {0xDE, "Ş"},      {0xE2, "â"},      {0xFC, "ü"},
      {0x80, "€"}, {0x92, "’"},    {0x9F, "Ÿ"},    {0xA0, "\u00A0"}, {0x81, "\uFFFD"},
  };
  for (const auto& k : known) {
    EXPECT_EQ(Hex(ToUtf8(std::string(1, static_cast<char>(k.byte)))), Hex(k.utf8))
        << "byte " << Hex(std::string(1, static_cast<char>(k.byte)));
  }

  std::string all_defined;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::string utf8 = ToUtf8(one);
    SCOPED_TRACE("byte " + Hex(one));
    if (undefined.count(byte) > 0) {
      EXPECT_EQ(Hex(utf8), Hex("\uFFFD"));
      EXPECT_EQ(Read(utf8, {}, false), kOutside);
      continue;
    }
    EXPECT_EQ(Read(utf8, {}, false), one);
    all_defined += one;
  }

  // All of them at once, over and over, longer than any piece the writer
  // works in: ASCII by whole words, then runs of the others.
  std::string text;
  for (int k = 0; k < 50; ++k) text += all_defined;
  const std::string utf8 = ToUtf8(text);
  const Detection detection = Detect(utf8, {});
  EXPECT_EQ(detection.encoding, TextEncoding::kUtf8);
  EXPECT_EQ(detection.converted_size, static_cast<int64_t>(text.size()));
  EXPECT_EQ(Read(utf8, {}, false), text);
  EXPECT_EQ(Read(utf8, {}, true), text);

  // Appending keeps what is there.
  std::string out = "önce:";
  AppendWindows1254AsUtf8(Bytes("\xE7"
                                "ay"),
                          3, out);
  EXPECT_EQ(out, "önce:çay");
}

Blocks RandomBlocks(std::mt19937& random) {
  std::uniform_int_distribution<size_t> size(1, 24);
  Blocks blocks(8);
  for (size_t& b : blocks) b = size(random);
  return blocks;
}

TEST(Utf8ReaderTest, RandomTextsReadTheSameHoweverCut) {
  std::mt19937 random(1254);
  std::uniform_int_distribution<size_t> pick(0, std::size(kCharacters));  // the end: the mark
  std::uniform_int_distribution<size_t> length(0, 300);
  for (int text = 0; text < 300; ++text) {
    std::string utf8, expected;
    bool any_multibyte = false;
    const size_t characters = length(random);
    for (size_t k = 0; k < characters; ++k) {
      const size_t which = pick(random);
      if (which == std::size(kCharacters)) {
        utf8 += kBom;
        if (k > 0) expected += kOutside;  // at the start it gives nothing
        any_multibyte = true;
        continue;
      }
      utf8 += kCharacters[which].utf8;
      expected += kCharacters[which].windows1254;
      any_multibyte |= kCharacters[which].utf8.size() > 1;
    }
    const TextEncoding encoding = utf8.starts_with(kBom) ? TextEncoding::kUtf8WithBom
                                  : any_multibyte        ? TextEncoding::kUtf8
                                                         : TextEncoding::kWindows1254;
    for (const Blocks& blocks : {Blocks{}, Blocks{1}, RandomBlocks(random)}) {
      SCOPED_TRACE("text " + std::to_string(text) + ", " + Describe(blocks));
      const Detection detection = Detect(utf8, blocks);
      EXPECT_EQ(detection.encoding, encoding);
      if (encoding != TextEncoding::kWindows1254) {
        EXPECT_EQ(detection.converted_size, static_cast<int64_t>(expected.size()));
      }
      EXPECT_EQ(Read(utf8, blocks, false), expected);
      EXPECT_EQ(Read(utf8, blocks, true), expected);
    }
  }
}

TEST_P(EachReadingWidth, RandomTurkishTextsReadTheSameHoweverCut) {
  // Mostly ASCII and Turkish letters, now and then any other character,
  // and texts long enough for the reading's longest steps: whole, byte by
  // byte, in small pieces and in large ones, into a buffer of its own and
  // in place.
  std::mt19937 random(1923);
  std::vector<double> weights;
  for (const CharacterCase& c : kCharacters) {
    const bool short_letter = c.utf8.size() == 2 && c.windows1254 != kOutside;
    weights.push_back(c.utf8 == "a" ? 60 : c.utf8 == " " ? 12 : short_letter ? 3 : 0.15);
  }
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::uniform_int_distribution<size_t> length(0, 1500);
  std::uniform_int_distribution<size_t> large(17, 300);
  for (int text = 0; text < 60; ++text) {
    std::string utf8, expected;
    const size_t characters = length(random);
    for (size_t k = 0; k < characters; ++k) {
      const CharacterCase& c = kCharacters[pick(random)];
      utf8 += c.utf8;
      expected += c.windows1254;
    }
    Blocks large_blocks(4);
    for (size_t& b : large_blocks) b = large(random);
    for (const Blocks& blocks : {Blocks{}, Blocks{1}, RandomBlocks(random), large_blocks}) {
      SCOPED_TRACE("text " + std::to_string(text) + ", " + Describe(blocks));
      const Detection detection = Detect(utf8, blocks);
      if (detection.encoding != TextEncoding::kWindows1254) {
        EXPECT_EQ(detection.converted_size, static_cast<int64_t>(expected.size()));
      }
      EXPECT_EQ(Hex(Read(utf8, blocks, false)), Hex(expected));
      EXPECT_EQ(Hex(Read(utf8, blocks, true)), Hex(expected));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, EachReadingWidth, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& width) {
                           return width.param ? "Wide" : "Narrow";
                         });

/// Whether `s` is valid UTF-8 throughout: each character in its shortest
/// form, no surrogate, nothing above U+10FFFF, none cut off at the end.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = [&s](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = b(i);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || i + length > s.size()) return false;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    for (size_t k = 1; k < length; ++k) {
      const uint8_t c = b(i + k);
      if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

TEST(Utf8ReaderTest, RandomBrokenMarkedTextsReadTheSameHoweverCut) {
  // Marked texts of valid characters, stray bytes and pieces of sequences:
  // however cut and whether in place or not, the same output; the detector
  // takes them for UTF-8 only when they are, and then counts the output.
  std::mt19937 random(1254);
  const std::vector<std::string> pieces = {"a",        "\r\n",     "ç",
                                           "ḥ",        "😀",        "\xC3",
                                           "\xE1\xB8", "\xF0\x9F", "\xF0\x9F\x98",
                                           "\x80",     "\xBF",     "\xC0",
                                           "\xED\xA0", "\xF4\x90", "\xFF",
                                           kBom};
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<size_t> length(0, 200);
  for (int text = 0; text < 300; ++text) {
    std::string utf8 = kBom;
    const size_t count = length(random);
    for (size_t k = 0; k < count; ++k) utf8 += pieces[pick(random)];
    const std::string whole = Read(utf8, {}, false);
    EXPECT_LE(whole.size(), utf8.size());
    for (const Blocks& blocks : {Blocks{1}, Blocks{2}, Blocks{3}, RandomBlocks(random)}) {
      SCOPED_TRACE("text " + std::to_string(text) + ", " + Describe(blocks));
      const Detection detection = Detect(utf8, blocks);
      const bool valid = ValidUtf8(utf8);
      EXPECT_EQ(detection.encoding,
                valid ? TextEncoding::kUtf8WithBom : TextEncoding::kWindows1254AfterBom);
      if (valid) {
        EXPECT_EQ(detection.converted_size, static_cast<int64_t>(whole.size()));
      }
      EXPECT_EQ(Hex(Read(utf8, blocks, false)), Hex(whole));
      EXPECT_EQ(Hex(Read(utf8, blocks, true)), Hex(whole));
    }
  }
}

TEST(Utf8ReaderTest, FinishLeavesTheReaderReadyForANewInput) {
  Utf8Reader reader;
  const std::string first = kBom + "a\xC3";
  uint8_t out[16];
  size_t written = reader.Convert(Bytes(first), first.size(), out);
  written += reader.Finish(out + written);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), written)), Hex("a" + kOutside));
  // The mark counts as the start of the new input again.
  const std::string second = kBom + "ç";
  written = reader.Convert(Bytes(second), second.size(), out);
  written += reader.Finish(out + written);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), written)), Hex("\xE7"));
}

}  // namespace
}  // namespace kavinta
