/*
 * Draws the screens of an interactive run on a Console, each as positioned writes at fixed columns
 * and rows through WriteAt, with every UTF-8 literal turned into CP857 first and every line built
 * around a name cut by CutLine. The red screens share RedScreen, which sets the colour before
 * clearing. The phase labels and DrawFinalTexts share one spot: each label overwrites the one
 * before, and the final texts delete that row and the two below it before writing. DrawFinalTexts
 * reads the console's cursor to place its notes below a failure that ran over several rows.
 */
#include "run/screens.h"

#include <algorithm>

#include "console/cp857.h"
#include "words/byte_string.h"

namespace kavinta {
namespace {

// The phase label's spot, where DrawFinalTexts also moves to delete the label's row and the two
// rows after it.
constexpr int kLabelCol = 25, kLabelRow = 15;

/// The red screens that end a run early: cleared in red, then their lines.
void RedScreen(Console& c) {
  // Only the foreground changes, so the background set earlier stays, and the lines written after
  // the clear come out red.
  c.SetForeground(kRed);
  c.ClearScreen();
}

}  // namespace

std::string CutLine(std::string line) {
  // A line of at most ByteString::kMax bytes passes unchanged; a longer one keeps only its first
  // kMax bytes.
  if (line.size() > static_cast<size_t>(ByteString::kMax)) line.resize(ByteString::kMax);
  return line;
}

// The text is written as given, with no conversion, so callers pass CP857.
void WriteAt(Console& c, int col, int row, std::string_view cp857) {
  c.MoveCursor(col, row);
  c.Write(cp857);
}

void DrawBanner(Console& c, std::string_view title, std::string_view first_credit_line) {
  c.CursorOff();
  c.SetForeground(kYellow);
  c.SetBackground(kCyan);
  c.ClearScreen();
  // The title is written as given, while the credit lines are converted from UTF-8.
  WriteAt(c, 25, 8, title);
  WriteAt(c, 27, 10, Utf8ToCp857(first_credit_line));
  WriteAt(c, 27, 11, Utf8ToCp857("eski Türkçe metinlerin çeviriyazısı için"));
  WriteAt(c, 27, 12, Utf8ToCp857("Türk abecesine göre sıralar, harfleri"));
  WriteAt(c, 27, 13, Utf8ToCp857("Türkçe kurallarıyla küçültür."));
  WriteAt(c, 27, 14, Utf8ToCp857("Windows-1254 ve UTF-8 metinleri okur, yazar."));
  WriteAt(c, 27, 16, Utf8ToCp857("Kavinta projesi"));
  WriteAt(c, 25, 18, Utf8ToCp857("Başlamak için lütfen bekleyiniz..."));
}

std::string PromptForName(Console& c) {
  c.ClearScreen();
  // The cursor shows only while the name is typed, and the name is returned as typed, not
  // converted to UTF-8.
  c.CursorOn();
  WriteAt(c, 25, 11, Utf8ToCp857("Giriş dosyası: "));
  std::string name = c.ReadLine();
  c.CursorOff();
  return name;
}

CountAnswer AskCountQuestion(Console& c) {
  c.ClearScreen();
  WriteAt(c, 10, 11, Utf8ToCp857("Her madde başından sonra kaç defa geçtiği yazılsın mı? (E/H)"));
  // Keys other than E, e, H and h are ignored and the loop reads again; running out of keys ends
  // it with kKeysRanOut instead of waiting forever.
  for (;;) {
    int key = c.ReadKey();
    if (key == kNoMoreKeys) return CountAnswer::kKeysRanOut;
    // A key without a character counts by its second read: Up (72) is "H".
    if (key == 'E' || key == 'e') return CountAnswer::kYes;
    if (key == 'H' || key == 'h') return CountAnswer::kNo;
  }
}

void DrawNotFoundScreen(Console& c, const std::string& typed_name) {
  RedScreen(c);
  WriteAt(c, 20, 8, Utf8ToCp857("İşleme başlanamıyor."));
  // The typed name is CP857 already, so only the text after it is converted before the whole line
  // is cut.
  WriteAt(c, 20, 10, CutLine("\"" + typed_name + "\"" + Utf8ToCp857(" adlı dosya bulunamadı.")));
  WriteAt(c, 20, 12, Utf8ToCp857("Öneri:"));
  WriteAt(c, 20, 13, Utf8ToCp857("1. Dosya adında Türkçeye özgü harfleri kullanmayınız."));
  WriteAt(c, 20, 14, Utf8ToCp857("2. Dosyayı düz metin olarak kaydediniz."));
  WriteAt(c, 20, 15, Utf8ToCp857("3. Dosyayı programın bulunduğu klasöre taşıyınız."));
  WriteAt(c, 20, 16, Utf8ToCp857("4. Dosya adını doğru yazınız."));
}

void DrawNoRecordsScreen(Console& c, const std::string& base_name) {
  RedScreen(c);
  WriteAt(c, 25, 12, Utf8ToCp857("İşleme devam edilemiyor."));
  WriteAt(c, 25, 14, CutLine("\"" + base_name + "\"" + Utf8ToCp857(" adlı dosyada,")));
  WriteAt(c, 25, 15, Utf8ToCp857("dizin için uygun kayıt bulunamadı."));
}

void DrawReadErrorScreen(Console& c, const std::string& text_name) {
  RedScreen(c);
  WriteAt(c, 25, 12, Utf8ToCp857("İşleme devam edilemiyor."));
  WriteAt(c, 25, 14, CutLine("\"" + text_name + "\"" + Utf8ToCp857(" adlı dosya okunamadı.")));
  WriteAt(c, 25, 15, Utf8ToCp857("Dizin yazılmadı; önceki dosyalar olduğu gibi kaldı."));
}

void DrawOutOfMemoryScreen(Console& c) {
  RedScreen(c);
  WriteAt(c, 25, 12, Utf8ToCp857("İşleme devam edilemiyor."));
  WriteAt(c, 25, 14, Utf8ToCp857("Bellek yetmedi: kelimeler için yer ayrılamadı."));
  WriteAt(c, 25, 15, Utf8ToCp857("Hiçbir dosyaya dokunulmadı."));
}

void DrawBadSettingsScreen(Console& c, const std::string& message) {
  RedScreen(c);
  WriteAt(c, 25, 12, Utf8ToCp857("İşleme devam edilemiyor."));
  // The message in rows of at most 55 columns, broken at spaces.
  const std::string text = Utf8ToCp857(message);
  constexpr size_t kWidth = 55;
  int row = 14;
  size_t at = 0;
  // Rows 14 to 17 take at most four lines, and text past the fourth is not shown. Example: a
  // 70-byte message with a space at byte 50 gives row 14 bytes 0 to 49 and row 15 bytes 51 to 69.
  while (at < text.size() && row <= 17) {
    size_t end = std::min(text.size(), at + kWidth);
    if (end < text.size()) {
      // The search starts at `end` itself, so a space exactly at byte 55 still breaks there; a
      // word with no space after `at` is cut at 55 bytes.
      const size_t space = text.rfind(' ', end);
      if (space != std::string::npos && space > at) end = space;
    }
    WriteAt(c, 25, row++, text.substr(at, end - at));
    // The blanks at the break are skipped, so no row begins with a space.
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  // One row below the text, never above row 17: two rows used leave row at 16, giving 17; four
  // rows leave it at 18, giving 19.
  WriteAt(c, 25, std::max(row, 16) + 1, Utf8ToCp857("Hiçbir dosyaya dokunulmadı."));
}

void DrawWorkingScreen(Console& c, std::string_view title, const std::string& base_name,
                       bool clear_first, const std::string& alphabet_name) {
  // With clear_first false, the prompt's row 11, holding the label and the name as typed, stays
  // and serves as the input line.
  if (clear_first) {
    c.ClearScreen();
    WriteAt(c, 25, 9, title);
    WriteAt(c, 25, 11, CutLine(Utf8ToCp857("Giriş dosyası: ") + base_name));
  } else {
    WriteAt(c, 25, 9, title);
  }
  // The output name is the base name with "Dizin" appended.
  WriteAt(c, 25, 12, CutLine(Utf8ToCp857("Çıkış dosyası: ") + base_name + "Dizin"));
  if (!alphabet_name.empty()) {
    WriteAt(c, 25, 13, CutLine(Utf8ToCp857("Alfabe: " + alphabet_name)));
  }
}

void DrawPhaseLabel(Console& c, Phase phase) {
  switch (phase) {
    case Phase::kReading:
      // This label holds only ASCII, so it needs no conversion.
      WriteAt(c, kLabelCol, kLabelRow, "1/3: Okunuyor...");
      break;
    case Phase::kSorting:
      WriteAt(c, kLabelCol, kLabelRow, Utf8ToCp857("2/3: Sıralanıyor..."));
      break;
    case Phase::kWriting:
      // Three trailing blanks cover the longer label before it.
      WriteAt(c, kLabelCol, kLabelRow, Utf8ToCp857("3/3: Yazılıyor...   "));
      break;
  }
}

void DrawFinalTexts(Console& c, const std::string& failure, const std::vector<std::string>& notes) {
  c.MoveCursor(kLabelCol, kLabelRow);
  c.DeleteLine();
  c.DeleteLine();
  c.DeleteLine();
  if (failure.empty()) {
    WriteAt(c, 25, 17, Utf8ToCp857("İşlem bitti."));
  } else {
    // The red foreground is left set, so the notes and the closing prompt after a failure are red
    // too; the failure is cut but not converted, so it comes in CP857.
    c.SetForeground(kRed);
    WriteAt(c, 25, 17, CutLine(failure));
  }
  // A failure naming a long file runs over several rows; the notes go below
  // its last row, not over it.
  const Screen& screen = c.screen();
  // A cursor in column 1 means the last write filled its row exactly and the cursor already stands
  // on a fresh row the notes may use; otherwise they start on the next row, and never above row
  // 18.
  int row = std::max(18, screen.cursor_col() == 1 ? screen.cursor_row() : screen.cursor_row() + 1);
  for (const std::string& note : notes) {
    // Notes stop after row 20, keeping row 21 for the closing prompt; from row 18, at most three
    // fit.
    if (row > 20) break;
    WriteAt(c, 25, row++, CutLine(note));
  }
}

void DrawClosingPrompt(Console& c) {
  WriteAt(c, 25, 21, Utf8ToCp857("Çıkmak için her hangi bir tuşa basınız."));
}

}  // namespace kavinta
