// The screens of an interactive run, on the 80x25 area both programs use:
// the banner, the name prompt, the count question, the working screen and
// its phase labels, the red screens that end a run early, the final texts of
// the write phase and the closing prompt. Texts are given in UTF-8 and shown
// as CP857; names typed by the user are CP857 already.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace kavinta {

/// A line built from a name: cut at 255 bytes, as every line of the screens.
std::string CutLine(std::string line);

/// Writes CP857 text at (col, row).
void WriteAt(Console& console, int col, int row, std::string_view cp857);

/// Yellow on cyan, cursor off: the title and the credit lines.
void DrawBanner(Console& console, std::string_view title, std::string_view first_credit_line);
/// "Giriş dosyası: " on a cleared screen; returns the name typed (CP857).
std::string PromptForName(Console& console);
/// Asks whether counts are written after each head; the answer, or no value
/// when the keys ran out first.
enum class CountAnswer { kYes, kNo, kKeysRanOut };
CountAnswer AskCountQuestion(Console& console);

void DrawNotFoundScreen(Console& console, const std::string& typed_name);
void DrawNoRecordsScreen(Console& console, const std::string& base_name);
void DrawReadErrorScreen(Console& console, const std::string& text_name);
void DrawOutOfMemoryScreen(Console& console);
/// The settings file or the alphabet file it names is at fault: `message`
/// (UTF-8) names the file and what is wrong.
void DrawBadSettingsScreen(Console& console, const std::string& message);
/// The working screen with its title, input and output lines; the index
/// program clears the screen first, the frequency program keeps the prompt
/// row as typed. An alphabet of the user's is named below the output line
/// (`alphabet_name`, UTF-8; empty for the built-in one).
void DrawWorkingScreen(Console& console, std::string_view title, const std::string& base_name,
                       bool clear_first, const std::string& alphabet_name = "");

/// The phase labels, written at (25, 15).
enum class Phase { kReading, kSorting, kWriting };
void DrawPhaseLabel(Console& console, Phase phase);

/// Removes the label, row 16 and the track, then writes "İşlem bitti." at
/// (25, 17), or `failure` in red, then the notes below it.
void DrawFinalTexts(Console& console, const std::string& failure,
                    const std::vector<std::string>& notes);
/// "Çıkmak için her hangi bir tuşa basınız." at (25, 21), current colours.
void DrawClosingPrompt(Console& console);

}  // namespace kavinta
