// What the documents make of a concordance's lines (concordance.h): the
// program's bytes as UTF-8, and the text before and after a word cut to the
// width the documents give it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "words/text_encoding.h"

namespace kavinta {

/// Appends `bytes` (the program's bytes, one a character) as UTF-8.
inline void AppendProgramText(std::string_view bytes, const CharacterBytes& characters,
                              std::string& out) {
  const size_t at = out.size();
  out.resize(at + 3 * bytes.size());
  const size_t written =
      Windows1254ToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                        reinterpret_cast<uint8_t*>(out.data() + at), characters);
  out.resize(at + written);
}

inline std::string ProgramText(std::string_view bytes, const CharacterBytes& characters) {
  std::string out;
  AppendProgramText(bytes, characters, out);
  return out;
}

/// The end of the text before a word, at most `width` characters of it.
inline std::string_view ContextBefore(std::string_view before, size_t width) {
  return before.size() > width ? before.substr(before.size() - width) : before;
}

/// The start of the text after a word, at most `width` characters of it.
inline std::string_view ContextAfter(std::string_view after, size_t width) {
  return after.substr(0, width);
}

}  // namespace kavinta
