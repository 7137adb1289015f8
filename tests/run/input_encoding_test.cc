// UTF-8 texts through whole runs: told apart from Windows-1254, read with
// the transcription letters folded to their base letters, and written back
// in UTF-8; every Windows-1254 text byte for byte as it stands.
#include "run/input_encoding.h"

#include <gtest/gtest.h>

#include <random>

#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "run/command_line.h"
#include "run/phases.h"
#include "tests/golden_screen.h"
#include "tests/harness.h"
#include "words/text_encoding.h"

namespace kavinta {
namespace {

/// The files a command-line run of `program` writes for the text `bytes`
/// (named x.txt), by name; the status in *status.
std::map<std::string, std::string> Outputs(const Program& program, const std::string& bytes,
                                           int* status = nullptr, std::string* out = nullptr) {
  MemoryFileSystem fs;
  fs.files["x.txt"] = bytes;
  CapturedOutput output;
  std::vector<std::string> args = {"x"};
  if (program.asks_count_question) args.push_back("-c");
  const int s = RunCommandLine(program, ParseCommandLine(program, args), fs, output);
  if (status) *status = s;
  if (out) *out = output.out;
  fs.files.erase("x.txt");
  return fs.files;
}

std::string ToUtf8(const std::string& windows1254) {
  std::string out;
  AppendWindows1254AsUtf8(reinterpret_cast<const uint8_t*>(windows1254.data()), windows1254.size(),
                          out);
  return out;
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(InputEncodingTest, TranscriptionLettersFoldToTheirBaseLettersInBothPrograms) {
  // Each UTF-8 text gives what its Windows-1254 rendering gives, in UTF-8.
  struct Case {
    const char* utf8;
    const char* windows1254_as_utf8;  // the same text with the base letters
  } cases[] = {
      {"1 ḥāl ṣabr ẓulm ḳul ḫān ġāzī ūlā", "1 hal sabr zulm kul han gazi ula"},
      {"2 Āşıḳ ʿaşḳ ʾiṭāʿat", "2 Aşık aşk itaat"},
      {"3 ŋ ev\xCC\x84 ǖ ḉ", "3 ñ ev ü ç"},
      // ŋ and ė are the alphabet's ñ and é, not dropped or folded to n and e.
      {"5 deŋiz baŋa Ŋ ėv gėl", "5 deñiz baña Ñ év gél"},
      {"4 çay 😀 su", "4 çay  su"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string expected_1254 = Windows1254Text(c.windows1254_as_utf8) + "\r\n";
    for (const Program* program : {&kIndexProgram, &kFrequencyProgram}) {
      auto windows1254_files = Outputs(*program, expected_1254);
      ASSERT_FALSE(windows1254_files.empty());
      auto utf8 = Outputs(*program, std::string(c.utf8) + "\r\n");
      auto with_bom = Outputs(*program, kBom + c.utf8 + "\r\n");
      for (const auto& [name, bytes] : windows1254_files) {
        EXPECT_EQ(utf8[name], ToUtf8(bytes)) << name;
        EXPECT_EQ(with_bom[name], kBom + ToUtf8(bytes)) << name;
      }
    }
  }
}

TEST(InputEncodingTest, WhatIsNotUtf8IsReadAsWindows1254) {
  // Invalid UTF-8, a Windows-1254 text, pure ASCII: read byte for byte.
  const std::string cases[] = {
      Windows1254Text("1 çay su\r\n"),
      "1 ev \xC3\xA7"
      "ay \xE7\r\n",           // valid UTF-8 but for one byte
      "1 ev \xC3\r\n",         // a cut sequence
      "1 ev \xC0\x80 su\r\n",  // an overlong form
      "1 ev su\r\n",           // pure ASCII
  };
  for (const std::string& text : cases) {
    MemoryFileSystem fs;
    fs.files["x.txt"] = text;
    RecordList records(100);
    int64_t bytes_read = 0;
    struct : PhaseProgress {
      int64_t Show(int64_t, int64_t) override { return INT64_MAX; }
    } progress;
    OpenStatus status;
    ReadReport read = ReadRecords(kFrequencyProgram, fs.OpenRead("x.txt", &status), records,
                                  bytes_read, progress, RunSettings());
    EXPECT_EQ(read.encoding, TextEncoding::kWindows1254) << text;
    EXPECT_EQ(read.input_size, static_cast<int64_t>(text.size()));
  }
}

/// All an input gives, read `first_chunk` bytes at a time for its first
/// 10,000 bytes and in large reads after.
std::string ReadAll(InputFile& input, size_t first_chunk) {
  std::string all;
  uint8_t buf[1 << 16];
  for (;;) {
    const size_t n = all.size() < 10'000 ? first_chunk : sizeof buf;
    const long got = input.Read(buf, n);
    EXPECT_GE(got, 0);
    if (got <= 0) return all;
    all.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(got));
  }
}

// A UTF-8 text read from any place of its Windows-1254 bytes, as the reading
// in two parts reads its second part, gives the rest of what the whole text
// gives: from line starts noted every megabyte and between them, with and
// without a byte order mark, with broken sequences after the mark, a U+FEFF
// at a line start, and reads of a byte or two at a time.
TEST(InputEncodingTest, APartOfAUtf8TextReadsAsTheRestOfTheWhole) {
  std::mt19937 rng(5);
  for (int round = 0; round < 4; ++round) {
    const bool with_mark = round % 2 == 0;
    // The first line start is noted, and its line begins with U+FEFF: a
    // part read from there is not at the text's start.
    std::string text = (with_mark ? kBom : "") + "ilk\n" + kBom;
    while (text.size() < 2'500'000) {
      switch (rng() % 8) {
        case 0:
          text += "\n";
          break;
        case 1:
          text += "\r\n";
          if (rng() % 50 == 0) text += kBom;  // U+FEFF beginning a line
          break;
        case 2:
          text += "ğ";
          break;
        case 3:
          text += "𝔸";
          break;
        case 4:
          text += "ş";
          break;
        default:
          text += std::string(1 + rng() % 6, static_cast<char>('a' + rng() % 26)) + " ";
      }
    }
    NoProgress quiet;
    DecodedInput decoded =
        DecodeInput(std::make_unique<StringInput>(text, 1 + rng() % 100'000), quiet);
    ASSERT_EQ(decoded.encoding, with_mark ? TextEncoding::kUtf8WithBom : TextEncoding::kUtf8);
    InputFile& input = *decoded.input;
    const std::string whole = ReadAll(input, 1 << 16);
    ASSERT_EQ(static_cast<int64_t>(whole.size()), input.Size());
    for (int k = 0; k < 12; ++k) {
      const size_t from = k == 0 ? 0 : k == 1 ? whole.size() : rng() % (whole.size() + 1);
      std::unique_ptr<InputFile> part = input.Part(static_cast<int64_t>(from));
      ASSERT_NE(part, nullptr);
      const std::string rest = ReadAll(*part, k % 3 == 0 ? 1 + rng() % 2 : 1 << 16);
      ASSERT_TRUE(rest == whole.substr(from)) << "round " << round << ", from " << from;
    }
    // And the whole text again from its start.
    ASSERT_TRUE(input.Rewind());
    ASSERT_TRUE(ReadAll(input, 2) == whole) << "round " << round;
  }
}

// Looked at in two halves at once, a text tells what one pass tells: its
// encoding, its size and bytes as read, and the parts read from anywhere.
// With multi-byte characters in either half or in none, a sequence that is
// not UTF-8 in either half with and without the mark, and U+FEFF at the
// second half's start.
TEST(InputEncodingTest, LookingInTwoHalvesTellsWhatOnePassTells) {
  std::mt19937 rng(9);
  for (int round = 0; round < 60; ++round) {
    const bool with_mark = round % 3 == 0;
    // A text of one line has its second half begin within the line.
    const bool one_line = round % 5 == 1;
    const int multibyte_in = static_cast<int>(rng() % 3);  // first half, second, none
    const int broken_in = static_cast<int>(rng() % 3);     // first half, second, none
    std::string halves[2];
    for (int h = 0; h < 2; ++h) {
      std::string& text = halves[h];
      const size_t size = 1 + rng() % 40'000;
      while (text.size() < size) {
        if (!one_line && rng() % 6 == 0) text += rng() % 2 == 0 ? "\n" : "\r\n";
        text += std::string(1 + rng() % 5, static_cast<char>('a' + rng() % 26)) + " ";
        if (multibyte_in == h && rng() % 30 == 0) text += "ğ";
        if (broken_in == h && rng() % 500 == 0) text += "\xC4";
      }
    }
    std::string text = (with_mark ? kBom : "") + halves[0] + (one_line ? " " : "\n");
    // The second half begins at the first line start past the middle.
    if (round % 4 == 0) text += kBom;
    text += halves[1];
    auto tell = [&](int threads) {
      ScopedThreading threading(threads, kSplitAll);
      NoProgress quiet;
      return DecodeInput(std::make_unique<StringInput>(text, 1 + rng() % 9000), quiet);
    };
    DecodedInput one = tell(1);
    DecodedInput two = tell(2);
    ASSERT_EQ(two.encoding, one.encoding) << round;
    ASSERT_EQ(two.read_error, one.read_error) << round;
    ASSERT_EQ(two.input->Size(), one.input->Size()) << round;
    const std::string whole = ReadAll(*one.input, 1 << 16);
    ASSERT_TRUE(ReadAll(*two.input, 1 << 16) == whole) << round;
    if (!IsUtf8(two.encoding)) continue;
    for (int k = 0; k < 5; ++k) {
      const size_t from = rng() % (whole.size() + 1);
      std::unique_ptr<InputFile> part = two.input->Part(static_cast<int64_t>(from));
      ASSERT_NE(part, nullptr);
      ASSERT_TRUE(ReadAll(*part, 1 << 16) == whole.substr(from)) << round << ", from " << from;
    }
  }
}

TEST(InputEncodingTest, ATextOfOneLineIsLookedAtInHalvesThatSplitNoCharacter) {
  // Without a line feed, the second half begins near the middle within the
  // line; whatever lies across the middle, two halves tell what one does.
  const std::string pieces[] = {"ğ", "ğğğğğğ", "ḥ", "😀", "\xC4", "\xC4\xC4", "\xE1\xB8"};
  for (size_t p = 0; p < std::size(pieces); ++p) {
    const std::string& piece = pieces[p];
    for (const std::string& after : {std::string("ğ"), std::string()}) {
      for (int shift = -5; shift <= 5; ++shift) {
        const size_t side = 600 + static_cast<size_t>(shift + 5);
        const std::string text =
            std::string(side, 'a') + piece + std::string(1200 - side, 'b') + after;
        auto tell = [&](int threads) {
          ScopedThreading threading(threads, kSplitAll);
          NoProgress quiet;
          return DecodeInput(std::make_unique<StringInput>(text, 97), quiet);
        };
        SCOPED_TRACE("piece " + std::to_string(p) + ", shifted " + std::to_string(shift) +
                     (after.empty() ? "" : ", ğ last"));
        DecodedInput one = tell(1);
        DecodedInput two = tell(2);
        ASSERT_EQ(two.encoding, one.encoding);
        ASSERT_EQ(two.input->Size(), one.input->Size());
        EXPECT_TRUE(ReadAll(*two.input, 1 << 16) == ReadAll(*one.input, 1 << 16));
      }
    }
  }
}

TEST(InputEncodingTest, EdgesOfUtf8Texts) {
  int status = 0;
  std::string out;
  // A lone byte order mark: a UTF-8 text without a word.
  EXPECT_TRUE(Outputs(kFrequencyProgram, kBom, &status).empty());
  EXPECT_EQ(status, kExitInputFailed);
  // The mark is not part of the first line: its first token is the location.
  auto index = Outputs(kIndexProgram, kBom + "7 ev\r\n", &status, &out);
  EXPECT_EQ(index["MBS.txt"], kBom + "ev\t1\r\n");
  EXPECT_EQ(out,
            "x.txt: 1 kelime, 1 madde başı; yazıldı (UTF-8, girişi gibi): xDizin.txt MBS.txt\n");
  // A 4-byte character and a decomposable capital.
  auto list = Outputs(kFrequencyProgram, "𝔸ĀB Ḥ\n");
  EXPECT_EQ(list["xDizin.txt"], "ab\t1\r\nh\t1\r\n\r\nToplam kelime:\t2\r\nMadde başı:\t2\r\n");
}

TEST(InputEncodingTest, AnyWindows1254TextInUtf8OrUtf16GivesItsFilesInUtf8) {
  // Random texts of words, locations, signs, Turkish and other letters and
  // line ends, each holding a letter outside ASCII: their UTF-8 forms, with
  // and without the mark, give the UTF-8 forms of the Windows-1254 text's
  // files; their UTF-16 forms, in either byte order, with the mark or
  // without, give them after the UTF-8 mark.
  std::mt19937 rng(1254);
  int written[2] = {0, 0};  // rounds whose text gave files, per program
  // Some letters and signs of the programs' alphabets, some they drop (á,
  // the comma, the euro sign 0x80, the no-break space 0xA0).
  const std::string alphabet =
      Windows1254Text("ev gel.di-ler çÇğĞıIİiöÖşŞüÜâÂéÑ (1) 0012 a,b 'x' á \t") + "\x80\xA0";
  for (int round = 0; round < 40; ++round) {
    std::string text = Windows1254Text("ç");
    const int n = 1 + static_cast<int>(rng() % 300);
    for (int k = 0; k < n; ++k) {
      const uint32_t pick = rng() % 100;
      text += pick < 8 ? std::string(pick < 4   ? "\r\n"
                                     : pick < 6 ? "\n"
                                                : "\r")
                       : std::string(1, alphabet[rng() % alphabet.size()]);
    }
    SCOPED_TRACE(text);
    for (const Program* program : {&kIndexProgram, &kFrequencyProgram}) {
      auto windows1254_files = Outputs(*program, text);
      written[program == &kFrequencyProgram] += windows1254_files.empty() ? 0 : 1;
      auto utf8 = Outputs(*program, ToUtf8(text));
      auto with_bom = Outputs(*program, kBom + ToUtf8(text));
      EXPECT_EQ(utf8.size(), windows1254_files.size());
      for (const auto& [name, bytes] : windows1254_files) {
        EXPECT_EQ(utf8[name], ToUtf8(bytes)) << name;
        EXPECT_EQ(with_bom[name], kBom + ToUtf8(bytes)) << name;
      }
      const std::string utf16_forms[] = {"\xFF\xFE" + Utf8ToUtf16(ToUtf8(text), false),
                                         "\xFE\xFF" + Utf8ToUtf16(ToUtf8(text), true),
                                         Utf8ToUtf16(ToUtf8(text), false),
                                         Utf8ToUtf16(ToUtf8(text), true)};
      for (const std::string& utf16 : utf16_forms) {
        auto files = Outputs(*program, utf16);
        EXPECT_EQ(files.size(), windows1254_files.size());
        for (const auto& [name, bytes] : windows1254_files) {
          EXPECT_EQ(files[name], kBom + ToUtf8(bytes)) << name;
        }
      }
    }
  }
  // Most texts give files, so the comparisons above compare something.
  EXPECT_GE(written[0], 30);
  EXPECT_GE(written[1], 30);
}

TEST(InputEncodingTest, AReadErrorWhileTellingTheEncodingIsMetWhereTheReadingMeetsIt) {
  // Pure ASCII: only the whole input could tell; a bad place in it is met
  // by the reading itself, which loses nothing once the list is full.
  std::string text;
  for (int k = 0; k < 50; ++k) text += "ev su\n";
  for (long bad_place : {20L, 200L}) {
    MemoryFileSystem inner;
    inner.files["x.txt"] = text;
    FaultFileSystem fs(inner);
    fs.Fail("x.txt", Fault::kRead, bad_place);
    CapturedOutput output;
    const int status = RunCommandLine(
        kFrequencyProgram, ParseCommandLine(kFrequencyProgram, std::vector<std::string>{"x"}), fs,
        output, /*capacity=*/10);
    if (bad_place < 30) {  // before the tenth word
      EXPECT_EQ(status, kExitInputFailed);
      EXPECT_TRUE(inner.Logged("commit").empty());
    } else {
      EXPECT_EQ(status, kExitDone) << output.err;
      EXPECT_EQ(inner.files["xDizin.txt"],
                "ev\t5\r\nsu\t5\r\n\r\nToplam kelime:\t10\r\nMadde ba\xFE\xFD:\t2\r\n");
    }
  }
}

TEST(InputEncodingTest, TheFinalScreenSaysTheFilesAreUtf8) {
  MemoryFileSystem fs;
  fs.files["ornek.txt"] = "001 ḥāl çay\r\n";
  ProgramRun run(kIndexProgram, fs, "ornek\rEx");
  ExpectScreen(run.console,
               {
                   {9, 25, "Kavinta 2.3", kYellow},
                   {11, 25, "Giriş dosyası: ornek", kYellow},
                   {12, 25, "Çıkış dosyası: ornekDizin", kYellow},
                   {17, 25, "İşlem bitti.", kBlue},
                   {18, 25, "Giriş UTF-8 idi; çıkış dosyaları da UTF-8 yazıldı.", kBlue},
                   {21, 25, "Çıkmak için her hangi bir tuşa basınız.", kBlue},
               });
  EXPECT_EQ(fs.files["MBS.txt"], "çay\t1\r\nhal\t1\r\n");
}

// Notepad's "Unicode": a UTF-16 text gives, in both programs, the files
// of its UTF-8 save with the mark, and the final screen and the summary
// line say what was read and how the files are written. In a file and from
// standard input, its first character cut between reads.
TEST(InputEncodingTest, AUtf16TextGivesTheFilesOfItsUtf8Save) {
  const std::string utf8 = "001 ḥāl çay İstanbul ş.ler 𝔸b\r\n002 ĞÜL su çay\r\n";
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem utf8_fs;
    utf8_fs.files["x.txt"] = kBom + utf8;
    ProgramRun utf8_run(*p.program, utf8_fs, RunKeys(p, "x"));
    utf8_fs.files.erase("x.txt");
    ASSERT_FALSE(utf8_fs.files.empty());
    for (bool big_endian : {false, true}) {
      MemoryFileSystem fs;
      fs.files["x.txt"] = (big_endian ? "\xFE\xFF" : "\xFF\xFE") + Utf8ToUtf16(utf8, big_endian);
      fs.read_chunk = 3;
      ProgramRun run(*p.program, fs, RunKeys(p, "x"));
      EXPECT_EQ(run.state->encoding, TextEncoding::kUtf16);
      EXPECT_EQ(run.From25(18), "Giriş UTF-16 idi; çıkış dosyaları UTF-8 (BOM) yazıldı.");
      fs.files.erase("x.txt");
      EXPECT_EQ(fs.files, utf8_fs.files) << big_endian;
    }
    MemoryFileSystem fs;
    fs.standard_input = Utf8ToUtf16(utf8, false);
    fs.read_chunk = 1;
    CapturedOutput output;
    std::vector<std::string> args = {"-n", "x", "-"};
    if (p.program->asks_count_question) args.push_back("-c");
    ASSERT_EQ(RunCommandLine(*p.program, ParseCommandLine(*p.program, args), fs, output),
              kExitDone);
    EXPECT_NE(output.out.find("yazıldı (UTF-16 okundu; çıkış UTF-8, başında işaretiyle): x"),
              std::string::npos)
        << output.out;
    EXPECT_EQ(fs.files, Outputs(*p.program, kBom + utf8));
  }
}

TEST(InputEncodingTest, Utf16IsToldByItsMarkOrByNulInEveryOtherByte) {
  const struct {
    std::string start;
    Utf16Order order;
  } cases[] = {
      {"\xFF\xFE", Utf16Order::kLittleEndian},
      {"\xFE\xFFx", Utf16Order::kBigEndian},
      {Utf8ToUtf16("ev\n", false), Utf16Order::kLittleEndian},
      {Utf8ToUtf16("ev\n", true), Utf16Order::kBigEndian},
      // Turkish letters whose high byte is 1: a quarter of NUL is enough.
      {Utf8ToUtf16("ğış ", false), Utf16Order::kLittleEndian},
      {Utf8ToUtf16("ğışığış ", false), Utf16Order::kNone},
      // Windows-1254 and UTF-8 texts, a stray NUL in them included.
      {Windows1254Text("çay ile ş.ler\r\n"), Utf16Order::kNone},
      {"001 ev\r\n002 su\0\r\n", Utf16Order::kNone},
      {"\xEF\xBB\xBF\x00\x00\x00", Utf16Order::kNone},
      // NUL in both places: not text in either order.
      {std::string("a\0\0b\0\0c\0\0d\0", 11), Utf16Order::kNone},
      {"", Utf16Order::kNone},
  };
  for (const auto& [start, order] : cases) {
    EXPECT_EQ(Utf16OrderOf(reinterpret_cast<const uint8_t*>(start.data()), start.size()), order)
        << start;
  }
}

TEST(InputEncodingTest, Utf16ToUtf8CarriesCutCharactersAndReplacesBrokenOnes) {
  const struct {
    std::string utf16le;
    std::string utf8;
  } cases[] = {
      {Utf8ToUtf16("ḥāl 𝔸\n", false), "ḥāl 𝔸\n"},
      {std::string("\x3D\xD8"
                   "a\0",
                   4),
       "\xEF\xBF\xBD"
       "a"},  // a high surrogate alone
      {std::string("\x00\xDC"
                   "a\0",
                   4),
       "\xEF\xBF\xBD"
       "a"},                                         // a low one alone
      {std::string("a\0b", 3), "a\xEF\xBF\xBD"},     // an odd byte at the end
      {std::string("\x3D\xD8", 2), "\xEF\xBF\xBD"},  // a pair cut by the end
  };
  for (const auto& [utf16le, utf8] : cases) {
    // Whole, and byte by byte: the same.
    for (size_t step : {utf16le.size(), size_t{1}}) {
      Utf16ToUtf8 converter(Utf16Order::kLittleEndian);
      std::string out;
      uint8_t buffer[64];
      for (size_t at = 0; at < utf16le.size(); at += step) {
        const size_t n = std::min(step, utf16le.size() - at);
        ASSERT_LE(Utf16ToUtf8::MaxOutput(n), sizeof buffer);
        const size_t k =
            converter.Convert(reinterpret_cast<const uint8_t*>(utf16le.data()) + at, n, buffer);
        out.append(reinterpret_cast<char*>(buffer), k);
      }
      out.append(reinterpret_cast<char*>(buffer), converter.Finish(buffer));
      EXPECT_EQ(out, utf8) << step;
    }
  }
}

// A Windows-1254 text that an editor marked as UTF-8 is read as
// Windows-1254 after the mark, its Turkish letters kept, and written in
// Windows-1254; the final screen and the command line say so. In a file,
// in two halves, and from a pipe.
TEST(InputEncodingTest, AMarkedTextThatIsNotUtf8IsReadAsWindows1254AfterTheMark) {
  const std::string plain = Windows1254Text("001 çay ile ş.ler\r\n002 ĞÜL su çay\r\n");
  const std::string marked = kBom + plain;
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem plain_fs;
    plain_fs.files["x.txt"] = plain;
    ProgramRun plain_run(*p.program, plain_fs, RunKeys(p, "x"));
    for (int threads : {1, 2}) {
      ScopedThreading threading(threads, kSplitAll);
      MemoryFileSystem fs;
      fs.files["x.txt"] = marked;
      ProgramRun run(*p.program, fs, RunKeys(p, "x"));
      EXPECT_EQ(run.state->encoding, TextEncoding::kWindows1254AfterBom);
      fs.files.erase("x.txt");
      plain_fs.files.erase("x.txt");
      EXPECT_EQ(fs.files, plain_fs.files) << threads << " threads";
      EXPECT_EQ(run.From25(17), "İşlem bitti.");
      EXPECT_EQ(run.From25(18), "Başında UTF-8 işareti var; metin Windows-1254 okundu.");
    }
  }
  MemoryFileSystem fs;
  fs.files["x.txt"] = marked;
  CapturedOutput output;
  const std::vector<std::string> args = {"x"};
  ASSERT_EQ(
      RunCommandLine(kFrequencyProgram, ParseCommandLine(kFrequencyProgram, args), fs, output),
      kExitDone);
  EXPECT_EQ(output.out,
            "x.txt: 8 kelime, 7 madde başı; yazıldı (başında UTF-8 işareti var; metin "
            "Windows-1254 okundu): xDizin.txt\n");
  EXPECT_NE(fs.files["xDizin.txt"].find(Windows1254Text("çay\t2")), std::string::npos);
}

TEST(InputEncodingTest, APipeIsDecidedOnItsBeginningAndReplayed) {
  // An input that cannot go back: its beginning is held and read again.
  struct : PhaseProgress {
    int64_t Show(int64_t, int64_t) override { return INT64_MAX; }
  } progress;
  const struct {
    std::string text;
    int words;
    TextEncoding encoding;
  } cases[] = {{"ḥāl\nçay\n", 2, TextEncoding::kUtf8},
               {Windows1254Text("çay su\n"), 2, TextEncoding::kWindows1254},
               {kBom + Windows1254Text("çay su\n"), 2, TextEncoding::kWindows1254AfterBom},
               {"ev su\n", 2, TextEncoding::kWindows1254}};
  for (const auto& [text, words, encoding] : cases) {
    RecordList records(100);
    int64_t bytes_read = 0;
    ReadReport read = ReadRecords(kFrequencyProgram, std::make_unique<PipeInput>(text, 3), records,
                                  bytes_read, progress, RunSettings());
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(records.size(), words) << text;
    EXPECT_EQ(read.encoding, encoding) << text;
  }
}

}  // namespace
}  // namespace kavinta
