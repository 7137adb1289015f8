#include "words/stop_list.h"

#include <algorithm>
#include <functional>

#include "words/text_encoding.h"

namespace kavinta {
namespace {

std::string Quoted(uint32_t code_point) {
  std::string s = "\"";
  AppendUtf8(code_point, s);
  return s + "\"";
}

/// What is wrong with a character the reading drops.
std::string DroppedCharacter(uint32_t code_point) {
  if (code_point < 0x20 || code_point == 0x7F) return "denetim karakteri var";
  if (IsLatinLetter(code_point)) return Quoted(code_point) + " alfabede yok";
  return Quoted(code_point) + " kelimede bulunamaz";
}

/// The word of a line (UTF-8, trimmed), folded into the programs' bytes as
/// the reading folds a text's words; false with `fault` set when the
/// reading would not take the line as one word.
bool FoldedWord(std::string_view line, const Alphabet& alphabet, const WordCoding& coding,
                std::string& word, std::string& fault) {
  word.clear();
  for (size_t i = 0; i < line.size();) {
    const uint32_t code_point = NextCodePointOf(line, i);
    // Read as a UTF-8 text is: the character's byte, then what the
    // program files that byte under.
    const uint8_t filed = coding.classes[1][alphabet.characters().ByteOf(code_point)];
    if (filed == ' ') {
      fault = "bir satırda tek kelime olmalı";
      return false;
    }
    if (filed == 0) {
      fault = DroppedCharacter(code_point);
      return false;
    }
    word += static_cast<char>(filed);
  }
  // The built-in alphabet's codes may be spelled in plain letters ("czzzz"
  // is ç): the writers see such a word decoded.
  if (coding.codes_may_be_spelled && !coding.has_variants) {
    auto* bytes = reinterpret_cast<uint8_t*>(word.data());
    word.resize(static_cast<size_t>(coding.Decode(bytes, static_cast<int>(word.size()))));
  }
  return true;
}

size_t SlotOf(std::string_view word, size_t mask) {
  return std::hash<std::string_view>{}(word)&mask;
}

}  // namespace

std::unique_ptr<StopList> StopList::Parse(std::string_view file, const Alphabet& alphabet,
                                          bool index_program, std::string& error) {
  const WordCoding& coding = alphabet.coding(index_program);
  const std::string text = FileTextAsUtf8(file);
  std::vector<std::string> words;
  std::string_view rest = text;
  std::string word, fault;
  for (size_t number = 1; !rest.empty(); ++number) {
    const size_t end = rest.find('\n');
    const std::string_view line = TrimmedBlanks(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    if (!FoldedWord(line, alphabet, coding, word, fault)) {
      error = LineFault(number, fault);
      return nullptr;
    }
    words.push_back(word);
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return std::unique_ptr<StopList>(new StopList(std::move(words)));
}

StopList::StopList(std::vector<std::string> words) {
  for (const std::string& w : words) {
    bytes_ += w;
    ends_.push_back(static_cast<uint32_t>(bytes_.size()));
  }
  size_t slots = 2;
  while (slots < 2 * words.size()) slots *= 2;
  slots_.assign(slots, -1);
  mask_ = slots - 1;
  for (int32_t k = 0; k < static_cast<int32_t>(size()); ++k) {
    size_t slot = SlotOf(word(k), mask_);
    while (slots_[slot] >= 0) slot = (slot + 1) & mask_;
    slots_[slot] = k;
  }
}

int32_t StopList::Find(std::string_view w) const {
  for (size_t slot = SlotOf(w, mask_);; slot = (slot + 1) & mask_) {
    const int32_t k = slots_[slot];
    if (k < 0 || word(k) == w) return k;
  }
}

}  // namespace kavinta
