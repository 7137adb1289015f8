#include "formats/text_files.h"

#include <array>
#include <charconv>

namespace kavinta {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::vector<std::string_view> LinesOf(std::string_view text) {
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) lines.push_back(TakeLine(text));
  return lines;
}

bool ParseNumber(std::string_view digits, int64_t& value) {
  if (digits.empty()) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

/// A totals line: "label:" TAB its value (a number, or a few words: the
/// stop list's line); no word of a list or index holds a colon.
bool ReadTotal(std::string_view line, TotalLine& total) {
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0 || line[tab - 1] != ':' || tab + 1 == line.size()) {
    return false;
  }
  total.label = line.substr(0, tab - 1);
  total.number = line.substr(tab + 1);
  return true;
}

/// Takes the totals off the end of `lines`: the lines after the last one
/// that is not a totals line.
std::vector<TotalLine> TakeTotals(std::vector<std::string_view>& lines) {
  size_t first = lines.size();
  TotalLine total;
  while (first > 0 && ReadTotal(lines[first - 1], total)) --first;
  std::vector<TotalLine> totals;
  for (size_t k = first; k < lines.size(); ++k) {
    ReadTotal(lines[k], total);
    totals.push_back(total);
  }
  lines.resize(first);
  return totals;
}

/// The alphabet's places as its line lists them, and the place each letter
/// falls under.
class Places {
 public:
  Places(const Alphabet& alphabet, bool index_program)
      : characters_(alphabet.characters()), classes_(alphabet.coding(index_program).classes[1]) {
    place_of_.fill(-1);
    // The line in the programs' bytes: "Sıra:", then " " and each place.
    const std::string line = alphabet.Line(true);
    std::string_view rest = std::string_view(line).substr(line.find(':') + 1);
    while (!rest.empty()) {
      const size_t space = rest.find(' ');
      const std::string_view place = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      if (place.empty()) continue;
      std::string shown;
      for (const char c : place) {
        const auto byte = static_cast<uint8_t>(c);
        if (c != '/') place_of_[byte] = static_cast<int32_t>(names_.size());
        AppendUtf8(c == '/' ? '/' : characters_.CodePointOf(byte), shown);
      }
      names_.push_back(std::move(shown));
    }
  }

  /// The place of the word's first character, -1 for none.
  int32_t Of(std::string_view word) const {
    if (word.empty()) return -1;
    size_t at = 0;
    const uint32_t code_point = NextCodePointOf(word, at);
    const uint8_t filed = classes_[characters_.ByteOf(code_point)];
    return filed == 0 || filed == ' ' ? -1 : place_of_[filed];
  }
  const std::string& name(int32_t place) const { return names_[static_cast<size_t>(place)]; }

 private:
  const CharacterBytes& characters_;
  const uint8_t* classes_;
  std::array<int32_t, 256> place_of_;
  std::vector<std::string> names_;
};

/// The records of a head, from its count line ("\t[=12]").
bool ReadCountLine(std::string_view line, int64_t& count) {
  return line.starts_with("\t[=") && line.ends_with(']') &&
         ParseNumber(line.substr(3, line.size() - 4), count);
}

}  // namespace

/// Takes the next line off `rest` (without its CR LF, or LF).
std::string_view TakeLine(std::string_view& rest) {
  const size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool LocationRun::Next(RepeatedLocation& out) {
  if (done_) return false;
  // Each ", " is followed by one more location, empty as it may be.
  const auto take = [this] {
    const size_t comma = rest_.find(", ");
    const std::string_view location = rest_.substr(0, comma);
    if (comma == std::string_view::npos) {
      rest_ = {};
      done_ = true;
    } else {
      rest_ = rest_.substr(comma + 2);
    }
    return location;
  };
  out.location = take();
  out.times = 1;
  while (!done_ && rest_.starts_with(out.location) &&
         (rest_.size() == out.location.size() ||
          rest_.substr(out.location.size()).starts_with(", "))) {
    take();
    ++out.times;
  }
  return true;
}

std::string CompactedLocations(std::string_view listed) {
  std::string out;
  LocationRun run(listed);
  RepeatedLocation location;
  while (run.Next(location)) {
    if (!out.empty()) out += ", ";
    out += location.location;
    if (location.times > 1) {
      out += " (";
      out += std::to_string(location.times);
      out += ")";
    }
  }
  return out;
}

std::string TildeForm(std::string_view shown) {
  const size_t dot = shown.find('.');
  std::string tilde = "~";
  if (dot != std::string_view::npos) tilde.append(shown.substr(dot + 1));
  return tilde;
}

IndexText ReadIndexText(std::string_view index, std::string_view problems,
                        const Alphabet& alphabet) {
  IndexText text;
  std::vector<std::string_view> lines = LinesOf(index);
  text.totals = TakeTotals(lines);
  const Places places(alphabet, true);
  std::vector<int32_t> letter_of_place;
  size_t k = 0;
  // The header: "Dizin", the alphabet line, empty lines.
  for (; k < lines.size() && k < 4; ++k) {
    if (lines[k].starts_with("S\xC4\xB1ra:")) text.alphabet_line = lines[k];
  }
  const auto begin_head = [&](std::string_view head) {
    IndexHead entry;
    entry.text = head;
    entry.first_form = static_cast<int32_t>(text.forms.size());
    const int32_t place = places.Of(head);
    if (place >= 0) {
      if (letter_of_place.size() <= static_cast<size_t>(place)) {
        letter_of_place.resize(static_cast<size_t>(place) + 1, -1);
      }
      int32_t& letter = letter_of_place[static_cast<size_t>(place)];
      if (letter < 0) {
        letter = static_cast<int32_t>(text.letters.size());
        text.letters.push_back(places.name(place));
      }
      entry.letter = letter;
    }
    text.heads.push_back(entry);
  };
  for (; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    if (line.empty()) continue;
    if (line[0] != '\t') {
      begin_head(line);
      continue;
    }
    int64_t count;
    if (ReadCountLine(line, count)) {
      if (!text.heads.empty()) text.heads.back().count = count;
      continue;
    }
    const std::string_view entry = line.substr(1);
    const size_t space = entry.find(' ');
    IndexForm form;
    form.shown = entry.substr(0, space);
    form.locations = space == std::string_view::npos ? std::string_view() : entry.substr(space + 1);
    // A form of an empty head (a record without a word) shows no letter
    // before its "."; the empty head's line is an empty line.
    if (text.heads.empty() || (form.shown.starts_with('.') && !text.heads.back().text.empty())) {
      begin_head({});
    }
    text.forms.push_back(form);
    ++text.heads.back().form_count;
  }
  std::vector<std::string_view> problem_lines = LinesOf(problems);
  TakeTotals(problem_lines);
  for (const std::string_view line : problem_lines) {
    if (!line.empty()) text.problems.push_back(line);
  }
  return text;
}

ListText ReadListText(std::string_view list) {
  ListText text;
  std::vector<std::string_view> lines = LinesOf(list);
  text.totals = TakeTotals(lines);
  for (const std::string_view line : lines) {
    const size_t tab = line.rfind('\t');
    ListEntry entry;
    if (line.empty() || tab == std::string_view::npos ||
        !ParseNumber(line.substr(tab + 1), entry.count)) {
      continue;
    }
    entry.word = line.substr(0, tab);
    text.entries.push_back(entry);
  }
  return text;
}

std::string PlaceOf(std::string_view word, const Alphabet& alphabet, bool index_program) {
  const Places places(alphabet, index_program);
  const int32_t place = places.Of(word);
  return place < 0 ? std::string() : places.name(place);
}

}  // namespace kavinta
