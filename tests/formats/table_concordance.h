// A concordance made from tables, for the documents' tests: the lines of a
// small text and, in the index's (the list's) order, its heads, forms and
// the occurrences of each form, handed over as a run's concordance hands
// them: in the program's bytes, each line's text before a word beginning at
// the same address for every occurrence in that line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "formats/concordance.h"
#include "words/text_encoding.h"

namespace kavinta {

class TableConcordance final : public Concordance {
 public:
  /// A line of the text (UTF-8): where it stands and what it says.
  struct TextLine {
    std::string location;
    std::string text;
  };
  /// An occurrence: the `nth` time (from 0) that `word` stands in line
  /// `line` of the table.
  struct Occurrence {
    int line = 0;
    std::string word;
    int nth = 0;
  };
  /// A form (UTF-8) and its occurrences, after its head when `head` is not
  /// empty (a list has none).
  struct Entry {
    std::string head;
    std::string form;
    std::vector<Occurrence> occurrences;
  };

  /// `characters`: the bytes the program reads the text as; must outlive
  /// the concordance.
  TableConcordance(const CharacterBytes& characters, const std::vector<TextLine>& lines,
                   std::vector<Entry> entries)
      : characters_(characters), entries_(std::move(entries)) {
    for (const TextLine& line : lines) {
      lines_.push_back({ProgramBytes(line.location), ProgramBytes(line.text)});
    }
    for (Entry& entry : entries_) {
      entry.head = ProgramBytes(entry.head);
      entry.form = ProgramBytes(entry.form);
      for (Occurrence& occurrence : entry.occurrences) {
        occurrence.word = ProgramBytes(occurrence.word);
      }
    }
  }

  /// The walk stops, as for want of memory, after `lines` lines.
  void StopAfter(int lines) { stop_after_ = lines; }

  bool Walk(Visitor& visitor) const override {
    int walked = 0;
    for (const Entry& entry : entries_) {
      if (!entry.head.empty()) visitor.Head(entry.head);
      visitor.Form(entry.form);
      for (const Occurrence& occurrence : entry.occurrences) {
        if (walked++ == stop_after_) return false;
        const TextLine& line = lines_.at(static_cast<size_t>(occurrence.line));
        size_t at = line.text.find(occurrence.word);
        for (int k = 0; k < occurrence.nth && at != std::string::npos; ++k) {
          at = line.text.find(occurrence.word, at + 1);
        }
        if (at == std::string::npos) throw std::invalid_argument("no such word in the line");
        const std::string_view text = line.text;
        visitor.Line({line.location, text.substr(0, at), text.substr(at, occurrence.word.size()),
                      text.substr(at + occurrence.word.size())});
      }
    }
    return true;
  }

  const CharacterBytes& characters() const override { return characters_; }

 private:
  std::string ProgramBytes(std::string_view utf8) const {
    Utf8Reader reader(0, &characters_);
    std::string bytes(utf8.size() + Utf8Reader::kMaxFinishSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    size_t n = reader.Convert(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), out);
    n += reader.Finish(out + n);
    bytes.resize(n);
    return bytes;
  }

  const CharacterBytes& characters_;
  std::vector<TextLine> lines_;
  std::vector<Entry> entries_;
  int stop_after_ = -1;
};

}  // namespace kavinta
