// The one rule for the name of a text, as typed at the prompt or given on
// the command line.
//
// A name stands for a base name, from which the outputs are named, and the
// text's own file name. A name without ".txt" is a base name: the text is
// that name with ".txt" added. A name ending in ".txt" (in any case) is the
// text's own file name, its base name the name without it, unless a file
// of that name with ".txt" added exists: then the name is a base name as
// before (a text once saved as "metin.txt.txt" is still found by typing
// "metin.txt").
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kavinta {

/// Whether `name` ends in ".txt", in any case.
bool EndsWithTxt(std::string_view name);

struct TextName {
  std::string base;  ///< the outputs are named from it
  std::string text;  ///< the text's file name
};

/// The names `given` stands for. `exists` says whether a file of a name
/// exists; without it no such file is taken to exist (the command line,
/// where the shell completes the name of the file itself).
TextName NameTheText(const std::string& given,
                     const std::function<bool(const std::string&)>& exists = nullptr);

}  // namespace kavinta
