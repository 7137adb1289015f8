/*
 * Turns a given name into a base name for the outputs and the text's file name, taking a ".txt"
 * ending in any case as the file name.
 */
#include "run/input_name.h"

namespace kavinta {

bool EndsWithTxt(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  // Only ASCII A–Z are lowered, so ".TXT" and ".Txt" both match.
  for (char& ch : tail) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  return tail == ".txt";
}

TextName NameTheText(const std::string& given,
                     const std::function<bool(const std::string&)>& exists) {
  const std::string with_txt = given + ".txt";
  // "metin.txt" gives base "metin" and text "metin.txt", unless "metin.txt.txt" exists; then the
  // base is "metin.txt".
  if (EndsWithTxt(given) && !(exists && exists(with_txt))) {
    return TextName{given.substr(0, given.size() - 4), given};
  }
  return TextName{given, with_txt};
}

}  // namespace kavinta
